/*
 * Reads a whole small regular file, named relative to a folder descriptor, into memory. It returns
 * nullopt for a symbolic link, for anything but a regular file, for a file larger than `limit`,
 * and on any read error.
 */
#include "platform/SmallFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SmallFile {

std::optional<QByteArray> readAt(int folderFd, const QByteArray& name, qint64 limit)
{
    FileDescriptor file(
        openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen())
        return std::nullopt;
    struct stat info;
    // The size is taken from the open descriptor, so the buffer fits the very file that was
    // opened. O_NONBLOCK keeps a FIFO from blocking the open, and S_ISREG then rejects it.
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return std::nullopt;
    QByteArray content(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // read() may return fewer bytes than asked, so it loops; an empty file skips the loop and
    // yields an empty array.
    while (done < content.size()) {
        const ssize_t count =
            read(file.get(), content.data() + done, static_cast<size_t>(content.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt; // an error, or the file shrank while being read
        done += count;
    }
    return content;
}

} // namespace SmallFile
