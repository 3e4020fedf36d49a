#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// Browser quits, each passed on once it has settled. The same browser reported again before that is
// still one quit (a browser that re-executes itself, a launcher and its browser), and a browser
// started anew around the quit (its own restart, which starts the new process just before the old
// one ends, or the user's) makes no quit at all: the pass waits for its next quit rather than
// editing a profile the browser is taking back.
class SettledQuits : public QObject
{
    Q_OBJECT

public:
    SettledQuits(int settleMs, int relaunchMs, QObject* parent = nullptr);

    // `browser` is the worker's argument; `bundleIdentifier` tells its processes; `lastRunningDate`
    // (milliseconds since the epoch) is when the quitting process was last seen running. A restart is
    // told by that date, not by when the report comes, which may be seconds later on a busy machine.
    void quit(const QString& browser, const QString& bundleIdentifier, qint64 lastRunningDate);
    // A quit that was the browser's own restart: it makes no pass while the browser runs, however
    // long the old process lived on after starting the new one. Its next quit does.
    void restart(const QString& browser, const QString& bundleIdentifier, qint64 lastRunningDate);

Q_SIGNALS:
    void settled(const QString& browser);

private:
    struct Pending
    {
        QString bundleIdentifier;
        qint64 quitDate = 0; // the first report's lastRunningDate
        bool restarted = false;
        std::unique_ptr<QTimer> timer;
    };

    Pending& report(const QString& browser, const QString& bundleIdentifier, qint64 lastRunningDate);
    void settle(const QString& browser);
    [[nodiscard]] bool startedSince(const QString& bundleIdentifier, qint64 date) const;

    int m_settleMs;
    int m_relaunchMs;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
};
