#pragma once

#include "processes/ProcessCensus.h"

#include <QObject>
#include <QTimer>

#include <sys/types.h>
#include <unordered_map>

class QSocketNotifier;

// Tells when an application of the current user ends. New applications are found by a periodic
// census of /proc; each one is then watched through a pidfd in the event loop, so that its exit
// is seen at once rather than at the next census.
class TerminationWatch : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;

    void start();

Q_SIGNALS:
    // `lastRunningDate`: when it was last seen running, in milliseconds since the epoch. `restarted`:
    // it started itself anew as it ended, and the new process is a running application now.
    void applicationTerminated(const QString& applicationName, const QString& bundleIdentifier,
                               qint64 lastRunningDate, bool restarted);

private:
    struct Watched
    {
        RunningApplication application;
        int pidfd = -1;
        QSocketNotifier* notifier = nullptr;
        // Kept here: the census drops a process once it is reaped, which may come before its end is handled.
        quint64 lastRunning = 0;
        // Its restart was found by a census that saw it reaped, before its end was handled.
        bool restarted = false;
    };

    void takeCensus();
    void watch(pid_t processIdentifier);
    void applicationEnded(pid_t processIdentifier);
    // Reports an application that ended, and watches what it started anew as it ended.
    void ended(pid_t processIdentifier, const Watched& watched);

    ProcessCensus m_census;
    QTimer m_timer;
    std::unordered_map<pid_t, Watched> m_watched;
};
