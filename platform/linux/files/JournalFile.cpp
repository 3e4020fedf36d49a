#include "platform/JournalFile.h"

#include "files/SystemErrors.h"
#include "platform/DirectoryListing.h"
#include "platform/FileDescriptor.h"
#include "platform/FileReplacement.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JournalFile {

namespace {

// A writer holds the lock for one write; another that waits longer than this has found a stuck one.
constexpr int lockWaitMs = 2000;
// A file this many times the bound was not written by a bounded writer: it is set aside unread.
constexpr qint64 foreignFactor = 4;
constexpr int openFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

FileDescriptor failure()
{
    return FileDescriptor(resultOfError(errno));
}

// The folder that holds the journal, made (only for its owner) when missing.
FileDescriptor openFolder(const QByteArray& path, QByteArray* leaf)
{
    FileDescriptor folder = DirectoryListing::openParent(path, leaf);
    if (folder.result() != FileResult::NothingThere)
        return folder;
    const QByteArray parent = QFile::encodeName(QFileInfo(QFile::decodeName(path)).path());
    (void)QDir().mkpath(QFileInfo(QFile::decodeName(parent)).path()); // the mkdir below tells
    if (mkdir(parent.constData(), 0700) != 0 && errno != EEXIST)
        return failure();
    return DirectoryListing::openParent(path, leaf);
}

// The lock beside the journal, held (as an open-file-description lock, which no other descriptor
// of this process drops) until the descriptor closes.
FileDescriptor lockBeside(int folderFd, const QByteArray& name)
{
    FileDescriptor lock(openat(folderFd, (name + ".lock").constData(), O_RDWR | O_CREAT | openFlags, 0600));
    if (!lock.isOpen())
        return failure();
    struct stat info;
    if (fstat(lock.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileDescriptor(FileResult::Refused);
    struct flock request = {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    QElapsedTimer waited;
    waited.start();
    while (fcntl(lock.get(), F_OFD_SETLK, &request) != 0) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || waited.elapsed() > lockWaitMs)
            return FileDescriptor(FileResult::Failed);
        QThread::usleep(500);
    }
    return lock;
}

bool isOwnRegularFile(int fd, qint64 largest)
{
    struct stat info;
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_size <= largest;
}

// Gives what stands under `name` a name of its own beside it, replacing nothing.
bool setAside(int folderFd, const QByteArray& name)
{
    const QByteArray base =
        name + ".set-aside-" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmss")).toLatin1();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray aside = attempt == 0 ? base : base + '-' + QByteArray::number(attempt);
        if (renameat2(folderFd, name.constData(), folderFd, aside.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The journal open for reading and appending; what cannot serve as one is set aside first.
FileDescriptor openJournal(int folderFd, const QByteArray& name, qint64 largest)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        FileDescriptor file(
            openat(folderFd, name.constData(), O_RDWR | O_APPEND | O_CREAT | openFlags, 0600));
        if (file.isOpen() && isOwnRegularFile(file.get(), largest))
            return file;
        if (!file.isOpen() && (errno == ENOSPC || errno == EDQUOT || errno == EROFS))
            return failure();
        if (!setAside(folderFd, name))
            return failure();
    }
    return FileDescriptor(FileResult::Failed);
}

std::optional<QByteArray> readRange(int fd, qint64 from, qint64 to)
{
    QByteArray content(qsizetype(to - from), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t count = pread(fd, content.data() + done, size_t(content.size() - done), from + done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break; // the file shrank meanwhile
        done += count;
    }
    content.truncate(done);
    return content;
}

// From the end of `content`, the whole lines that fit in `bound`.
QByteArray newestLines(const QByteArray& content, Bound bound)
{
    qsizetype start = content.size();
    qsizetype lines = 0;
    while (start > 0 && lines < bound.lines) {
        const qsizetype previous = start >= 2 ? content.lastIndexOf('\n', start - 2) : -1;
        const qsizetype lineStart = previous < 0 ? 0 : previous + 1;
        if (content.size() - lineStart > bound.bytes)
            break;
        start = lineStart;
        ++lines;
    }
    return content.mid(start);
}

// Drops the oldest lines once the file is over its bound, down to seven eighths of it, so that a
// journal at its bound is not rewritten by every append.
void trim(int folderFd, const QByteArray& name, int fd, qint64 size, Bound bound)
{
    const std::optional<QByteArray> content = readRange(fd, 0, size);
    if (!content || (size <= bound.bytes && content->count('\n') <= bound.lines))
        return;
    const Bound kept{bound.lines - bound.lines / 8, bound.bytes - bound.bytes / 8};
    // A journal not trimmed only stays longer; the next append tries again.
    (void)FileReplacement::replaceAt(folderFd, name, newestLines(*content, kept),
                                     FileReplacement::Former::Discard);
}

} // namespace

FileResult append(const QString& path, QByteArrayView line, Bound bound)
{
    QByteArray name;
    const FileDescriptor folder = openFolder(QFile::encodeName(path), &name);
    if (!folder.isOpen())
        return folder.result();
    const FileDescriptor lock = lockBeside(folder.get(), name);
    if (!lock.isOpen())
        return lock.result();
    FileDescriptor file = openJournal(folder.get(), name, bound.bytes * foreignFactor);
    if (!file.isOpen())
        return file.result();
    struct stat info;
    if (fstat(file.get(), &info) != 0)
        return FileResult::Failed;
    const qint64 before = info.st_size;
    QByteArray bytes;
    char last = '\n';
    if (before > 0 && pread(file.get(), &last, 1, before - 1) != 1)
        return FileResult::Failed;
    if (last != '\n')
        bytes.append('\n');
    bytes.append(line.data(), line.size());
    if (!bytes.endsWith('\n'))
        bytes.append('\n');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = write(file.get(), bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // No part of a line stays: the next reader would find it torn (and skips a torn last
            // line if even this fails; the failure is already the result).
            (void)ftruncate(file.get(), before);
            return FileResult::Failed;
        }
        done += count;
    }
    trim(folder.get(), name, file.get(), before + done, bound);
    return FileResult::Done;
}

std::optional<QByteArray> read(const QString& path, qint64 limit)
{
    FileDescriptor file(open(QFile::encodeName(path).constData(), O_RDONLY | openFlags));
    if (!file.isOpen()) {
        if (errno == ENOENT)
            return QByteArray();
        return std::nullopt;
    }
    struct stat info;
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // One byte more than the tail tells whether the tail starts with a whole line.
    const qint64 from = std::max<qint64>(0, info.st_size - limit - 1);
    std::optional<QByteArray> content = readRange(file.get(), from, info.st_size);
    if (content && from > 0) {
        const qsizetype end = content->indexOf('\n');
        content->remove(0, end < 0 ? content->size() : end + 1);
    }
    return content;
}

} // namespace JournalFile
