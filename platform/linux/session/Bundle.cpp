/*
 * Reads application bundles laid out as <name>.app/Contents/MacOS/<program>, along with their
 * Contents/Info.plist. infoDictionary is the single reader here: a plist that is unreadable or is
 * not a dictionary yields an empty map, so the identifier and executable lookups then return empty
 * strings.
 */
#include "platform/Bundle.h"

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Bundle {

QString mainBundlePath()
{
    return containingBundlePath(QCoreApplication::applicationFilePath());
}

QString containingBundlePath(const QString& executablePath)
{
    // <bundle>.app/Contents/MacOS/<program>
    const QString macOS = QFileInfo(executablePath).absolutePath();
    // Example: /a/X.app/Contents/MacOS/x gives /a/X.app. Any other nesting, or a top folder not
    // ending in .app, gives an empty string.
    if (QDir(macOS).dirName() != QLatin1String("MacOS"))
        return QString();
    const QString contents = QFileInfo(macOS).absolutePath();
    if (QFileInfo(contents).fileName() != QLatin1String("Contents"))
        return QString();
    const QString bundle = QFileInfo(contents).absolutePath();
    if (!bundle.endsWith(QLatin1String(".app")))
        return QString();
    return bundle;
}

QVariantMap infoDictionary(const QString& bundlePath)
{
    const auto result = PropertyList::readFile(bundlePath + QStringLiteral("/Contents/Info.plist"));
    return result.status == PropertyList::ReadStatus::Ok ? result.value.toMap() : QVariantMap();
}

QString bundleIdentifier(const QString& bundlePath)
{
    return infoDictionary(bundlePath).value(QStringLiteral("CFBundleIdentifier")).toString();
}

QString executablePath(const QString& bundlePath)
{
    const QString executable =
        infoDictionary(bundlePath).value(QStringLiteral("CFBundleExecutable")).toString();
    // A name containing a slash could point outside Contents/MacOS, so it is refused.
    if (executable.isEmpty() || executable.contains(QLatin1Char('/')))
        return QString();
    return bundlePath + QStringLiteral("/Contents/MacOS/") + executable;
}

} // namespace Bundle
