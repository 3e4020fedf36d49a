/*
 * Reads per-process facts from /proc, opening each entry directly and giving an empty result
 * whenever the process has vanished or cannot be read. Start times stay in clock ticks since boot;
 * ticksSinceBoot and dateOfTicks convert between that clock and wall time through CLOCK_BOOTTIME
 * and _SC_CLK_TCK. processIdentifiers lists the numeric entries, and each other reader takes one
 * pid and parses one file or link.
 */
#include "processes/ProcFs.h"

#include <QByteArray>
#include <QDateTime>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcFs {

namespace {

QByteArray entryPath(pid_t processIdentifier, const char* entry)
{
    return "/proc/" + QByteArray::number(processIdentifier) + '/' + entry;
}

std::optional<pid_t> parseProcessIdentifier(const char* name)
{
    pid_t value = 0;
    const char* end = name + strlen(name);
    // Only a name that is entirely a positive decimal number counts: "self", "123abc" and "0" give
    // nothing.
    const auto result = std::from_chars(name, end, value);
    if (result.ec != std::errc() || result.ptr != end || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

quint64 ticksSinceBoot()
{
    timespec now = {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const auto ticksPerSecond = static_cast<quint64>(sysconf(_SC_CLK_TCK));
    // Nanoseconds are scaled on their own so the current second's fraction counts, e.g. at 100
    // ticks per second, 2.5 s gives 200 + 50 = 250.
    return static_cast<quint64>(now.tv_sec) * ticksPerSecond +
           static_cast<quint64>(now.tv_nsec) * ticksPerSecond / 1000000000U;
}

qint64 dateOfTicks(quint64 ticks)
{
    const auto ticksPerSecond = static_cast<qint64>(sysconf(_SC_CLK_TCK));
    const auto age = static_cast<qint64>(ticksSinceBoot()) - static_cast<qint64>(ticks);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The age is turned into milliseconds, e.g. 250 ticks at 100 per second lies 2500 ms before
    // now; a failing sysconf leaves the date at now.
    return ticksPerSecond > 0 ? now - age * 1000 / ticksPerSecond : now;
}

std::vector<pid_t> processIdentifiers()
{
    std::vector<pid_t> identifiers;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return identifiers;
    while (const dirent* entry = readdir(proc)) {
        if (const auto identifier = parseProcessIdentifier(entry->d_name))
            identifiers.push_back(*identifier);
    }
    closedir(proc);
    return identifiers;
}

std::optional<uid_t> owner(pid_t processIdentifier)
{
    struct stat info = {};
    const QByteArray path = "/proc/" + QByteArray::number(processIdentifier);
    if (fstatat(AT_FDCWD, path.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info.st_uid;
}

std::optional<ProcessStatus> status(pid_t processIdentifier)
{
    const int fd = open(entryPath(processIdentifier, "stat").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t length = 0;
    do {
        // One read of at most 1023 bytes leaves room for the NUL that strrchr needs.
        length = read(fd, buffer, sizeof buffer - 1);
    } while (length < 0 && errno == EINTR);
    close(fd);
    if (length <= 0)
        return std::nullopt;
    buffer[length] = '\0';

    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so fields count from the
    // last ')'. Field 3 is the state, field 4 the parent, field 22 the start time.
    const char* field = strrchr(buffer, ')');
    if (field == nullptr)
        return std::nullopt;
    const char* end = buffer + length;
    ProcessStatus result;
    // Each turn skips the rest of the current field and the spaces after it, so the first turn
    // lands on the state just past ") ".
    for (int index = 3; index <= 22; ++index) {
        while (field < end && *field != ' ')
            ++field;
        while (field < end && *field == ' ')
            ++field;
        if (field >= end)
            return std::nullopt;
        // Z is a zombie; X and x are a dead task.
        if (index == 3)
            result.ended = *field == 'Z' || *field == 'X' || *field == 'x';
        if (index == 4 && std::from_chars(field, end, result.parentProcessIdentifier).ec != std::errc())
            return std::nullopt;
        if (index == 22 && std::from_chars(field, end, result.startTime).ec != std::errc())
            return std::nullopt;
    }
    return result;
}

QString executable(pid_t processIdentifier)
{
    char target[4096];
    const ssize_t length = readlink(entryPath(processIdentifier, "exe").constData(), target, sizeof target);
    // A target that fills the buffer may have been cut short, so it counts as unreadable.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
        return QString();
    QString path = QString::fromLocal8Bit(target, length);
    const QLatin1String deleted(" (deleted)");
    // The kernel appends " (deleted)" to the link of a program removed from disk.
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

QStringList arguments(pid_t processIdentifier)
{
    QStringList result;
    const int fd = open(entryPath(processIdentifier, "cmdline").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result;
    QByteArray content;
    char buffer[4096];
    for (;;) {
        // Reads to the end, since a command line can outgrow one buffer.
        const ssize_t length = read(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        content.append(buffer, length);
    }
    close(fd);
    // Each argument ends with a NUL.
    if (content.endsWith('\0'))
        content.chop(1);
    if (content.isEmpty())
        return result;
    for (const QByteArray& argument : content.split('\0'))
        result.append(QString::fromLocal8Bit(argument));
    return result;
}

} // namespace ProcFs
