/*
 * Decides whether a display server can be reached before a graphical platform is started. It
 * returns an empty string when one can, and otherwise a message that quotes DISPLAY and
 * WAYLAND_DISPLAY. Each check connects to the server's Unix socket and closes it at once. An X
 * display on another host is accepted without connecting.
 */
#include "platform/DesktopSession.h"

#include <QDir>
#include <QRegularExpression>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace DesktopSession {

namespace {

// Whether something accepts connections on a local socket; `abstract` names one in the abstract
// namespace (X servers listen there too).
bool acceptsConnections(const QByteArray& path, bool abstract = false)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte, which is already there because the address was
    // zeroed, and the name follows it.
    const size_t offset = abstract ? 1 : 0;
    // Rejects a name that does not fit in sun_path with at least one byte to spare.
    if (path.isEmpty() || static_cast<size_t>(path.size()) + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.constData(), static_cast<size_t>(path.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The length counts only the name's bytes and no terminating zero, since an abstract name is
    // exactly that long.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + static_cast<size_t>(path.size()));
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return connected;
}

bool x11Answers()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return false;
    // "[host]:number[.screen]"; a remote host is trusted as given (connecting could block for long).
    static const QRegularExpression form(QStringLiteral("^([^:]*):(\\d+)(\\.\\d+)?$"));
    const auto match = form.match(display);
    // A DISPLAY that is not in that form counts only as an absolute socket path that accepts
    // connections.
    if (!match.hasMatch())
        return display.startsWith(QLatin1Char('/')) && acceptsConnections(QFile::encodeName(display));
    const QString host = match.captured(1);
    if (!host.isEmpty() && host != QLatin1String("unix"))
        return true;
    // Example: ":1.0" or "unix:1" tries /tmp/.X11-unix/X1, first on disk and then in the abstract
    // namespace.
    const QByteArray socket = "/tmp/.X11-unix/X" + match.captured(2).toLatin1();
    return acceptsConnections(socket) || acceptsConnections(socket, true);
}

bool waylandAnswers()
{
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    // A relative name is looked up in XDG_RUNTIME_DIR.
    const QString path =
        QDir::isAbsolutePath(name) ? name : qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + name;
    return acceptsConnections(QFile::encodeName(path));
}

} // namespace

QString unavailableReason()
{
    // "offscreen", "minimal", "vnc:size=..."; a list ("wayland;xcb") is tried in order by Qt.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
    const QStringList platforms = platform.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& name : platforms) {
        // A platform other than xcb or wayland needs no display server, so the first such entry
        // reports availability.
        if (!name.startsWith(QLatin1String("xcb")) && !name.startsWith(QLatin1String("wayland")))
            return {};
        // Example: "wayland;xcb" with no Wayland socket still passes if the X server answers.
        if ((name.startsWith(QLatin1String("xcb")) && x11Answers()) ||
            (name.startsWith(QLatin1String("wayland")) && waylandAnswers()))
            return {};
    }
    // With QT_QPA_PLATFORM unset or empty, either server is enough.
    if (platforms.isEmpty() && (x11Answers() || waylandAnswers()))
        return {};
    return QStringLiteral("no display server answers (DISPLAY=\"%1\", WAYLAND_DISPLAY=\"%2\"); "
                          "it needs a graphical desktop session")
        .arg(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
}

} // namespace DesktopSession
