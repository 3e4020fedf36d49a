/*
 * Starts a gnome-keyring daemon whose data and runtime folders lie under the sandbox home, then
 * saves test secrets into it by running secret-tool with the same environment. The constructor
 * sends the login password on the daemon's standard input. It waits first for the Secret Service
 * name on the session bus, then for a probe store to succeed, and records the outcome in
 * m_running. Each store spawns one secret-tool process, while locking calls the service directly
 * over D-Bus. The destructor stops the daemon.
 */
#include "TestKeyring.h"

#include "Sandbox.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

namespace {
// Bus name of the Secret Service: the start-up loop waits for it, and lockLoginCollection sends
// its Lock call to it.
const QString secrets = QStringLiteral("org.freedesktop.secrets");
}

TestKeyring::TestKeyring(const Sandbox& sandbox) : m_environment(sandbox.environment())
{
    const QString runtime = sandbox.homePath(QStringLiteral(".run"));
    QDir().mkpath(runtime);
    // Owner-only access (0700) on the runtime folder that the daemon is given as XDG_RUNTIME_DIR.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), sandbox.homePath(QStringLiteral(".local/share")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Removed so neither the daemon nor the tools started with this environment have an X display
    // to use.
    m_environment.remove(QStringLiteral("DISPLAY"));
    m_daemon.setProcessEnvironment(m_environment);
    // The daemon's standard error goes to the test's own, so its messages appear in the test log.
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --unlock takes the login password on standard input and creates the login collection.
    m_daemon.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--components=secrets"), QStringLiteral("--unlock")});
    // If the daemon never starts, m_running stays false and isRunning() reports it.
    if (!m_daemon.waitForStarted(10000))
        return;
    m_daemon.write("test-password");
    m_daemon.closeWriteChannel();
    QElapsedTimer clock;
    clock.start();
    auto* bus = QDBusConnection::sessionBus().interface();
    // Both loops share one clock, so the whole start-up is capped at about 15 seconds, not 15 per
    // loop.
    while (clock.elapsed() < 15000 && !bus->isServiceRegistered(secrets).value())
        QTest::qWait(50);
    // The login collection appears shortly after the name is taken.
    while (clock.elapsed() < 15000 && !m_running) {
        // A successful probe also leaves an item labelled probe in the login collection.
        m_running = storeOtherPassword(QStringLiteral("probe"));
        if (!m_running)
            QTest::qWait(100);
    }
}

TestKeyring::~TestKeyring()
{
    // SIGTERM with five seconds' grace, then SIGKILL; the last wait reaps the killed process.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

bool TestKeyring::store(const QStringList& attributes, const QString& label)
{
    QProcess tool;
    tool.setProcessEnvironment(m_environment);
    tool.start(QStringLiteral("secret-tool"),
               QStringList{QStringLiteral("store"), QStringLiteral("--label=") + label} + attributes);
    if (!tool.waitForStarted(10000))
        return false;
    // secret-tool reads the secret from standard input, so every stored item holds the bytes
    // "secret".
    tool.write("secret");
    tool.closeWriteChannel();
    // True only if the tool ended within 15 s, was not killed by a signal, and exited with 0.
    return tool.waitForFinished(15000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool TestKeyring::storeInternetPassword(const QString& server, const QString& authType, const QString& user)
{
    return store({QStringLiteral("user"), user, QStringLiteral("server"), server, QStringLiteral("protocol"),
                  QStringLiteral("https"), QStringLiteral("authtype"), authType, QStringLiteral("port"),
                  QStringLiteral("0")},
                 user + QLatin1Char('@') + server);
}

bool TestKeyring::storeOtherPassword(const QString& label)
{
    return store({QStringLiteral("application"), QStringLiteral("notes"), QStringLiteral("label"), label},
                 label);
}

bool TestKeyring::storeSchemaPassword(const QString& schema, const QStringList& attributes,
                                      const QString& label)
{
    // The schema is passed as an xdg:schema attribute ahead of the caller's pairs.
    return store(QStringList{QStringLiteral("xdg:schema"), schema} + attributes, label);
}

bool TestKeyring::lockLoginCollection()
{
    QDBusMessage lock = QDBusMessage::createMethodCall(secrets, QStringLiteral("/org/freedesktop/secrets"),
                                                       QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("Lock"));
    lock << QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    // Any non-error reply counts as success; the returned lists and prompt path are not inspected.
    return QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ReplyMessage;
}
