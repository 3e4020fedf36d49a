/*
 * Decides which application a process belongs to and describes it. applicationPath tries a
 * containing bundle first, then a known browser executable, then, for a program under /app, the
 * sandbox's Flatpak info matched to a known Flatpak browser launcher. The path it returns is the
 * key that isSingleInstance and describe later look up again in the browser table. describe falls
 * back to the bundle's info dictionary when no browser entry matches.
 */
#include "processes/ApplicationIdentity.h"

#include "platform/Bundle.h"
#include "processes/BrowserExecutables.h"
#include "processes/FlatpakInfo.h"

#include <QFileInfo>

namespace ApplicationIdentity {

QString applicationPath(pid_t processIdentifier, const QString& executablePath)
{
    if (executablePath.isEmpty())
        return QString();
    // The bundle is tried before the browser table, so a browser program inside a bundle is named
    // by its bundle.
    const QString bundle = Bundle::containingBundlePath(executablePath);
    if (!bundle.isEmpty())
        return bundle;
    if (BrowserExecutables::forExecutable(executablePath))
        return executablePath;
    // A Flatpak application's files are mounted at /app in its sandbox.
    if (!executablePath.startsWith(QLatin1String("/app/")))
        return QString();
    const auto instance = FlatpakInfo::ofProcess(processIdentifier);
    const auto browser =
        instance ? BrowserExecutables::forFlatpak(instance->application, instance->appPath) : std::nullopt;
    return browser ? browser->executablePath : QString();
}

bool isSingleInstance(const QString& applicationPath)
{
    const auto browser = BrowserExecutables::forApplicationPath(applicationPath);
    return browser && browser->isFlatpak;
}

RunningApplication describe(const QString& applicationPath)
{
    RunningApplication application;
    application.bundlePath = applicationPath;
    if (const auto browser = BrowserExecutables::forApplicationPath(applicationPath)) {
        application.bundleIdentifier = browser->bundleIdentifier;
        application.localizedName = browser->name;
        return application;
    }
    const QVariantMap info = Bundle::infoDictionary(applicationPath);
    application.bundleIdentifier = info.value(QStringLiteral("CFBundleIdentifier")).toString();
    application.localizedName = info.value(QStringLiteral("CFBundleName")).toString();
    // A bundle whose info gives no name is named after its file, e.g. "/opt/Foo.app" gives "Foo".
    if (application.localizedName.isEmpty())
        application.localizedName = QFileInfo(applicationPath).completeBaseName();
    return application;
}

} // namespace ApplicationIdentity
