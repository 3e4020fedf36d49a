#include "platform/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

// The desktop's notification service (org.freedesktop.Notifications on the session bus).
namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
// The key of the action a click on the notification itself invokes.
const QString defaultActionKey = QStringLiteral("default");
// Long enough for a busy notification server, short enough not to hold a worker up noticeably.
constexpr int replyTimeoutMs = 2000;
} // namespace

// Receives the service's ActionInvoked signal for one observer; lives as long as its context.
class DefaultActionReceiver : public QObject
{
    Q_OBJECT

public:
    DefaultActionReceiver(QObject* context, std::function<void(uint)> handler)
        : QObject(context), m_handler(std::move(handler))
    {
    }

public Q_SLOTS:
    void actionInvoked(uint id, const QString& actionKey)
    {
        if (actionKey == defaultActionKey)
            m_handler(id);
    }

private:
    std::function<void(uint)> m_handler;
};

namespace UserNotificationCenter {

bool isAvailable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(service))
        return true;
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(service);
}

std::optional<uint> scheduleNotification(const QString& title, const QString& subtitle,
                                         const QString& defaultAction)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("suppress-sound"), true}};
    const QStringList actions =
        defaultAction.isEmpty() ? QStringList() : QStringList{defaultActionKey, defaultAction};
    call << QStringLiteral("Veltrane")   // application name
         << quint32(0)                   // replaces no earlier notification
         << QString()                    // no icon
         << title << subtitle << actions // key and label of each action
         << hints << qint32(-1);         // the server's default expiry
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, replyTimeoutMs);
    if (!reply.isValid())
        return std::nullopt;
    return reply.value();
}

void observeDefaultActions(QObject* context, std::function<void(uint id)> handler)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!context || !bus.isConnected())
        return;
    auto* receiver = new DefaultActionReceiver(context, std::move(handler));
    // The service may start later or be replaced: the bus routes the signal of whoever owns the name.
    // Connecting fails only for a bus that is not connected, ruled out above.
    (void)bus.connect(service, path, service, QStringLiteral("ActionInvoked"), receiver,
                      SLOT(actionInvoked(uint, QString)));
}

} // namespace UserNotificationCenter

#include "UserNotificationCenter.moc"
