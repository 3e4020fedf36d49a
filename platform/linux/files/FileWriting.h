#pragma once

#include <QByteArrayView>

#include <cerrno>
#include <unistd.h>

// Writes every byte to `fd`, going on after interruptions; false when the system stopped short.
[[nodiscard]] inline bool writeAll(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}
