/*
 * Turns autostart on or off for one program through a desktop entry in the user's XDG autostart
 * folder, and lists the entries found there and in the system folders. setEnabled writes a full
 * entry, writes a hiding entry when a system entry of the same name would still start the program,
 * or removes the user's entry. Each of these goes through a descriptor of the user folder with
 * no-follow flags, and each write lands in a temporary file that is renamed into place. jobs reads
 * the user folder before the system folders.
 */
#include "platform/LoginItems.h"

#include "platform/Bundle.h"
#include "preferences/XdgBaseDirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LoginItems {

namespace {

// Entries larger than this, 65536 bytes, are read as empty and so are listed as disabled.
constexpr qint64 maximumEntrySize = 64 * 1024;
const QString entrySuffix = QStringLiteral(".desktop");

// Each absolute XDG_CONFIG_DIRS entry plus /autostart, in order; relative entries are dropped, and
// when none is left /etc/xdg/autostart is used. For example, "/etc/xdg:rel:/opt/x" gives
// /etc/xdg/autostart and /opt/x/autostart.
QStringList systemFolders()
{
    QStringList folders;
    const QStringList configured =
        qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : configured) {
        if (QDir::isAbsolutePath(folder))
            folders.append(folder + QStringLiteral("/autostart"));
    }
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg/autostart"));
    return folders;
}

// The identifier becomes a file name in the user folder: no slash keeps it there, and no leading
// dot rules out . and .. and clashes with the dot-prefixed temporary files.
bool isPlainName(const QString& identifier)
{
    return !identifier.isEmpty() && !identifier.contains(QLatin1Char('/')) &&
           !identifier.startsWith(QLatin1Char('.'));
}

// A desktop entry's string value: backslash, newline, tab and carriage return are escaped.
QString escapeValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

// One argument of an Exec line: field codes are escaped ("%%"), and an argument with a reserved
// character is double-quoted with `"`, `` ` ``, `$` and `\` escaped inside the quotes.
QString quoteArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString text = argument;
    // Doubled before the quoting check so the desktop does not read it as a field code: 50%
    // becomes 50%%.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // An empty argument must be quoted to survive as an argument at all; it becomes a pair of
    // double quotes.
    const bool needsQuotes = text.isEmpty() || std::any_of(text.cbegin(), text.cend(),
                                                           [](QChar c) { return reserved.contains(c); });
    if (!needsQuotes)
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

QByteArray entryFor(const QString& program, const QString& name)
{
    // Exec holds the quoted program, escaped once more as a string value, so a backslash added by
    // quoting is doubled: a$b becomes "a\$b" when quoted and "a\\$b" in the file. TryExec holds
    // the plain path, escaped only as a string.
    const QString text =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=%1\n"
                       "Exec=%2\n"
                       "TryExec=%3\n"
                       "Terminal=false\n"
                       "NoDisplay=true\n"
                       "X-GNOME-Autostart-enabled=true\n")
            .arg(escapeValue(name), escapeValue(quoteArgument(program)), escapeValue(program));
    return text.toUtf8();
}

// What switches off a system entry of the same name for this user.
QByteArray hiddenEntryFor(const QString& name)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Hidden=true\n")
        .arg(escapeValue(name))
        .toUtf8();
}

bool hasSystemEntry(const QString& fileName)
{
    const QStringList folders = systemFolders();
    return std::any_of(folders.cbegin(), folders.cend(), [&fileName](const QString& folder) {
        return QFileInfo(folder + QLatin1Char('/') + fileName).isFile();
    });
}

// The user's folder, opened without following a link in its place; created (0700, as the
// base-directory rules ask) when missing. -1 when it cannot be used.
int openUserFolder(bool create)
{
    const QByteArray folder = QFile::encodeName(userFolder());
    // O_NOFOLLOW makes this fail when the folder's own name is a symbolic link, and O_DIRECTORY
    // makes it fail when the path is not a folder; only a missing folder, with create set, leads
    // to creating it.
    int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        const QString parent = QFileInfo(userFolder()).absolutePath();
        if (!QFileInfo::exists(parent))
            (void)QDir().mkpath(parent); // the mkdir below tells
        // EEXIST is tolerated because the folder may have appeared since the open; the reopen then
        // applies the same checks.
        if (mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return -1;
        fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return fd;
}

// Keeps writing after short writes and retries on EINTR; a write of zero bytes counts as a failure
// so the loop cannot spin.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool registerEntry(int folder, const QByteArray& fileName, const QByteArray& contents)
{
    struct stat info
    {
    };
    // A symbolic link, folder or other non-regular file in the entry's place is left alone and the
    // write is refused.
    if (fstatat(folder, fileName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode))
        return false;
    // For app.desktop in process 4242 this is .app.desktop.4242.tmp; O_EXCL makes a leftover file
    // of that name fail the write rather than be reused.
    const QByteArray temporary = '.' + fileName + '.' + QByteArray::number(getpid()) + ".tmp";
    const int fd =
        openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // fsync comes before the rename so the contents reach the disk before the entry's name points
    // at them.
    const bool written = writeAll(fd, contents) && fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // A folder put in the file's place meanwhile makes the rename fail; a link is replaced, never followed.
    if (written && closed && renameat(folder, temporary.constData(), folder, fileName.constData()) == 0)
        return true;
    (void)unlinkat(folder, temporary.constData(), 0); // the failure is the result
    return false;
}

bool unregisterEntry(int folder, const QByteArray& fileName)
{
    struct stat info
    {
    };
    // An entry that is already absent counts as unregistered; any other stat error is a failure.
    if (fstatat(folder, fileName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode))
        return false;
    return unlinkat(folder, fileName.constData(), 0) == 0 || errno == ENOENT;
}

// The entry's text; empty when it is not a regular file (a FIFO is never waited on) or too large.
QByteArray readEntry(const QString& path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray contents;
    struct stat info
    {
    };
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= maximumEntrySize) {
        contents.resize(static_cast<qsizetype>(info.st_size));
        const ssize_t got = ::read(fd, contents.data(), static_cast<size_t>(contents.size()));
        contents.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
    }
    ::close(fd);
    return contents;
}

// Whether the desktop starts the entry: it has a [Desktop Entry] group that neither hides it nor
// switches it off.
bool isEnabledEntry(const QByteArray& contents)
{
    // Scans only key=value lines inside [Desktop Entry]; other groups and lines without = are
    // ignored. Any Hidden=true or X-GNOME-Autostart-enabled=false turns the entry off for good, so
    // Hidden=true followed by Hidden=false still gives false. Values are compared exactly, and a
    // file with no [Desktop Entry] group is not enabled.
    bool inMainGroup = false;
    bool sawMainGroup = false;
    bool enabled = true;
    const QList<QByteArray> lines = contents.split('\n');
    for (const QByteArray& rawLine : lines) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            enabled = false;
    }
    return sawMainGroup && enabled;
}

} // namespace

QString userFolder()
{
    return XdgBaseDirs::configHome() + QStringLiteral("/autostart");
}

bool setEnabled(const QString& identifier, const QString& bundlePath, bool enabled)
{
    if (!isPlainName(identifier))
        return false;
    const QByteArray fileName = QFile::encodeName(identifier + entrySuffix);
    QString name = Bundle::infoDictionary(bundlePath).value(QStringLiteral("CFBundleName")).toString();
    if (name.isEmpty())
        name = identifier;
    QByteArray contents;
    if (enabled) {
        const QString program = Bundle::executablePath(bundlePath);
        if (program.isEmpty())
            return false;
        contents = entryFor(program, name);
    } else if (hasSystemEntry(identifier + entrySuffix)) {
        // Removing the user's entry would let the system's start it: the user's entry hides it instead.
        contents = hiddenEntryFor(name);
    }
    // Only a write may create the user folder; a removal never does.
    const bool writes = !contents.isEmpty();
    const int folder = openUserFolder(writes);
    if (folder < 0)
        return !writes && errno == ENOENT;
    const bool done = writes ? registerEntry(folder, fileName, contents) : unregisterEntry(folder, fileName);
    ::close(folder);
    return done;
}

QList<Job> jobs()
{
    QList<Job> found;
    QSet<QString> seen;
    // The user folder comes first and each label is kept only the first time it is seen, so a
    // user's entry, hiding ones included, stands for the system entry of the same name.
    const QStringList folders = QStringList{userFolder()} + systemFolders();
    for (const QString& folder : folders) {
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::System, QDir::Name);
        for (const QString& name : names) {
            const QString label = name.chopped(entrySuffix.size());
            if (seen.contains(label))
                continue;
            seen.insert(label);
            found.append({label, isEnabledEntry(readEntry(folder + QLatin1Char('/') + name))});
        }
    }
    return found;
}

} // namespace LoginItems
