/*
 * Locates an application from its bundle identifier and starts reporting when running applications
 * end. A lookup scans the *.app folders of the system Applications folder, then those of the home
 * folder, and compares the identifier read from each bundle. If no bundle matches, it falls back
 * to the browser executables listed for that identifier, and the first one that is an executable
 * file wins. Terminations come from one TerminationWatch, created once and parented to the
 * application object. Its signal is forwarded to didTerminateApplication.
 */
#include "platform/Workspace.h"

#include "platform/Bundle.h"
#include "platform/SystemRoot.h"
#include "processes/BrowserExecutables.h"
#include "processes/TerminationWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString bundleInFolder(const QString& folder, const QString& bundleIdentifier)
{
    // The names are sorted, so when two bundles share an identifier the one whose name sorts first
    // is returned.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.app")}, QDir::Dirs, QDir::Name);
    for (const QString& name : names) {
        const QString bundlePath = folder + QLatin1Char('/') + name;
        if (Bundle::bundleIdentifier(bundlePath) == bundleIdentifier)
            return bundlePath;
    }
    return QString();
}

} // namespace

QString Workspace::absolutePathForAppBundleWithIdentifier(const QString& bundleIdentifier) const
{
    if (bundleIdentifier.isEmpty())
        return QString();
    // The system folder is searched first, so its bundle wins over one with the same identifier in
    // the home folder.
    const QStringList folders = {SystemRoot::path(QStringLiteral("/Applications")),
                                 QDir::homePath() + QStringLiteral("/Applications")};
    for (const QString& folder : folders) {
        const QString bundlePath = bundleInFolder(folder, bundleIdentifier);
        if (!bundlePath.isEmpty())
            return bundlePath;
    }
    // This is only reached when no bundle matches.
    for (const auto& browser : BrowserExecutables::withIdentifier(bundleIdentifier)) {
        if (QFileInfo(browser.executablePath).isFile() &&
            access(QFile::encodeName(browser.executablePath).constData(), X_OK) == 0)
            return browser.executablePath;
    }
    return QString();
}

void Workspace::startObservingTerminations()
{
    // The watch lives in the event loop and goes with the application object.
    if (m_terminationWatch || QCoreApplication::instance() == nullptr)
        return;
    m_terminationWatch = new TerminationWatch(QCoreApplication::instance());
    connect(m_terminationWatch, &TerminationWatch::applicationTerminated, this,
            &Workspace::didTerminateApplication);
    m_terminationWatch->start();
}
