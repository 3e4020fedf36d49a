/*
 * Tracks whether a bundle's launcher is registered to start at login. setBundle takes the
 * identifier and file URL from the bundle path. startAtLogin reads the state from the system's
 * login-item jobs, and setStartAtLogin writes it; both keep m_enabled and emit enabledChanged.
 */
#include "app/StartAtLoginController.h"

#include "platform/Bundle.h"
#include "platform/LoginItems.h"
#include "platform/SystemLog.h"

StartAtLoginController::StartAtLoginController(const QString& bundlePath)
{
    setBundle(bundlePath);
    (void)startAtLogin(); // sets m_enabled, which the line below logs
    SystemLog::write(QStringLiteral("Launcher '%1' %2 configured to start at login")
                         .arg(m_identifier, m_enabled ? QStringLiteral("is") : QStringLiteral("is not")));
}

void StartAtLoginController::setBundle(const QString& bundlePath)
{
    setIdentifier(Bundle::bundleIdentifier(bundlePath));
    setUrl(QUrl::fromLocalFile(bundlePath));
}

bool StartAtLoginController::startAtLogin()
{
    // Without an identifier there is nothing to look up, and m_enabled is left as it is.
    if (m_identifier.isEmpty())
        return false;
    bool state = false;
    const QList<LoginItems::Job> jobs = LoginItems::jobs();
    for (const LoginItems::Job& job : jobs) {
        if (job.label == m_identifier) {
            // The first job whose label matches gives the state through its onDemand flag. No
            // matching job means disabled.
            state = job.onDemand;
            break;
        }
    }
    // The signal is sent only when the state actually changes.
    if (state != m_enabled) {
        m_enabled = state;
        Q_EMIT enabledChanged();
    }
    return state;
}

void StartAtLoginController::setStartAtLogin(bool flag)
{
    // Without an identifier or URL nothing is written and no signal is sent.
    if (m_identifier.isEmpty() || m_url.isEmpty())
        return;
    const bool succeeded = LoginItems::setEnabled(m_identifier, m_url.toLocalFile(), flag);
    // A failed write records disabled even when enabling was asked. Both signals are sent in every
    // case.
    m_enabled = succeeded && flag;
    Q_EMIT enabledChanged();
    Q_EMIT startAtLoginChanged();
}
