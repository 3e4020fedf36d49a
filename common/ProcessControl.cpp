/*
 * Starts, detects and stops the other programs through the shared Workspace, finding running ones
 * by bundle identifier. Failures come back only as a false result or a line in the system log.
 */
#include "ProcessControl.h"

#include "platform/SystemLog.h"
#include "platform/Workspace.h"

namespace ProcessControl {

bool isRunning(const QString& bundleIdentifier)
{
    const auto& workspace = Workspace::sharedWorkspace();
    // When the workspace cannot list applications the answer is false, the same as "not running",
    // so callers cannot tell the two apart.
    if (!workspace.canListRunningApplications())
        return false;
    const auto applications = workspace.runningApplications();
    for (const RunningApplication& application : applications) {
        if (application.bundleIdentifier == bundleIdentifier)
            return true;
    }
    return false;
}

void start(const QString& bundlePath, const QStringList& arguments, LaunchOptions options,
           const QString& activationToken)
{
    // A failed launch is only logged with the bundle path; the caller gets no result.
    if (!Workspace::sharedWorkspace().launchApplicationAtPath(bundlePath, arguments, options,
                                                              activationToken))
        SystemLog::write(QStringLiteral("Veltrane: could not start %1").arg(bundlePath));
}

void stop(const QString& bundleIdentifier)
{
    auto& workspace = Workspace::sharedWorkspace();
    // When the applications cannot be listed, stop does nothing and logs nothing.
    if (!workspace.canListRunningApplications())
        return;
    const auto applications = workspace.runningApplications();
    for (const RunningApplication& application : applications) {
        // Only the first application with the identifier is terminated; any other instance with
        // the same identifier keeps running.
        if (application.bundleIdentifier == bundleIdentifier) {
            (void)workspace.terminate(application); // false: it quit already, as asked
            return;
        }
    }
}

} // namespace ProcessControl
