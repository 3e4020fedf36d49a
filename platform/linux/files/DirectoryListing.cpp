/*
 * Lists folders and looks items up through file descriptors rather than whole paths. openFolder
 * splits an absolute path into an anchor folder (home, the system root's prefix, or "/") and a
 * remainder, then openFolderAt opens the remainder one component at a time with O_NOFOLLOW, so a
 * symbolic link on the way makes the open fail and ".." is refused. openParent opens the folder of
 * a path this way and hands back its last component, which typeOf and linkTarget resolve relative
 * to that folder. identityOf and typeFollowingLinks instead pass the path straight to lstat and
 * stat.
 */
#include "platform/DirectoryListing.h"

#include "files/SystemErrors.h"
#include "platform/SystemRoot.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Anything that is not a regular file, folder or link, such as a FIFO, socket or device, reads as
// Other.
DirectoryEntry::Type typeFromMode(mode_t mode)
{
    if (S_ISREG(mode))
        return DirectoryEntry::Type::File;
    if (S_ISDIR(mode))
        return DirectoryEntry::Type::Directory;
    if (S_ISLNK(mode))
        return DirectoryEntry::Type::SymbolicLink;
    return DirectoryEntry::Type::Other;
}

// Uses the type readdir reports and calls fstatat only for DT_UNKNOWN. A failed fstatat keeps the
// entry, typed as Other.
DirectoryEntry::Type entryType(int dirFd, const dirent* item)
{
    switch (item->d_type) {
    case DT_REG:
        return DirectoryEntry::Type::File;
    case DT_DIR:
        return DirectoryEntry::Type::Directory;
    case DT_LNK:
        return DirectoryEntry::Type::SymbolicLink;
    case DT_UNKNOWN:
        break;
    default:
        return DirectoryEntry::Type::Other;
    }
    // Some file systems leave the type out of the listing.
    struct stat info;
    if (fstatat(dirFd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return DirectoryEntry::Type::Other;
    return typeFromMode(info.st_mode);
}

// True only when the anchor ends at a component boundary: "/home/a/x" is below "/home/a", but
// "/home/ab" is not. An anchor ending in '/', such as "/", matches any path that starts with it,
// and an empty anchor matches nothing.
bool isBelow(const QByteArray& path, const QByteArray& anchor)
{
    if (anchor.isEmpty() || !path.startsWith(anchor))
        return false;
    return path.size() == anchor.size() || anchor.endsWith('/') || path.at(anchor.size()) == '/';
}

// The longest trusted folder that `path` lies in.
QByteArray anchorOf(const QByteArray& path)
{
    // Starts at "/" so every absolute path has an anchor; a candidate replaces it only when it is
    // longer and contains the path. With home "/home/u", the path "/home/u/docs" anchors at
    // "/home/u".
    QByteArray anchor("/");
    for (const QString& candidate : {QDir::homePath(), SystemRoot::prefix()}) {
        const QByteArray bytes = QFile::encodeName(QDir::cleanPath(candidate));
        if (bytes.size() > anchor.size() && isBelow(path, bytes))
            anchor = bytes;
    }
    return anchor;
}

} // namespace

QString DirectoryEntry::displayName() const
{
    return QFile::decodeName(name);
}

namespace DirectoryListing {

// Works on a duplicate so that closedir closes the copy and leaves the caller's descriptor open.
std::optional<QList<DirectoryEntry>> list(int folderFd)
{
    const int fd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return std::nullopt;
    }
    // The copy shares its read position with the original, which may have been listed before.
    rewinddir(dir);
    QList<DirectoryEntry> entries;
    bool complete = true;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart. A
        // listing cut short by an error yields nullopt rather than part of the entries.
        errno = 0;
        const dirent* item = readdir(dir);
        if (!item) {
            complete = errno == 0;
            break;
        }
        const QByteArray name(item->d_name);
        if (name == "." || name == "..")
            continue;
        // fstatat needs the copy's descriptor, which is the one the stream reads.
        entries.append({name, entryType(dirfd(dir), item)});
    }
    closedir(dir);
    if (!complete)
        return std::nullopt;
    return entries;
}

// Goes through openFolder, so the anchored walk and its refusals apply here too.
std::optional<QList<DirectoryEntry>> list(const QByteArray& path)
{
    const FileDescriptor folder = openFolder(path);
    if (!folder.isOpen())
        return std::nullopt;
    return list(folder.get());
}

std::optional<QList<DirectoryEntry>> list(const QString& path)
{
    return list(QFile::encodeName(path));
}

// Empty and "." components are dropped, so "a//./b" opens "a" then "b"; ".." anywhere is refused.
// Each openat runs on `current` before the assignment to `folder` closes the previous step's
// descriptor, which `current` still refers to at that point. O_PATH descriptors cannot be read,
// but they can serve as the folder for the next openat.
FileDescriptor openFolderAt(int folderFd, const QByteArray& relativePath)
{
    QList<QByteArray> components = relativePath.split('/');
    components.removeIf([](const QByteArray& component) { return component.isEmpty() || component == "."; });
    FileDescriptor folder;
    int current = folderFd;
    for (qsizetype i = 0; i < components.size(); ++i) {
        if (components.at(i) == "..")
            return FileDescriptor(FileResult::Refused);
        // Folders on the way need only be passable; the last one is listed.
        const int access = i + 1 < components.size() ? O_PATH : O_RDONLY;
        folder = FileDescriptor(
            openat(current, components.at(i).constData(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isOpen())
            return FileDescriptor(resultOfError(errno));
        current = folder.get();
    }
    if (!folder.isOpen()) { // an empty relative path: the folder itself
        // The duplicate has folderFd's access mode, so it can be listed only if folderFd could.
        folder = FileDescriptor(fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
        if (!folder.isOpen())
            return FileDescriptor(resultOfError(errno));
    }
    return folder;
}

// Relative paths are refused outright. For "/home/u/docs/x" with home "/home/u", the anchor is
// "/home/u" and the remainder is "/docs/x".
FileDescriptor openFolder(const QByteArray& path)
{
    if (!path.startsWith('/'))
        return FileDescriptor(FileResult::Refused);
    const QByteArray anchor = anchorOf(path);
    const QByteArray below = path.mid(anchor.size());
    const QList<QByteArray> components = below.split('/');
    // When nothing but "/" or "." follows the anchor (for example "/home/u/"), the anchor itself
    // is the result, so it is opened readable for listing. Otherwise O_PATH is enough to walk from
    // it.
    const bool isAnchor = std::all_of(components.begin(), components.end(), [](const QByteArray& component) {
        return component.isEmpty() || component == ".";
    });
    const FileDescriptor base(
        open(anchor.constData(), (isAnchor ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC));
    if (!base.isOpen())
        return FileDescriptor(resultOfError(errno));
    return openFolderAt(base.get(), below);
}

// Trailing slashes are trimmed, but a lone "/" is kept. "/a/b/" gives the folder "/a" and the leaf
// "b", and "/b" gives "/". A path without a slash, or whose leaf is empty, "." or "..", is
// refused; "/" itself is refused because its leaf is empty.
FileDescriptor openParent(const QByteArray& path, QByteArray* leaf)
{
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return FileDescriptor(FileResult::Refused);
    *leaf = trimmed.mid(slash + 1);
    if (leaf->isEmpty() || *leaf == "." || *leaf == "..")
        return FileDescriptor(FileResult::Refused);
    return openFolder(slash == 0 ? QByteArray("/") : trimmed.left(slash));
}

// Does not follow a link at the leaf. On failure the errno becomes the result and the type reads
// as Other.
ItemLookup lookupAt(int folderFd, const QByteArray& name)
{
    struct stat info;
    if (fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {resultOfError(errno), DirectoryEntry::Type::Other};
    return {FileResult::Done, typeFromMode(info.st_mode)};
}

// Same as lookupAt, but any failure collapses to nullopt.
std::optional<DirectoryEntry::Type> typeAt(int folderFd, const QByteArray& name)
{
    const ItemLookup lookup = lookupAt(folderFd, name);
    if (lookup.result != FileResult::Done)
        return std::nullopt;
    return lookup.type;
}

// A link at the leaf reports SymbolicLink; links on the way make openParent fail.
std::optional<DirectoryEntry::Type> typeOf(const QByteArray& path)
{
    QByteArray leaf;
    const FileDescriptor parent = openParent(path, &leaf);
    if (!parent.isOpen())
        return std::nullopt;
    return typeAt(parent.get(), leaf);
}

// Unlike the other lookups, this one uses the path as given. A link at the leaf is identified by
// its own device and inode.
std::optional<ItemIdentity> identityOf(const QByteArray& path)
{
    struct stat info;
    if (lstat(path.constData(), &info) != 0)
        return std::nullopt;
    return ItemIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

// Follows links anywhere in the path, so a link to a file reads as File, a dangling link gives
// nullopt, and SymbolicLink is never returned.
std::optional<DirectoryEntry::Type> typeFollowingLinks(const QByteArray& path)
{
    struct stat info;
    if (stat(path.constData(), &info) != 0)
        return std::nullopt;
    if (S_ISREG(info.st_mode))
        return DirectoryEntry::Type::File;
    if (S_ISDIR(info.st_mode))
        return DirectoryEntry::Type::Directory;
    return DirectoryEntry::Type::Other;
}

std::optional<QByteArray> linkTarget(const QByteArray& path)
{
    QByteArray leaf;
    const FileDescriptor parent = openParent(path, &leaf);
    if (!parent.isOpen())
        return std::nullopt;
    // A link's target is at most PATH_MAX bytes; one that fills the buffer is taken as cut.
    QByteArray target(PATH_MAX, '\0');
    // readlinkat writes no terminating NUL, so the buffer is truncated to the returned length. A
    // leaf that is not a link makes it fail.
    const ssize_t length =
        readlinkat(parent.get(), leaf.constData(), target.data(), std::size_t(target.size()));
    if (length < 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    return target;
}

bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0') && name != "." && name != "..";
}

// An empty name returns the base unchanged; a base that ends in '/' gets no second slash. "/" plus
// "a" gives "/a", and "/x" plus "a" gives "/x/a".
QByteArray appending(const QByteArray& base, const QByteArray& name)
{
    if (name.isEmpty())
        return base;
    if (base.endsWith('/'))
        return base + name;
    return base + '/' + name;
}

} // namespace DirectoryListing
