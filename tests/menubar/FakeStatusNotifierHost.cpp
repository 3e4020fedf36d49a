/*
 * Stands in for a tray panel in tests, talking to the StatusNotifierWatcher and to items over the
 * session bus. Items come from the watcher as "service/path" strings. item() splits such a string
 * and reads the item's properties. menu(), labels() and click() then work from that Item's service
 * and menu path, so item() has to come first. Each method call it builds blocks for at most
 * callTimeoutMs. FakeStatusNotifierWatcherProcess runs the fake watcher executable and only counts
 * as ready once that process prints a "ready" line.
 */
#include "FakeStatusNotifierHost.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QTest>

namespace {
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int callTimeoutMs = 5000;

// Sends Properties.Get and unwraps the variant. An error reply, a timeout or an empty reply gives
// an invalid QVariant, which itemConnectionsOf uses as a "no such item" probe.
QVariant property(const QString& service, const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// Reads an array of (width, height, bytes) structures from the current position of the argument,
// so the caller must leave it at the array. An empty array gives an empty list.
QList<FakeStatusNotifierHost::Image> readImages(const QDBusArgument& argument)
{
    QList<FakeStatusNotifierHost::Image> result;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        result.append({QSize(width, height), bytes});
    }
    argument.endArray();
    return result;
}

QList<FakeStatusNotifierHost::Image> images(const QVariant& value)
{
    // An absent property arrives as an invalid QVariant and yields no images instead of a failed
    // demarshal.
    if (!value.canConvert<QDBusArgument>())
        return {};
    return readImages(value.value<QDBusArgument>());
}

// The tooltip (icon name, images, title, text) as a panel shows it: the title, then the text.
QString toolTip(const QVariant& value)
{
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString iconName;
    QString title;
    QString text;
    argument.beginStructure();
    argument >> iconName;
    (void)readImages(argument);
    argument >> title >> text;
    argument.endStructure();
    // Title "A" with text "" gives "A"; with text "B" it gives "A\nB".
    return text.isEmpty() ? title : title + QLatin1Char('\n') + text;
}

// One node of a dbusmenu layout, (ia{sv}av); only the top level is kept.
FakeStatusNotifierHost::Entry entry(const QDBusArgument& node)
{
    FakeStatusNotifierHost::Entry result;
    QVariantMap properties;
    node.beginStructure();
    node >> result.id >> properties;
    // Children are read and dropped so the structure can be closed; submenus are not kept.
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
    }
    node.endArray();
    node.endStructure();
    result.label = properties.value(QStringLiteral("label")).toString();
    result.separator = properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    // An entry without an "enabled" property counts as enabled.
    result.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    return result;
}
} // namespace

bool FakeStatusNotifierHost::registerAsHost()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name carries this process's pid, so concurrent test processes do not clash.
    const QString name =
        QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
    // A name already on the bus is not requested again, so calling this twice does not fail.
    if (!bus.interface()->isServiceRegistered(name) && !bus.registerService(name))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       QStringLiteral("RegisterStatusNotifierHost"));
    call << name;
    // True only for a real reply; an error reply or a timeout gives false.
    return bus.call(call, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

QStringList FakeStatusNotifierHost::registeredItems()
{
    return property(watcherService, watcherPath, watcherService,
                    QStringLiteral("RegisteredStatusNotifierItems"))
        .toStringList();
}

QStringList FakeStatusNotifierHost::registeredItemsOf(qint64 pid)
{
    QStringList items;
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    for (const QString& item : registeredItems()) {
        // The service is the part before the first '/', so ":1.42/StatusNotifierItem" is looked up
        // as ":1.42". A pid of zero or less never matches.
        const QDBusReply<uint> owner = bus->servicePid(item.section(QLatin1Char('/'), 0, 0));
        if (pid > 0 && owner.isValid() && owner.value() == pid)
            items.append(item);
    }
    return items;
}

QStringList FakeStatusNotifierHost::itemConnectionsOf(qint64 pid)
{
    QStringList connections;
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QStringList names = bus->registeredServiceNames().value();
    // Scans every bus name, not just the watcher's list, so it also finds items the watcher does
    // not list.
    for (const QString& name : names) {
        const QDBusReply<uint> owner = bus->servicePid(name);
        // Only unique names (starting with ':') owned by the pid are probed, which avoids counting
        // a well-known alias twice.
        if (!name.startsWith(QLatin1Char(':')) || pid <= 0 || !owner.isValid() || owner.value() != pid)
            continue;
        if (property(name, QStringLiteral("/StatusNotifierItem"), itemInterface, QStringLiteral("Status"))
                .isValid())
            connections.append(name);
    }
    return connections;
}

FakeStatusNotifierHost::Item FakeStatusNotifierHost::item(const QString& registered)
{
    Item result;
    const qsizetype slash = registered.indexOf(QLatin1Char('/'));
    result.service = slash < 0 ? registered : registered.left(slash);
    // "svc/a/b" gives service "svc" and path "/a/b"; a string without a slash uses the default
    // path "/StatusNotifierItem".
    result.path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : registered.mid(slash);
    QDBusMessage getAll = QDBusMessage::createMethodCall(result.service, result.path, propertiesInterface,
                                                         QStringLiteral("GetAll"));
    getAll << itemInterface;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(getAll, QDBus::Block, callTimeoutMs);
    // On failure only service and path are set; the empty menuPath then makes menu() return
    // nothing.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return result;
    // The a{sv} reply arrives as a QDBusArgument and needs qdbus_cast to become a map.
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().first().value<QDBusArgument>());
    result.status = properties.value(QStringLiteral("Status")).toString();
    result.menuPath = properties.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    result.icon = images(properties.value(QStringLiteral("IconPixmap")));
    result.toolTip = toolTip(properties.value(QStringLiteral("ToolTip")));
    return result;
}

QList<FakeStatusNotifierHost::Entry> FakeStatusNotifierHost::menu(const Item& item)
{
    QList<Entry> entries;
    if (item.menuPath.isEmpty())
        return entries;
    QDBusMessage call = QDBusMessage::createMethodCall(item.service, item.menuPath, menuInterface,
                                                       QStringLiteral("GetLayout"));
    // Asks for the layout from the root (id 0) at full depth (-1) with all properties (empty
    // list).
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, callTimeoutMs);
    // The reply is (revision, layout), so the layout sits at index 1.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return entries;
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    QVariantMap rootProperties;
    int rootId = 0;
    root.beginStructure();
    // The root's own id and properties are read only to reach its children.
    root >> rootId >> rootProperties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        entries.append(entry(child.variant().value<QDBusArgument>()));
    }
    root.endArray();
    root.endStructure();
    return entries;
}

QStringList FakeStatusNotifierHost::labels(const Item& item)
{
    QStringList result;
    for (const Entry& each : menu(item))
        result.append(each.separator ? QStringLiteral("-") : each.label);
    return result;
}

bool FakeStatusNotifierHost::click(const Item& item, const QString& label)
{
    for (const Entry& each : menu(item)) {
        // Only the first non-separator entry whose label matches exactly is clicked.
        if (each.separator || each.label != label)
            continue;
        QDBusMessage event = QDBusMessage::createMethodCall(item.service, item.menuPath, menuInterface,
                                                            QStringLiteral("Event"));
        // Event takes the entry id, the event name, a variant payload and a uint timestamp in
        // seconds.
        event << each.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
              << static_cast<uint>(QDateTime::currentSecsSinceEpoch());
        return QDBusConnection::sessionBus().call(event, QDBus::Block, callTimeoutMs).type() ==
               QDBusMessage::ReplyMessage;
    }
    // Reached when no entry has this label, or when menu() returned nothing.
    return false;
}

FakeStatusNotifierWatcherProcess::FakeStatusNotifierWatcherProcess(Host host)
{
    // Stderr goes to the test's stderr, while stdout stays readable for the ready line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELTRANE_FAKE_WATCHER),
                    host == Host::Registered ? QStringList{QStringLiteral("--host")} : QStringList{});
    // Polls in 50 ms waits for up to ten seconds; m_ready is true only if the process started and
    // its first line, trimmed, is "ready".
    m_ready = m_process.waitForStarted() &&
              QTest::qWaitFor([this] { return m_process.canReadLine() || m_process.waitForReadyRead(50); },
                              10000) &&
              m_process.readLine().trimmed() == "ready";
}

FakeStatusNotifierWatcherProcess::~FakeStatusNotifierWatcherProcess()
{
    (void)stop();
}

bool FakeStatusNotifierWatcherProcess::stop()
{
    // Already stopped counts as success, so a second call or the destructor after stop() does
    // nothing.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    // Sends a terminate request and waits up to five seconds. The result is false if the process
    // has not ended by then.
    m_process.terminate();
    // Once it has ended its name is released on the bus.
    return m_process.waitForFinished(5000);
}
