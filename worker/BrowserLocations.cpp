/*
 * Finds where a browser keeps its data and which profile folders lie inside. existing() takes each
 * install row of the browser table and turns it into up to two candidate locations through
 * variantsOf(): a Snap's "current" is resolved to its revision, then an XDG base folder is applied
 * where one fits. It keeps only candidates that are folders below the home folder reached without
 * links, and drops repeats by file identity. profiles() then lists the profile folders of one
 * location by its layout, from "Local State" JSON, profiles.ini, every subfolder or the folder
 * itself, again skipping links and repeats; files are read only when regular and no larger than
 * listFileLimit.
 */
#include "BrowserLocations.h"

#include "platform/DirectoryListing.h"
#include "worker/BrowserFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

// A profile file or a "Local State" is small; anything bigger is not one.
constexpr qint64 listFileLimit = 16 * 1024 * 1024;

// An XDG base folder from the environment, used only when it lies inside the home folder: a
// variable left over from another home must never lead a pass outside this one.
QString xdgFolder(const char* variable)
{
    const QString value = QDir::cleanPath(QFile::decodeName(qgetenv(variable)));
    // Requires home plus "/" as a prefix: the home folder itself is refused, and with a home of
    // "/h/user" so is "/h/user2/x".
    if (!QDir::isAbsolutePath(value) || !value.startsWith(QDir::homePath() + QLatin1Char('/')))
        return QString();
    return value;
}

// "~/.config/x" -> "<XDG_CONFIG_HOME>/x" (and the same for "~/.local/share/" and "~/.cache/"), or empty when
// the variable names no other folder.
QString underXdg(const QString& row, const QString& defaultPrefix, const char* variable)
{
    const QString xdg = xdgFolder(variable);
    const QString prefix = QDir::homePath() + defaultPrefix;
    // No result when the variable is unset or outside home, when it names the default folder (the
    // prefix without its trailing slash), or when the row lies elsewhere. Example: home "/h",
    // XDG_CONFIG_HOME "/h/cfg" and row "/h/.config/b" give "/h/cfg" plus row.mid(10), that is
    // "/h/cfg/b".
    if (xdg.isEmpty() || xdg == prefix.chopped(1) || !row.startsWith(prefix))
        return QString();
    return xdg + row.mid(prefix.size() - 1);
}

BrowserLocation locationOf(Browser browser, const BrowserInstall& row, const QString& folder,
                           const QString& cacheFolder)
{
    return BrowserLocation{browser,     Browsers::family(browser),       row.layout, folder,
                           cacheFolder, Browsers::cacheItems(row.caches)};
}

// The Snap revision folder that "current" in `snapFolder` names: a link whose target is a plain
// name of a folder (not a link) directly inside; anything else names none.
QString snapRevisionFolder(const QString& snapFolder)
{
    // The Snap folder itself must be reached from home through folders only, with no link on the
    // way.
    if (!BrowserLocations::isFolderBelow(QDir::homePath(), snapFolder))
        return QString();
    const auto target =
        DirectoryListing::linkTarget(QFile::encodeName(snapFolder + QStringLiteral("/current")));
    // Only a link whose target passes isPlainName() is followed; anything else gives no revision.
    if (!target || !DirectoryListing::isPlainName(*target))
        return QString();
    const QString revision = snapFolder + QLatin1Char('/') + QFile::decodeName(*target);
    // The revision must be a real folder directly inside the Snap folder, not a link.
    return BrowserLocations::isFolderBelow(snapFolder, revision) ? revision : QString();
}

// The row's folder, its Snap's "current" replaced by the revision it names; empty when it names
// none.
QString folderOf(const BrowserInstall& row)
{
    const QString folder = BrowserFolders::expandTilde(row.folder);
    if (row.snapFolder.isEmpty())
        return folder;
    const QString snap = BrowserFolders::expandTilde(row.snapFolder);
    const QString current = snap + QStringLiteral("/current/");
    const QString revision = snapRevisionFolder(snap);
    // Example: Snap "/h/snap/b", folder "/h/snap/b/current/.config/b" and "current" naming "12"
    // give "/h/snap/b/12/.config/b". A folder outside "current/" gives an empty result.
    if (revision.isEmpty() || !folder.startsWith(current))
        return QString();
    return revision + QLatin1Char('/') + folder.mid(current.size());
}

// The row as it stands, then under the XDG folders when they differ; none for a Snap row whose
// revision is not found.
QList<BrowserLocation> variantsOf(Browser browser, const BrowserInstall& row)
{
    const QString folder = folderOf(row);
    if (folder.isEmpty())
        return {};
    // An empty cache folder stays empty, and underXdg() then finds nothing for it.
    const QString cache =
        row.cacheFolder.isEmpty() ? QString() : BrowserFolders::expandTilde(row.cacheFolder);
    // The row as written comes first; first() relies on this order.
    QList<BrowserLocation> variants{locationOf(browser, row, folder, cache)};
    QString xdgFolderPath = underXdg(folder, QStringLiteral("/.config/"), "XDG_CONFIG_HOME");
    // The data folder is tried only when the config folder gives nothing, so at most two variants
    // result.
    if (xdgFolderPath.isEmpty())
        xdgFolderPath = underXdg(folder, QStringLiteral("/.local/share/"), "XDG_DATA_HOME");
    if (!xdgFolderPath.isEmpty()) {
        const QString xdgCache = underXdg(cache, QStringLiteral("/.cache/"), "XDG_CACHE_HOME");
        // The XDG cache is used only when it maps; otherwise the variant keeps the plain cache
        // folder.
        variants.append(locationOf(browser, row, xdgFolderPath, xdgCache.isEmpty() ? cache : xdgCache));
    }
    return variants;
}

bool isPlainComponent(const QString& name)
{
    // Rejects an empty name, any slash, "." and "..", so a single component can neither climb out
    // nor span folders.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

QByteArray readSmallRegularFile(const QString& path)
{
    // Only an entry of type File is opened, and this is checked before open().
    if (DirectoryListing::typeOf(QFile::encodeName(path)) != DirectoryEntry::Type::File)
        return QByteArray();
    QFile file(path);
    // Larger files are refused, and the read is capped at the same limit, so a file that grows
    // after the size check still yields at most 16 MiB.
    if (file.size() > listFileLimit || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(listFileLimit);
}

// The "Path" and "IsRelative" of every "[Profile...]" section of a profiles.ini text.
QList<std::pair<QString, bool>> profileEntries(const QByteArray& text)
{
    QList<std::pair<QString, bool>> entries;
    bool inProfile = false;
    QString path;
    bool relative = false;
    // Closes one section: stores it only inside a "[Profile" section with a non-empty Path, then
    // resets, so a section without IsRelative counts as absolute.
    const auto finish = [&] {
        if (inProfile && !path.isEmpty())
            entries.append({path, relative});
        path.clear();
        relative = false;
    };
    for (const QByteArray& rawLine : text.split('\n')) {
        // trimmed() also drops the carriage return of a CRLF line.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            finish();
            // Matches "[Profile0]" and the like; other sections, such as "[General]", are read
            // past.
            inProfile = line.startsWith(QLatin1String("[Profile"));
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals is -1 when there is no "=" and 0 for an empty key; both kinds of line are
        // skipped.
        if (!inProfile || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Path"))
            path = value;
        else if (key == QLatin1String("IsRelative"))
            relative = value == QLatin1String("1");
    }
    // Closes the last section, since no header follows it.
    finish();
    return entries;
}

} // namespace

namespace BrowserLocations {

QList<BrowserLocation> existing(Browser browser)
{
    QList<BrowserLocation> found;
    QSet<QString> seen;
    const QString home = QDir::homePath();
    for (const BrowserInstall& row : Browsers::row(browser).installs) {
        for (const BrowserLocation& location : variantsOf(browser, row)) {
            // Each variant must be a folder below home reached without links; this check also
            // drops rows whose folder does not exist.
            if (!isFolderBelow(home, location.folder))
                continue;
            const QString id = identity(location.folder);
            // Repeats by identity are dropped and the first in table order is kept, so two rows
            // reaching one folder count once.
            if (seen.contains(id))
                continue;
            seen.insert(id);
            found.append(location);
        }
    }
    return found;
}

std::optional<BrowserLocation> first(Browser browser)
{
    const auto installs = Browsers::row(browser).installs;
    if (installs.empty())
        return std::nullopt;
    // Only the first install row is used, with no existence or below-home check, unlike
    // existing().
    const QList<BrowserLocation> variants = variantsOf(browser, installs.front());
    if (variants.isEmpty())
        return std::nullopt;
    return variants.first();
}

QList<BrowserProfile> profiles(const BrowserLocation& location)
{
    QList<std::pair<QString, QString>> folders; // key, full path
    switch (location.layout) {
    case ProfileLayout::SingleProfile:
        // The location folder is the one profile, with an empty key.
        folders.append({QString(), location.folder});
        break;
    case ProfileLayout::LocalState:
    case ProfileLayout::LocalStateOrSingleProfile: {
        const auto map = localStateProfiles(location.folder);
        // Keys are folder names, in QMap's sorted order; the display names are not used here.
        for (auto it = map.keyBegin(); it != map.keyEnd(); ++it)
            folders.append({*it, BrowserFolders::appending(location.folder, *it)});
        // With no usable Local State entry, this layout falls back to the folder itself.
        if (folders.isEmpty() && location.layout == ProfileLayout::LocalStateOrSingleProfile)
            folders.append({QString(), location.folder});
        break;
    }
    case ProfileLayout::EveryFolder: {
        const auto entries = DirectoryListing::list(location.folder);
        // A listing that fails gives no profiles.
        for (const DirectoryEntry& entry : entries.value_or(QList<DirectoryEntry>())) {
            if (entry.type == DirectoryEntry::Type::Directory)
                folders.append(
                    {entry.displayName(), BrowserFolders::appending(location.folder, entry.displayName())});
        }
        break;
    }
    case ProfileLayout::ProfilesIni:
        for (const QString& folder : profilesIniFolders(location.folder))
            folders.append({folder.section(QLatin1Char('/'), -1), folder});
        break;
    }

    QList<BrowserProfile> found;
    QSet<QString> seen;
    for (const auto& [key, folder] : std::as_const(folders)) {
        // A profile folder that is a link leads elsewhere: it is no profile of this location.
        if (DirectoryListing::typeOf(QFile::encodeName(folder)) == DirectoryEntry::Type::SymbolicLink)
            continue;
        const QString id = identity(folder);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        found.append(BrowserProfile{location.browser, location.family, 0, key, folder});
    }
    return found;
}

QMap<QString, QString> localStateProfiles(const QString& folder)
{
    // Only a regular file: a FIFO in its place would block the pass for good.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
        readSmallRegularFile(BrowserFolders::appending(folder, QStringLiteral("Local State"))), &error);
    // A missing, oversized or non-regular file reads as empty and fails here, as does any text
    // that is not a JSON object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue infoCache =
        document.object().value(QLatin1String("profile")).toObject().value(QLatin1String("info_cache"));
    // A missing "profile" or "info_cache" key yields an undefined value, so the result is empty.
    if (!infoCache.isObject())
        return {};

    QMap<QString, QString> profiles;
    const QJsonObject entries = infoCache.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonValue name = it.value().toObject().value(QLatin1String("name"));
        // A folder name that would lead out of the browser folder is never a profile.
        if (!name.isString() || !isPlainComponent(it.key()))
            continue;
        profiles.insert(it.key(), name.toString());
    }
    return profiles;
}

QStringList profilesIniFolders(const QString& folder)
{
    const QString home = QDir::homePath();
    QStringList folders;
    for (const auto& [path, relative] : profileEntries(
             readSmallRegularFile(BrowserFolders::appending(folder, QStringLiteral("profiles.ini"))))) {
        if (relative) {
            const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            // Empty parts are skipped, so "a//b" is read as "a/b"; a path with no part, or with
            // any "." or ".." part, is dropped.
            if (components.isEmpty() ||
                !std::all_of(components.cbegin(), components.cend(), isPlainComponent))
                continue;
            const QString full =
                QDir::cleanPath(folder + QLatin1Char('/') + components.join(QLatin1Char('/')));
            // The joined path must still be a non-link folder below the browser folder.
            if (isFolderBelow(folder, full))
                folders.append(full);
        } else {
            const QString full = QDir::cleanPath(path);
            // An absolute Path must lie below home; a relative-looking Path without IsRelative=1
            // fails isAbsolutePath() and is refused.
            if (QDir::isAbsolutePath(path) && isFolderBelow(home, full))
                folders.append(full);
        }
    }
    return folders;
}

QString regularFileIn(const QString& folder, const QString& relative)
{
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + relative);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // cleanPath() folds "..", so the parent of the result is checked: it must be `folder` itself
    // or a non-link folder below it. slash <= 0 means there is no slash or only the root one.
    if (slash <= 0 ||
        (path.left(slash) != QDir::cleanPath(folder) && !isFolderBelow(folder, path.left(slash))))
        return QString();
    // The final entry must itself be of type File.
    if (DirectoryListing::typeOf(QFile::encodeName(path)) != DirectoryEntry::Type::File)
        return QString();
    return path;
}

bool isFolderBelow(const QString& base, const QString& path)
{
    const QString cleanBase = QDir::cleanPath(base);
    const QString cleanPath = QDir::cleanPath(path);
    // The "/" makes "/a/bc" fail for base "/a", and the base itself never counts as below itself.
    if (!cleanPath.startsWith(cleanBase + QLatin1Char('/')))
        return false;
    // Each component below the base must be a folder itself, never a link to one.
    QString walked = cleanBase;
    for (const QString& component : cleanPath.mid(cleanBase.size() + 1).split(QLatin1Char('/'))) {
        if (!isPlainComponent(component))
            return false;
        walked += QLatin1Char('/') + component;
        // Each step is checked in turn, so a link at any depth stops the walk.
        if (DirectoryListing::typeOf(QFile::encodeName(walked)) != DirectoryEntry::Type::Directory)
            return false;
    }
    return true;
}

QString identity(const QString& path)
{
    const auto item = DirectoryListing::identityOf(QFile::encodeName(path));
    if (!item)
        return QStringLiteral("path:") + QDir::cleanPath(path);
    // Two paths that reach the same folder give the same device and inode, so their identities
    // compare equal.
    return QStringLiteral("inode:%1:%2").arg(item->device).arg(item->inode);
}

} // namespace BrowserLocations
