#pragma once

#include "platform/FileDescriptor.h"

#include <QString>

#include <optional>
#include <utility>

// How a lock file stands towards the other processes of this machine.
enum class LockState
{
    Free,    // nobody holds a lock on it, or there is no such file
    Held,    // another process holds a record lock on some part of it
    Unknown, // it cannot be asked: a link, a FIFO or anything but a regular file, or no permission
};

// The record locks (fcntl) by which programs mark a file as theirs while they run, as LevelDB holds
// its "LOCK" and Firefox its ".parentlock". The lock lives on the file itself, so this works across
// PID namespaces (Flatpak, Snap).
namespace FileLock {

// A write lock on a whole lock file, held by this process until the object goes. It conflicts
// with the record locks of every other process, as the owner's own would, and stays when this
// process opens and closes the file elsewhere.
class Hold
{
public:
    // Never through a link; nullopt when another process holds a lock on the file, or it is
    // missing or no regular file.
    [[nodiscard]] static std::optional<Hold> take(const QString& path);

    Hold(Hold&& other) noexcept = default;
    Hold& operator=(Hold&& other) noexcept;
    ~Hold();

private:
    Hold(FileDescriptor file, quint64 device, quint64 inode);
    void release();
    FileDescriptor m_file;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

// Asking opens and closes a descriptor of the file, which would drop a lock this very process holds
// on it with the owner's kind of lock: ask before opening the store. A file held through a Hold
// of this process is Free without being opened.
[[nodiscard]] LockState state(const QString& path);

// state() is Held.
[[nodiscard]] bool isHeldByAnotherProcess(const QString& path);

// True when a write lock on some byte of [offset, offset + length) of the regular file at `path` (no
// link followed) is held, by another process or by another descriptor of this one, so that a read
// lock there would be refused; it only asks. The same warning as for state() holds.
[[nodiscard]] bool isRangeWriteLocked(const QString& path, qint64 offset, qint64 length);

} // namespace FileLock
