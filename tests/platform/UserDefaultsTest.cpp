#include "platform/UserDefaults.h"
#include "Sandbox.h"
#include "common/Names.h"
#include "platform/Preferences.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

namespace {
const QString domain = Names::suiteName;

UserDefaults& attached()
{
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.addSuiteNamed(domain);
    return defaults;
}

QString domainFile(const Sandbox&)
{
    return Sandbox::defaultsFile();
}

QString domainFolder(const Sandbox& sandbox)
{
    return sandbox.homePath(QStringLiteral(".config/veltrane"));
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file as earlier versions kept it.
bool writeLegacy(const Sandbox& sandbox, const QVariantMap& values)
{
    return sandbox.writeFile(QStringLiteral("Library/Preferences/com.orvando.Veltrane.plist"),
                             PropertyList::toXml(values));
}

QProcess* startWriter(const Sandbox& sandbox, const QString& key, int count)
{
    auto* process = new QProcess;
    process->setProcessEnvironment(sandbox.environment());
    process->start(qEnvironmentVariable("VELTRANE_TESTTOOL"),
                   {QStringLiteral("write"), key, QString::number(count)});
    return process;
}
} // namespace

class UserDefaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingDomainReadsAsNoValues()
    {
        Sandbox sandbox;
        auto& defaults = attached();
        QCOMPARE(defaults.boolForKey(QStringLiteral("isRunning")), false);
        QVERIFY(!defaults.objectForKey(QStringLiteral("enabledBrowsersArray")).isValid());
        QVERIFY(defaults.stringArrayForKey(QStringLiteral("enabledBrowsersArray")).isEmpty());
        QVERIFY(!QFile::exists(domainFile(sandbox)));
        defaults.setBool(true, QStringLiteral("removeAll"));
        QVERIFY(defaults.synchronize());
        QVERIFY(QFile::exists(domainFile(sandbox)));
        QVERIFY(!QFile::exists(sandbox.homePath(QStringLiteral("Library"))));
    }

    void followsXdgConfigHome()
    {
        Sandbox sandbox;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.homePath(QStringLiteral("elsewhere"))));
        QCOMPARE(UserDefaults::pathForDomain(domain),
                 sandbox.homePath(QStringLiteral("elsewhere/veltrane/com.orvando.Veltrane.plist")));
        qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
        QCOMPARE(UserDefaults::pathForDomain(domain), domainFile(sandbox));
        qunsetenv("XDG_CONFIG_HOME");
    }

    void legacyFileIsMovedOnceAndRead()
    {
        Sandbox sandbox;
        const QString legacy = UserDefaults::legacyPathForDomain(domain);
        QVERIFY(writeLegacy(sandbox, QVariantMap{{QStringLiteral("isRunning"), true}}));
        const QByteArray saved = contents(legacy);
        // Another program of the suite (a separate process) finds it first and writes a key.
        auto* writer = startWriter(sandbox, QStringLiteral("openAtLogin"), 1);
        QVERIFY(writer->waitForFinished(20000));
        QCOMPARE(writer->exitCode(), 0);
        delete writer;
        QVERIFY(!QFile::exists(legacy));
        QVERIFY(!QFile::exists(legacy + QStringLiteral(".lock")));
        const QVariantMap stored = sandbox.readDefaults();
        QCOMPARE(stored.value(QStringLiteral("isRunning")).toBool(), true);
        QVERIFY(stored.contains(QStringLiteral("openAtLogin")));

        // A later program reads the moved file; an old file written again afterwards is not read.
        QVERIFY(sandbox.writeFile(QStringLiteral("Library/Preferences/com.orvando.Veltrane.plist"), saved));
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("isRunning"), false}}));
        auto& defaults = attached();
        QCOMPARE(defaults.boolForKey(QStringLiteral("isRunning")), false);
        QCOMPARE(contents(legacy), saved);
    }

    // Each of the five programs, started first after an update, moves the file and reads it there.
    void everyProgramMovesTheOldFileOnFirstUse_data()
    {
        QTest::addColumn<QString>("program");
        const QString bundle = BuiltSuite::bundle();
        QTest::newRow("main application") << BuiltSuite::executable(bundle);
        QTest::newRow("daemon") << BuiltSuite::executable(BuiltSuite::daemonBundle());
        QTest::newRow("worker") << BuiltSuite::executable(BuiltSuite::workerBundle());
        QTest::newRow("menu-bar agent")
            << BuiltSuite::executable(bundle + QStringLiteral("/Contents/Resources/VeltraneMenuBar.app"));
        QTest::newRow("login helper") << BuiltSuite::executable(
            bundle + QStringLiteral("/Contents/Library/LoginItems/VeltraneHelper.app"));
    }

    void everyProgramMovesTheOldFileOnFirstUse()
    {
        QFETCH(QString, program);
        Sandbox sandbox;
        const QString legacy = UserDefaults::legacyPathForDomain(domain);
        // Nothing on, so that no program starts another.
        QVERIFY(writeLegacy(
            sandbox, QVariantMap{{QStringLiteral("removeAll"), true}, {QStringLiteral("isRunning"), false}}));
        QProcess process;
        process.setProcessEnvironment(sandbox.environment());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(legacy); }, 20000));
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("removeAll")).toBool(), true);
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
        QVERIFY(!QFile::exists(legacy));
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("removeAll")).toBool(), true);
    }

    void aMoveKilledHalfwayIsFinishedWithoutLoss_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("both names on one file") << true;
        QTest::newRow("a complete copy beside the old file") << false;
    }

    void aMoveKilledHalfwayIsFinishedWithoutLoss()
    {
        QFETCH(bool, linked);
        Sandbox sandbox;
        const QString legacy = UserDefaults::legacyPathForDomain(domain);
        QVERIFY(writeLegacy(sandbox, QVariantMap{{QStringLiteral("removeAll"), true}}));
        QVERIFY(QDir().mkpath(QFileInfo(domainFile(sandbox)).absolutePath()));
        if (linked)
            QCOMPARE(::link(QFile::encodeName(legacy).constData(),
                            QFile::encodeName(domainFile(sandbox)).constData()),
                     0);
        else
            QVERIFY(QFile::copy(legacy, domainFile(sandbox)));

        auto& defaults = attached();
        QCOMPARE(defaults.boolForKey(QStringLiteral("removeAll")), true);
        QVERIFY(!QFile::exists(legacy));
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("removeAll")).toBool(), true);
    }

    void aDifferentOldFileBesideTheNewOneIsLeftAlone()
    {
        Sandbox sandbox;
        const QString legacy = UserDefaults::legacyPathForDomain(domain);
        QVERIFY(writeLegacy(sandbox, QVariantMap{{QStringLiteral("removeAll"), true}}));
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("removeAll"), false}}));
        const QByteArray old = contents(legacy);
        auto& defaults = attached();
        QCOMPARE(defaults.boolForKey(QStringLiteral("removeAll")), false);
        QCOMPARE(contents(legacy), old);
    }

    void anOldNameThatIsALinkIsNeitherFollowedNorMoved()
    {
        Sandbox sandbox;
        const QString legacy = UserDefaults::legacyPathForDomain(domain);
        QVERIFY(sandbox.writeFile(QStringLiteral("target.plist"),
                                  PropertyList::toXml({{QStringLiteral("removeAll"), true}})));
        QVERIFY(QDir().mkpath(QFileInfo(legacy).absolutePath()));
        QVERIFY(QFile::link(sandbox.homePath(QStringLiteral("target.plist")), legacy));
        QCOMPARE(attached().boolForKey(QStringLiteral("removeAll")), false);
        QVERIFY(QFileInfo(legacy).isSymLink());
        QVERIFY(!QFile::exists(domainFile(sandbox)));
    }

    void writesTypedValuesAndSeesOtherProcessesAtOnce()
    {
        Sandbox sandbox;
        auto& defaults = attached();
        QSignalSpy changes(&defaults, &UserDefaults::valueChanged);
        defaults.setBool(true, QStringLiteral("removeAll"));
        defaults.setObject(QStringList{QStringLiteral("com.apple.Safari")},
                           QStringLiteral("enabledBrowsersArray"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.first().at(0).toString(), QStringLiteral("removeAll"));
        QCOMPARE(changes.first().at(1).toBool(), true);
        QCOMPARE(changes.first().at(2).toBool(), false);
        QVERIFY(defaults.synchronize());

        const QVariantMap stored = sandbox.readDefaults();
        QCOMPARE(stored.value(QStringLiteral("removeAll")).typeId(), QMetaType::Bool);
        QCOMPARE(stored.value(QStringLiteral("enabledBrowsersArray")).toStringList(),
                 QStringList{QStringLiteral("com.apple.Safari")});

        // Another process's write is read without any flush on this side.
        auto* writer = startWriter(sandbox, QStringLiteral("displayNotifications"), 2);
        QVERIFY(writer->waitForFinished(20000));
        QCOMPARE(writer->exitCode(), 0);
        delete writer;
        QCOMPARE(defaults.objectForKey(QStringLiteral("displayNotifications")).toInt(), 1);
        QCOMPARE(defaults.boolForKey(QStringLiteral("removeAll")), true);
    }

    void registeredDefaultsStayInTheProcess()
    {
        Sandbox sandbox;
        auto& defaults = attached();
        defaults.registerDefaults({{QStringLiteral("registeredOnlyForTest"), true}});
        QCOMPARE(defaults.boolForKey(QStringLiteral("registeredOnlyForTest")), true);
        defaults.setBool(true, QStringLiteral("showInMenuBar"));
        QVERIFY(defaults.synchronize());
        QVERIFY(!sandbox.readDefaults().contains(QStringLiteral("registeredOnlyForTest")));
        QVERIFY(sandbox.readDefaults().contains(QStringLiteral("showInMenuBar")));
    }

    void corruptFileIsReadAsEmptyAndMovedAsideBeforeAWrite()
    {
        Sandbox sandbox;
        const QByteArray garbage("<plist><dict><key>isRunning</key><true/>");
        QVERIFY(sandbox.writeFile(QStringLiteral(".config/veltrane/com.orvando.Veltrane.plist"), garbage));
        auto& defaults = attached();
        QCOMPARE(defaults.boolForKey(QStringLiteral("isRunning")), false);
        QVERIFY(defaults.synchronize()); // nothing pending: no write
        QCOMPARE(contents(domainFile(sandbox)), garbage);

        defaults.setBool(true, QStringLiteral("secureDeleteData"));
        QVERIFY(defaults.synchronize());
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("secureDeleteData")).toBool(), true);
        const QStringList aside =
            QDir(domainFolder(sandbox)).entryList({QStringLiteral("com.orvando.Veltrane.plist.corrupt-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(contents(domainFolder(sandbox) + QLatin1Char('/') + aside.first()), garbage);
    }

    void unreadableFileIsNeitherReplacedNorMovedAside_data()
    {
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("no permission") << false;
        QTest::newRow("a folder in its place") << true;
    }

    void unreadableFileIsNeitherReplacedNorMovedAside()
    {
        QFETCH(bool, asFolder);
        if (!asFolder && geteuid() == 0)
            QSKIP("permissions do not stop root");
        Sandbox sandbox;
        const QString relative = QStringLiteral(".config/veltrane/com.orvando.Veltrane.plist");
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("isRunning"), true}}));
        const QByteArray saved = contents(domainFile(sandbox));
        if (asFolder) {
            QVERIFY(QFile::remove(domainFile(sandbox)));
            QVERIFY(QDir().mkpath(domainFile(sandbox)));
        } else {
            QVERIFY(QFile::setPermissions(domainFile(sandbox), {}));
        }

        auto& defaults = attached();
        QCOMPARE(defaults.boolForKey(QStringLiteral("isRunning")), false);
        defaults.setBool(true, QStringLiteral("secureDeleteData"));
        QVERIFY(!defaults.synchronize());
        QVERIFY(QDir(domainFolder(sandbox))
                    .entryList({QStringLiteral("com.orvando.Veltrane.plist.corrupt-*")})
                    .isEmpty());

        // Readable again: the stored value is seen and the held-back change lands beside it.
        if (asFolder) {
            QVERIFY(QDir().rmdir(domainFile(sandbox)));
            QVERIFY(sandbox.writeFile(relative, saved));
        } else {
            QVERIFY(QFile::setPermissions(domainFile(sandbox), QFile::ReadOwner | QFile::WriteOwner));
            QCOMPARE(contents(domainFile(sandbox)), saved);
        }
        QCOMPARE(defaults.boolForKey(QStringLiteral("isRunning")), true);
        QVERIFY(defaults.synchronize());
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("isRunning")).toBool(), true);
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("secureDeleteData")).toBool(), true);
    }

    void pendingWriteKeepsAnotherProcessesKey()
    {
        Sandbox sandbox;
        auto& defaults = attached();
        defaults.setBool(true, QStringLiteral("isRunning"));
        auto* writer = startWriter(sandbox, QStringLiteral("openAtLogin"), 1);
        QVERIFY(writer->waitForFinished(20000));
        delete writer;
        QVERIFY(defaults.synchronize());
        const QVariantMap stored = sandbox.readDefaults();
        QCOMPARE(stored.value(QStringLiteral("isRunning")).toBool(), true);
        QVERIFY(stored.contains(QStringLiteral("openAtLogin")));

        // The daemon's direct write goes the same way.
        Preferences::setValue(QStringLiteral("enabledBrowsersArray"),
                              QStringList{QStringLiteral("org.mozilla.firefox")}, domain);
        QVERIFY(Preferences::synchronize(domain));
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("enabledBrowsersArray")).toStringList(),
                 QStringList{QStringLiteral("org.mozilla.firefox")});
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("isRunning")).toBool(), true);
    }

    void concurrentWritersLoseNoKey()
    {
        Sandbox sandbox;
        constexpr int count = 150;
        std::unique_ptr<QProcess> first(startWriter(sandbox, QStringLiteral("keyA"), count));
        std::unique_ptr<QProcess> second(startWriter(sandbox, QStringLiteral("keyB"), count));
        int reads = 0;
        while (first->state() != QProcess::NotRunning || second->state() != QProcess::NotRunning) {
            // Readers never see a partial file.
            const QByteArray bytes = contents(domainFile(sandbox));
            if (!bytes.isEmpty()) {
                QVERIFY2(!sandbox.readDefaults().isEmpty(), bytes.constData());
                ++reads;
            }
            first->waitForFinished(5);
            second->waitForFinished(5);
        }
        QCOMPARE(first->exitCode(), 0);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(reads > 0);
        const QVariantMap stored = sandbox.readDefaults();
        QCOMPARE(stored.value(QStringLiteral("keyA")).toInt(), count - 1);
        QCOMPARE(stored.value(QStringLiteral("keyB")).toInt(), count - 1);
        const QStringList leftovers =
            QDir(domainFolder(sandbox)).entryList({QStringLiteral("*.plist.*")}, QDir::Files);
        QCOMPARE(leftovers, QStringList{QStringLiteral("com.orvando.Veltrane.plist.lock")});
    }
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "UserDefaultsTest.moc"
