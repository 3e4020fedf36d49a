/*
 * Copies one regular file and measures the bytes of files and folder trees, always working
 * relative to folder descriptors. copyAt opens the source without following a link, refuses
 * anything that is not a regular file, and writes into a file it newly creates at `to` with
 * owner-only permissions, in chunks. bytesAt adds up the sizes of regular files, descending
 * through DirectoryListing into subfolders up to deepestFolder levels. When a visitor is given, it
 * receives each file opened along with its size. privateFolderTemplate names a pattern ending in
 * six X's, under $XDG_RUNTIME_DIR when that folder exists and the temp folder otherwise.
 */
#include "platform/FileCopy.h"

#include "files/FileWriting.h"
#include "files/SystemErrors.h"
#include "platform/DirectoryListing.h"
#include "platform/FileDescriptor.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each read asks for 1 << 20 = 1048576 bytes.
constexpr size_t copyChunk = size_t(1) << 20;
// Folders deeper than this are not measured: a cache is a few levels deep.
constexpr int deepestFolder = 32;

// O_NOATIME is allowed only to the file's owner; anyone else reads as usual.
int openQuietly(int folderFd, const QByteArray& name, int flags)
{
    const int fd = openat(folderFd, name.constData(), flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM)
        return fd;
    return openat(folderFd, name.constData(), flags);
}

using FileVisitor = std::function<void(const FileCopy::MeasuredFile&)>;

// The size of the regular file `name`; handed to `each` when there is one and the file opens.
qint64 fileBytes(int folderFd, const QByteArray& name, const FileVisitor& each)
{
    // With a visitor, the file is opened so the visitor gets a descriptor that stays open only for
    // the call. Something opened in its place that is not a regular file counts 0. If the open or
    // fstat fails, the size comes from fstatat and the file is not visited.
    if (each) {
        const FileDescriptor file(
            openQuietly(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat info;
        if (file.isOpen() && fstat(file.get(), &info) == 0) {
            if (!S_ISREG(info.st_mode))
                return 0;
            each({file.get(), qint64(info.st_size)});
            return qint64(info.st_size);
        }
    }
    struct stat info;
    if (fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        return qint64(info.st_size);
    return 0;
}

// bytesAt starts its folder at depth 1, so a folder at depth 33 counts 0. An unlistable or
// unopenable folder counts 0, and links and other types add nothing.
qint64 folderBytes(int folderFd, int depth, const FileVisitor& each)
{
    if (depth > deepestFolder)
        return 0;
    qint64 total = 0;
    for (const DirectoryEntry& entry : DirectoryListing::list(folderFd).value_or(QList<DirectoryEntry>())) {
        if (entry.type == DirectoryEntry::Type::Directory) {
            const FileDescriptor folder = DirectoryListing::openFolderAt(folderFd, entry.name);
            if (folder.isOpen())
                total += folderBytes(folder.get(), depth + 1, each);
        } else if (entry.type == DirectoryEntry::Type::File) {
            total += fileBytes(folderFd, entry.name, each);
        }
    }
    return total;
}

} // namespace

namespace FileCopy {

QString privateFolderTemplate()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString base = !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
    return base + QStringLiteral("/veltrane-XXXXXX");
}

FileResult copyAt(int folderFd, const QByteArray& name, const QByteArray& to)
{
    // O_NONBLOCK: a FIFO in place of the file must not hold the reader up.
    const FileDescriptor source(
        openQuietly(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!source.isOpen())
        return resultOfError(errno);
    struct stat info;
    if (fstat(source.get(), &info) != 0)
        return FileResult::Failed;
    if (!S_ISREG(info.st_mode))
        return FileResult::Refused;
    // O_EXCL with O_NOFOLLOW makes this fail when anything, a link included, already sits at `to`.
    const FileDescriptor target(
        open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!target.isOpen())
        return FileResult::Failed;
    // Allocated once and left uninitialized, since each read overwrites the part that is used.
    QByteArray buffer(qsizetype(copyChunk), Qt::Uninitialized);
    for (;;) {
        const ssize_t count = read(source.get(), buffer.data(), copyChunk);
        // An interrupted read is retried; a read of 0 is the end of the file and ends the copy
        // with Done.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return FileResult::Failed;
        if (count == 0)
            return FileResult::Done;
        if (!writeAll(target.get(), QByteArrayView(buffer.constData(), qsizetype(count))))
            return FileResult::Failed;
    }
}

// Looks at the item without following a link, so a link counts 0.
qint64 bytesAt(int folderFd, const QByteArray& name, const std::function<void(const MeasuredFile&)>& each)
{
    struct stat info;
    if (fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISREG(info.st_mode))
        return fileBytes(folderFd, name, each);
    if (!S_ISDIR(info.st_mode))
        return 0;
    const FileDescriptor folder = DirectoryListing::openFolderAt(folderFd, name);
    return folder.isOpen() ? folderBytes(folder.get(), 1, each) : 0;
}

} // namespace FileCopy
