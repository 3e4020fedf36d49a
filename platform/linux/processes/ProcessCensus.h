#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

// The current user's processes as read from /proc, and which of them are applications: a process
// whose program belongs to an application, unless its parent runs the same application while that
// application's main process lives (then it is one of its helpers; a helper that starts the
// application anew once the main process has ended, as a relaunch does, starts a new application).
// When a main process ends, its helper that carries no subprocess argument ("--type=", "-contentproc")
// is the application restarted by itself, while any of its helpers carries one; for programs that mark
// none, a helper the main process started just before it was last seen running.
// An application of one instance (a Flatpak) has no second main process while its first lives, whoever
// started it. Kept up to date by repeated updates that look closely only at processes not seen
// before, and at young ones whose program may still change by exec.
class ProcessCensus
{
public:
    // For `recheckWindowMs` after a process has started, its program is read again on every
    // update, so that a process caught between fork and exec is recognised once it has exec'ed.
    explicit ProcessCensus(qint64 recheckWindowMs);

    // Brings the census up to /proc; returns the processes that became applications.
    std::vector<pid_t> update();

    [[nodiscard]] QList<RunningApplication> applications() const;
    [[nodiscard]] std::optional<RunningApplication> application(pid_t processIdentifier) const;
    [[nodiscard]] std::optional<quint64> startTime(pid_t processIdentifier) const;
    // For a main process: the last update that found it running (clock ticks after boot).
    [[nodiscard]] std::optional<quint64> lastRunning(pid_t processIdentifier) const;
    // For a main process that an ended one started as its restart (see above): that one; otherwise 0.
    [[nodiscard]] pid_t restartOf(pid_t processIdentifier) const;

    // Drops an ended process, so that a new process given the same pid is examined afresh. Returns its
    // helpers that became applications of their own: its restarted main process (see above). The
    // moment it was last seen running, not this call's, bounds its end, however late the call comes.
    std::vector<pid_t> forget(pid_t processIdentifier);

private:
    struct Process
    {
        bool isMine = false;
        pid_t parent = 0;
        quint64 startTime = 0;
        quint64 generation = 0;
        // For a main process: the last update that found it running, not ended (clock ticks after boot).
        quint64 lastRunning = 0;
        // The main process of the application it belongs to (itself for a main process), or 0.
        pid_t mainProcess = 0;
        // The ended main process it was promoted from, as its restart, or 0.
        pid_t restartOf = 0;
        QString applicationPath;
        std::optional<RunningApplication> application;
    };

    [[nodiscard]] Process examine(pid_t processIdentifier) const;
    [[nodiscard]] bool programChanged(Process& process, pid_t processIdentifier, quint64 now) const;
    static void noteRunning(Process& process, pid_t processIdentifier, quint64 now);
    // Makes applications of the helpers of `mainProcess` that are its restart.
    std::vector<pid_t> promoteLateHelpers(pid_t mainProcess, quint64 lastRunning);
    void classify(pid_t processIdentifier, Process& process);
    // Classifies the processes in the order they started; returns those that are applications.
    std::vector<pid_t> classifyInOrder(std::vector<pid_t> processIdentifiers);
    [[nodiscard]] bool isRunningApplication(pid_t processIdentifier) const;

    uid_t m_user;
    quint64 m_recheckWindowTicks;
    quint64 m_restartWindowTicks;
    quint64 m_generation = 0;
    std::unordered_map<pid_t, Process> m_processes;
};
