#include "SettledQuits.h"

#include "platform/SystemLog.h"
#include "platform/Workspace.h"

#include <limits>

SettledQuits::SettledQuits(int settleMs, int relaunchMs, QObject* parent)
    : QObject(parent), m_settleMs(settleMs), m_relaunchMs(relaunchMs)
{
}

void SettledQuits::quit(const QString& browser, const QString& bundleIdentifier, qint64 lastRunningDate)
{
    report(browser, bundleIdentifier, lastRunningDate);
}

void SettledQuits::restart(const QString& browser, const QString& bundleIdentifier, qint64 lastRunningDate)
{
    report(browser, bundleIdentifier, lastRunningDate).restarted = true;
}

SettledQuits::Pending& SettledQuits::report(const QString& browser, const QString& bundleIdentifier,
                                            qint64 lastRunningDate)
{
    // A second report within the settle time is the same quit; its time starts again.
    auto& pending = m_pending[browser];
    if (!pending) {
        pending = std::make_shared<Pending>();
        pending->bundleIdentifier = bundleIdentifier;
        pending->quitDate = lastRunningDate;
        pending->timer = std::make_unique<QTimer>();
        pending->timer->setSingleShot(true);
        connect(pending->timer.get(), &QTimer::timeout, this, [this, browser] { settle(browser); });
    }
    pending->timer->start(m_settleMs);
    return *pending;
}

void SettledQuits::settle(const QString& browser)
{
    const std::shared_ptr<Pending> pending = m_pending.take(browser);
    if (!pending)
        return;
    // The timer goes once control is back in the event loop, out of its own signal.
    pending->timer.release()->deleteLater();
    // After a restart the browser is back whenever its new process started, unless that has quit too
    // (its own quit is then reported within the settle time as well).
    const qint64 since =
        pending->restarted ? std::numeric_limits<qint64>::min() : pending->quitDate - m_relaunchMs;
    if (startedSince(pending->bundleIdentifier, since)) {
        SystemLog::write(
            QStringLiteral("Veltrane: %1 started again as it quit; it is cleaned at its next quit")
                .arg(browser));
        return;
    }
    Q_EMIT settled(browser);
}

bool SettledQuits::startedSince(const QString& bundleIdentifier, qint64 date) const
{
    const Workspace& workspace = Workspace::sharedWorkspace();
    if (!workspace.canListRunningApplications())
        return false;
    for (const RunningApplication& application : workspace.runningApplications()) {
        if (application.bundleIdentifier == bundleIdentifier && application.launchDate >= date)
            return true;
    }
    return false;
}
