/*
 * Turns one bundle path into another by string arithmetic alone: each locator cleans the path,
 * strips a fixed number of trailing components, and may append a name. Nothing touches the disk,
 * so a path that does not exist still gives a result.
 */
#include "BundleLocator.h"

#include <QDir>

namespace BundleLocator {

QString removingLastComponents(const QString& path, int count)
{
    // Cleaning first keeps a trailing slash or "." from counting as a component: "/a/b/c/" becomes
    // "/a/b/c" before stripping.
    QString result = QDir::cleanPath(path);
    for (int i = 0; i < count; ++i) {
        const qsizetype slash = result.lastIndexOf(QLatin1Char('/'));
        // Running out of slashes gives an empty string, not a partial path: "a" with count 1 gives
        // "".
        if (slash < 0)
            return QString();
        // Stripping "/a" leaves the root "/", and any further step from "/" finds the slash at 0
        // again and stays "/".
        result = slash == 0 ? QStringLiteral("/") : result.left(slash);
    }
    return result;
}

QString siblingBundle(const QString& ownBundle, const QString& bundleName)
{
    return removingLastComponents(ownBundle, 1) + QLatin1Char('/') + bundleName;
}

QString insideMainBundle(const QString& mainBundle, const QString& relativePath)
{
    return QDir::cleanPath(mainBundle) + QLatin1Char('/') + relativePath;
}

QString mainBundleFromMenuBar(const QString& menuBarBundle)
{
    return removingLastComponents(menuBarBundle, 3);
}

QString mainBundleFromDaemon(const QString& daemonBundle)
{
    return mainBundleFromMenuBar(daemonBundle);
}

QString contentsFromLoginHelper(const QString& helperBundle)
{
    return removingLastComponents(helperBundle, 3);
}

QString mainBundleFromLoginHelper(const QString& helperBundle)
{
    // One level above contentsFromLoginHelper:
    // ".../X.app/Contents/Library/LoginItems/VeltraneHelper.app" loses four components and gives
    // ".../X.app".
    return removingLastComponents(helperBundle, 4);
}

} // namespace BundleLocator
