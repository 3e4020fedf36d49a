#include "platform/WindowActivation.h"
#include "platform/ApplicationInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

// The token a panel hands over, and what happens where no compositor gives one. Sway's tokens, and their
// use by the application, are checked by ActivationTest under a real Sway.
class WindowActivationTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime;

private Q_SLOTS:
    void init()
    {
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("WAYLAND_DISPLAY");
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    // The panel's token is taken once: this process holds none afterwards.
    void takesTheTokenThePanelHandedOver()
    {
        qputenv("XDG_ACTIVATION_TOKEN", "from-the-panel");
        QCOMPARE(WindowActivation::takeToken(), QStringLiteral("from-the-panel"));
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
        QCOMPARE(WindowActivation::takeToken(), QString());
    }

    void noCompositorNoToken()
    {
        QCOMPARE(WindowActivation::takeToken(), QString());
        qputenv("WAYLAND_DISPLAY", "wayland-none");
        QCOMPARE(WindowActivation::takeToken(), QString());
    }

    // A socket that takes the connection but never answers, or closes it at once: no token, no hang.
    void aCompositorThatDoesNotAnswer()
    {
        QLocalServer silent;
        QVERIFY(silent.listen(m_runtime.filePath(QStringLiteral("wayland-silent"))));
        qputenv("WAYLAND_DISPLAY", "wayland-silent");
        QCOMPARE(WindowActivation::takeToken(), QString());

        QLocalServer closing;
        QVERIFY(closing.listen(m_runtime.filePath(QStringLiteral("wayland-closing"))));
        connect(&closing, &QLocalServer::newConnection, &closing, [&closing] {
            while (QLocalSocket* connection = closing.nextPendingConnection())
                connection->abort();
        });
        qputenv("WAYLAND_DISPLAY", "wayland-closing");
        QCOMPARE(WindowActivation::takeToken(), QString());
    }

    // The running instance takes the token for the window it shows next; nobody takes an empty one, and
    // none is handed where no instance runs.
    void theRunningInstanceTakesAToken()
    {
        const QString identifier = QStringLiteral("test.activation.Instance");
        QVERIFY(!ApplicationInstance::handOverActivation(identifier, QStringLiteral("nobody-runs")));
        ApplicationInstance instance;
        QCOMPARE(instance.claim(identifier), ApplicationInstance::Role::Primary);
        QVERIFY(!ApplicationInstance::handOverActivation(identifier, QString()));
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
        // Handed over from another thread, as from another program: this one's event loop answers.
        bool handedOver = false;
        std::unique_ptr<QThread> other(QThread::create([&] {
            handedOver =
                ApplicationInstance::handOverActivation(identifier, QStringLiteral("for-the-window"));
        }));
        other->start();
        QVERIFY(QTest::qWaitFor([&] { return other->isFinished(); }, 10000));
        QVERIFY(handedOver);
        QCOMPARE(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), QStringLiteral("for-the-window"));
        qunsetenv("XDG_ACTIVATION_TOKEN");
    }
};

QTEST_GUILESS_MAIN(WindowActivationTest)
#include "WindowActivationTest.moc"
