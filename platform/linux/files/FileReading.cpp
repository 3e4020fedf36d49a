/*
 * Opens files read-only and reads byte ranges at an offset, retrying interrupted reads; a missing
 * file opens as NothingThere, any other open failure as Failed.
 */
#include "platform/FileReading.h"

#include "files/SystemErrors.h"

#include <fcntl.h>
#include <unistd.h>

namespace FileReading {

FileDescriptor open(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileDescriptor(errno == ENOENT ? FileResult::NothingThere : FileResult::Failed);
    return FileDescriptor(fd);
}

std::optional<qint64> readAt(int fd, qint64 offset, char* buffer, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t count = ::pread(fd, buffer + done, size_t(size - done), off_t(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        // At end of file the bytes read so far are the result, which may be fewer than size.
        if (count == 0)
            break;
        done += count;
    }
    return done;
}

} // namespace FileReading
