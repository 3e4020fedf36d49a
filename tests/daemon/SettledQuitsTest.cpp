#include "daemon/SettledQuits.h"
#include "FakeBundle.h"
#include "Sandbox.h"

#include <QDateTime>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString identifier = QStringLiteral("org.example.RestartingBrowser");
constexpr int settleMs = 300;
constexpr int relaunchMs = 1000;
// Well past the settle time, for a quit that should have been passed on by then.
constexpr int pastSettleMs = 1500;

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// One run of a fake browser, ended (and reaped) when it goes.
class Browser
{
public:
    Browser(const Sandbox& sandbox, const QString& executable)
    {
        m_process.setProcessEnvironment(sandbox.environment());
        m_process.start(executable, {});
    }
    ~Browser() { quit(); }
    bool isRunning() { return m_process.waitForStarted(); }
    void quit()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

} // namespace

class SettledQuitsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QString bundle =
            FakeBundle::make(m_sandbox.rootPath(QStringLiteral("Applications")),
                             QStringLiteral("Restarting.app"), {identifier, QStringLiteral("Restarting")});
        QVERIFY(!bundle.isEmpty());
        m_executable = FakeBundle::executable(bundle, {identifier, QStringLiteral("Restarting")});
    }

    // A browser's quit reported twice (a re-executed process, a launcher and its browser) is one quit.
    void reportsOfOneQuitSettleOnce()
    {
        SettledQuits quits(settleMs, relaunchMs);
        QSignalSpy settled(&quits, &SettledQuits::settled);
        quits.quit(QStringLiteral("Firefox"), identifier, now());
        QTest::qWait(settleMs / 2);
        quits.quit(QStringLiteral("Firefox"), identifier, now());
        quits.quit(QStringLiteral("Chromium"), QStringLiteral("org.chromium.Chromium"), now());
        QTest::qWait(pastSettleMs);
        QCOMPARE(settled.size(), 2);
        QCOMPARE(settled.at(0).first().toString(), QStringLiteral("Firefox"));
        QCOMPARE(settled.at(1).first().toString(), QStringLiteral("Chromium"));
        // A later quit is a new one.
        quits.quit(QStringLiteral("Firefox"), identifier, now());
        QVERIFY(QTest::qWaitFor([&] { return settled.size() == 3; }, pastSettleMs));
    }

    // Started again right after its quit, or its own restart that started the new process first:
    // no pass then, the next quit makes one.
    void aBrowserStartedAgainMakesNoQuit()
    {
        SettledQuits quits(settleMs, relaunchMs);
        QSignalSpy settled(&quits, &SettledQuits::settled);
        {
            quits.quit(QStringLiteral("Restarting"), identifier, now());
            Browser again(m_sandbox, m_executable);
            QVERIFY(again.isRunning());
            QTest::qWait(pastSettleMs);
            QCOMPARE(settled.size(), 0);

            Browser relaunched(m_sandbox, m_executable);
            QVERIFY(relaunched.isRunning());
            again.quit();
            quits.quit(QStringLiteral("Restarting"), identifier, now());
            QTest::qWait(pastSettleMs);
            QCOMPARE(settled.size(), 0);
        }
        quits.quit(QStringLiteral("Restarting"), identifier, now());
        QVERIFY(QTest::qWaitFor([&] { return settled.size() == 1; }, pastSettleMs));
    }

    // Its own restart on a busy machine: the old process ended just after starting the new one, but
    // its end is reported well after that. The restart is told by when the old one last ran.
    void aRestartReportedLateMakesNoQuit()
    {
        SettledQuits quits(settleMs, relaunchMs);
        QSignalSpy settled(&quits, &SettledQuits::settled);
        Browser relaunched(m_sandbox, m_executable);
        QVERIFY(relaunched.isRunning());
        const qint64 lastRunning = now();
        QTest::qWait(relaunchMs + 500);
        quits.quit(QStringLiteral("Restarting"), identifier, lastRunning);
        QTest::qWait(pastSettleMs);
        QCOMPARE(settled.size(), 0);
    }

    // Its own restart told as such: no pass, however long before the end the old process started the
    // new one (Chromium flushing a large jar lives on for seconds). The new one's own quit makes one,
    // also when it comes within the settle time.
    void aRestartMakesNoQuitWhileTheBrowserRuns()
    {
        SettledQuits quits(settleMs, relaunchMs);
        QSignalSpy settled(&quits, &SettledQuits::settled);
        {
            Browser restarted(m_sandbox, m_executable);
            QVERIFY(restarted.isRunning());
            QTest::qWait(relaunchMs + 500);
            quits.restart(QStringLiteral("Restarting"), identifier, now());
            QTest::qWait(pastSettleMs);
            QCOMPARE(settled.size(), 0);
        }
        quits.quit(QStringLiteral("Restarting"), identifier, now());
        QVERIFY(QTest::qWaitFor([&] { return settled.size() == 1; }, pastSettleMs));

        quits.restart(QStringLiteral("Restarting"), identifier, now());
        quits.quit(QStringLiteral("Restarting"), identifier, now());
        QVERIFY(QTest::qWaitFor([&] { return settled.size() == 2; }, pastSettleMs));
        QTest::qWait(pastSettleMs);
        QCOMPARE(settled.size(), 2);
    }

    // Another instance that ran long before the quit (another profile's) does not hold the pass back.
    void anInstanceFromBeforeDoesNotHoldThePassBack()
    {
        Browser other(m_sandbox, m_executable);
        QVERIFY(other.isRunning());
        QTest::qWait(relaunchMs + 200);
        SettledQuits quits(settleMs, relaunchMs);
        QSignalSpy settled(&quits, &SettledQuits::settled);
        quits.quit(QStringLiteral("Restarting"), identifier, now());
        QVERIFY(QTest::qWaitFor([&] { return settled.size() == 1; }, pastSettleMs));
    }

private:
    Sandbox m_sandbox;
    QString m_executable;
};

QTEST_GUILESS_MAIN(SettledQuitsTest)
#include "SettledQuitsTest.moc"
