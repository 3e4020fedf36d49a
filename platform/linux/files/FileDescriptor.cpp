/*
 * Owns one POSIX descriptor and closes it on destruction. A move hands the descriptor over and
 * leaves the source at -1, so only one object ever closes it; the recorded result goes along with
 * it.
 */
#include "platform/FileDescriptor.h"

#include <unistd.h>
#include <utility>

FileDescriptor::~FileDescriptor()
{
    close();
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_result(other.m_result)
{
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_result = other.m_result;
    }
    return *this;
}

// Calling it again is harmless: m_fd is cleared before ::close. It returns false only when ::close
// fails, and the descriptor is given up anyway.
bool FileDescriptor::close()
{
    if (m_fd < 0)
        return true;
    const int fd = std::exchange(m_fd, -1);
    return ::close(fd) == 0;
}
