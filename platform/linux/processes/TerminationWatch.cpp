#include "processes/TerminationWatch.h"

#include "processes/Pidfd.h"
#include "processes/ProcFs.h"

#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace {

// New processes are looked for twice a second: cheap (one listing of /proc, and a closer look only
// at what is new) and quick enough to catch an application that runs only briefly.
constexpr int censusIntervalMs = 500;
// A process started less than this long ago may still exec into an application.
constexpr qint64 recheckWindowMs = 5000;

} // namespace

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent), m_census(recheckWindowMs)
{
    m_timer.setInterval(censusIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TerminationWatch::takeCensus);
}

TerminationWatch::~TerminationWatch()
{
    for (auto& [identifier, watched] : m_watched) {
        delete watched.notifier;
        close(watched.pidfd);
    }
}

void TerminationWatch::start()
{
    if (m_timer.isActive())
        return;
    takeCensus();
    m_timer.start();
}

void TerminationWatch::takeCensus()
{
    for (const pid_t identifier : m_census.update()) {
        if (const auto restarted = m_watched.find(m_census.restartOf(identifier));
            restarted != m_watched.end())
            restarted->second.restarted = true;
        watch(identifier);
    }
    for (auto& [identifier, watched] : m_watched) {
        if (const auto lastRunning = m_census.lastRunning(identifier))
            watched.lastRunning = *lastRunning;
    }
}

void TerminationWatch::watch(pid_t processIdentifier)
{
    const auto application = m_census.application(processIdentifier);
    if (!application || m_watched.contains(processIdentifier))
        return;
    const quint64 lastRunning = m_census.lastRunning(processIdentifier).value_or(ProcFs::ticksSinceBoot());
    const int pidfd = Pidfd::open(processIdentifier);
    if (pidfd < 0) {
        // Seen alive a moment ago and gone already: it ended all the same.
        if (errno == ESRCH)
            ended(processIdentifier, Watched{*application, -1, nullptr, lastRunning});
        return;
    }
    // The pidfd might name a newer process that took over the pid in between.
    const auto status = ProcFs::status(processIdentifier);
    if (!status || status->startTime != m_census.startTime(processIdentifier)) {
        close(pidfd);
        ended(processIdentifier, Watched{*application, -1, nullptr, lastRunning});
        return;
    }
    auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this,
            [this, processIdentifier] { applicationEnded(processIdentifier); });
    m_watched.emplace(processIdentifier, Watched{*application, pidfd, notifier, lastRunning});
}

void TerminationWatch::applicationEnded(pid_t processIdentifier)
{
    const auto found = m_watched.find(processIdentifier);
    if (found == m_watched.end())
        return;
    const Watched watched = found->second;
    m_watched.erase(found);
    // The pidfd stays readable until the process is reaped, which may be never: stop listening now.
    watched.notifier->setEnabled(false);
    watched.notifier->deleteLater();
    close(watched.pidfd);
    ended(processIdentifier, watched);
}

void TerminationWatch::ended(pid_t processIdentifier, const Watched& watched)
{
    const std::vector<pid_t> restarted = m_census.forget(processIdentifier);
    Q_EMIT applicationTerminated(watched.application.localizedName, watched.application.bundleIdentifier,
                                 ProcFs::dateOfTicks(watched.lastRunning),
                                 watched.restarted || !restarted.empty());
    for (const pid_t identifier : restarted)
        watch(identifier);
}
