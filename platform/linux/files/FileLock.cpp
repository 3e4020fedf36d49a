#include "platform/FileLock.h"

#include <QFile>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using FileIdentity = std::pair<quint64, quint64>;

// The files this process holds through a Hold, by device and inode.
QMutex heldMutex;
QSet<FileIdentity>& heldFiles()
{
    static QSet<FileIdentity> files;
    return files;
}

bool isHeldHere(const QString& path)
{
    struct stat info;
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const QMutexLocker locker(&heldMutex);
    return heldFiles().contains({quint64(info.st_dev), quint64(info.st_ino)});
}

} // namespace

namespace FileLock {

std::optional<Hold> Hold::take(const QString& path)
{
    // O_NONBLOCK: a FIFO in place of the lock file must not hold the pass up.
    FileDescriptor file(
        open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info;
    if (!file.isOpen() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // An open-file-description lock: conflicts with the owner's F_SETLK as a process lock would,
    // and is not dropped when another descriptor of the file in this process is closed.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(file.get(), F_OFD_SETLK, &lock) != 0)
        return std::nullopt;
    return Hold(std::move(file), quint64(info.st_dev), quint64(info.st_ino));
}

Hold::Hold(FileDescriptor file, quint64 device, quint64 inode)
    : m_file(std::move(file)), m_device(device), m_inode(inode)
{
    const QMutexLocker locker(&heldMutex);
    heldFiles().insert({m_device, m_inode});
}

Hold& Hold::operator=(Hold&& other) noexcept
{
    if (this != &other) {
        release();
        m_file = std::move(other.m_file);
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

Hold::~Hold()
{
    release();
}

void Hold::release()
{
    if (!m_file.isOpen())
        return;
    {
        const QMutexLocker locker(&heldMutex);
        heldFiles().remove({m_device, m_inode});
    }
    (void)m_file.close(); // nothing was written through it: releasing the lock cannot lose data
}

LockState state(const QString& path)
{
    if (isHeldHere(path))
        return LockState::Free;
    // O_NONBLOCK: a FIFO in place of the lock file must not hold the pass up.
    const FileDescriptor file(
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen())
        return errno == ENOENT || errno == ENOTDIR ? LockState::Free : LockState::Unknown;
    struct stat info;
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return LockState::Unknown;
    // F_GETLK only asks; it takes no lock.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(file.get(), F_GETLK, &lock) != 0)
        return LockState::Unknown;
    return lock.l_type == F_UNLCK ? LockState::Free : LockState::Held;
}

bool isHeldByAnotherProcess(const QString& path)
{
    return state(path) == LockState::Held;
}

bool isRangeWriteLocked(const QString& path, qint64 offset, qint64 length)
{
    const FileDescriptor file(
        open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info;
    if (!file.isOpen() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(offset);
    lock.l_len = off_t(length);
    // Asked as an open-file-description lock, which conflicts with the record locks of this process's
    // other descriptors too (a connection of its own), not only with other processes'.
    return fcntl(file.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

} // namespace FileLock
