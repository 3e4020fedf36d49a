/*
 * Stands in for a desktop notification server on the session bus. The recorder registers itself at
 * the standard object path and service name. Its adaptor answers Notify by appending each call to
 * the recorder's list. Action clicks go the other way: invokeAction emits the recorder's signal,
 * which the adaptor sends on as an ActionInvoked broadcast.
 */
#include "NotificationRecorder.h"

#include <QDBusConnection>

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
}

NotificationRecorder::NotificationRecorder()
{
    // The adaptor relays its signals to the bus as broadcasts.
    auto* adaptor = new NotificationsAdaptor(this);
    connect(this, &NotificationRecorder::actionInvoked, adaptor, &NotificationsAdaptor::ActionInvoked);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The service name is requested only when the object was registered. The destructor undoes
    // both only when both succeeded.
    m_registered = bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
                   bus.registerService(serviceName);
}

NotificationRecorder::~NotificationRecorder()
{
    if (m_registered) {
        QDBusConnection::sessionBus().unregisterService(serviceName);
        QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
}

void NotificationRecorder::record(const Notification& notification)
{
    m_received.append(notification);
}

void NotificationRecorder::invokeAction(uint id, const QString& actionKey)
{
    Q_EMIT actionInvoked(id, actionKey);
}

NotificationsAdaptor::NotificationsAdaptor(NotificationRecorder* recorder)
    : QDBusAbstractAdaptor(recorder), m_recorder(recorder)
{
}

uint NotificationsAdaptor::Notify(const QString& appName, uint, const QString&, const QString& summary,
                                  const QString& body, const QStringList& actions, const QVariantMap& hints,
                                  int)
{
    // Ids start at 1 and grow by one with each call. The replaces-id argument is not used, so a
    // replacement is recorded as a new notification with a new id.
    m_recorder->record({++m_lastId, appName, summary, body, actions, hints});
    return m_lastId;
}

QStringList NotificationsAdaptor::GetCapabilities()
{
    return {QStringLiteral("body"), QStringLiteral("actions")};
}

QString NotificationsAdaptor::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("Veltrane tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("NotificationRecorder");
}
