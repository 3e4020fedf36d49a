#include "platform/FileReplacement.h"

#include "files/FileWriting.h"
#include "files/SystemErrors.h"
#include "platform/DirectoryListing.h"
#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplacement {

namespace {

QByteArray stagingName(const QByteArray& name)
{
    return name + ".veltrane-new";
}

// Gives the bytes the staging name, complete and synced. The file is written without a name
// (O_TMPFILE) and linked in only once it is whole; where the file system cannot do that, it is
// written under the staging name itself.
bool stage(int folderFd, const QByteArray& staging, QByteArrayView bytes, mode_t mode)
{
    FileDescriptor file(openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    const bool named = !file.isOpen();
    if (named)
        file = FileDescriptor(openat(folderFd, staging.constData(),
                                     O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.isOpen())
        return false;
    bool done = fchmod(file.get(), mode) == 0 && writeAll(file.get(), bytes) && fsync(file.get()) == 0;
    if (done && !named) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.get());
        done = linkat(AT_FDCWD, self.constData(), folderFd, staging.constData(), AT_SYMLINK_FOLLOW) == 0;
    }
    done = file.close() && done;
    // A staging file that stays is replaced by the next write, or removed by discardStaging.
    if (!done)
        (void)unlinkat(folderFd, staging.constData(), 0);
    return done;
}

} // namespace

QByteArray formerName(const QByteArray& name)
{
    return name + ".veltrane-old";
}

void discardStaging(int folderFd, const QByteArray& name)
{
    if (DirectoryListing::isPlainName(name))
        (void)unlinkat(folderFd, stagingName(name).constData(), 0); // none there is the usual case
}

FileResult replaceAt(int folderFd, const QByteArray& name, QByteArrayView bytes, Former former)
{
    if (!DirectoryListing::isPlainName(name))
        return FileResult::Refused;
    const QByteArray staging = stagingName(name);
    const QByteArray kept = formerName(name);
    discardStaging(folderFd, name);
    struct stat info;
    if (fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return resultOfError(errno);
    // A replacement killed before its rename leaves the former name on the file itself: that name goes.
    struct stat formerInfo;
    if (fstatat(folderFd, kept.constData(), &formerInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
        formerInfo.st_ino == info.st_ino && formerInfo.st_dev == info.st_dev) {
        if (unlinkat(folderFd, kept.constData(), 0) != 0 ||
            fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return FileResult::Failed;
    }
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1)
        return FileResult::Refused;
    // A former file of another replacement is the caller's to remove first: linking fails while it is there.
    if (former == Former::Keep) {
        if (linkat(folderFd, name.constData(), folderFd, kept.constData(), 0) != 0)
            return FileResult::Failed;
    }
    if (!stage(folderFd, staging, bytes, info.st_mode & 07777) ||
        renameat(folderFd, staging.constData(), folderFd, name.constData()) != 0) {
        // The failure is the result; what cleanup leaves is replaced by the next write.
        (void)unlinkat(folderFd, staging.constData(), 0);
        if (former == Former::Keep)
            (void)unlinkat(folderFd, kept.constData(), 0); // still the old file itself
        return FileResult::Failed;
    }
    // The rename itself lasts only once the folder is synced; the new file is in place either way,
    // so a failed sync is no failed replacement.
    (void)fsync(folderFd);
    return FileResult::Done;
}

} // namespace FileReplacement
