/*
 * Runs the bundled veltrane command as a separate process inside a Sandbox home and checks its
 * exit codes, its output and what it leaves on disk. Every run goes through veltrane(), which
 * builds the environment from the sandbox, can force a locale, and gathers exit code and both
 * output streams into a CommandRun. prepareFirefox() unpacks a recorded profile and adds a saved
 * login, and originFolders() lists the per-site storage folders that a clean-up prunes.
 * TreeSnapshot copies of the home, taken before and after a run, show whether the run wrote
 * anything.
 */
#include "command/CommandLauncher.h"
#include "Sandbox.h"
#include "TreeSnapshot.h"
#include "tests/worker/SiteDataSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The profile folder relative to the sandbox home. prepareFirefox() unpacks into it and
// originFolders() reads the storage below it, so both rely on this one path.
const QString firefoxProfile =
    QStringLiteral("Library/Application Support/Firefox/Profiles/abcd.default-esr");

struct CommandRun
{
    // Stays -1 for a crashed or killed process, because veltrane() reports -1 for any exit that is
    // not normal. That way a crash never passes as success or as the refusal status 2.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The command as the build puts it in the bundle, in the language of `locale` when one is given.
CommandRun veltrane(const Sandbox& sandbox, const QStringList& arguments, const QString& locale = {})
{
    QProcess process;
    QProcessEnvironment environment = sandbox.environment();
    // Only when a locale is asked for: LC_ALL, LC_MESSAGES and LANGUAGE can override LANG when the
    // message language is chosen, so they are dropped and LANG decides. Without a locale the
    // sandbox's own settings stand.
    if (!locale.isEmpty()) {
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.insert(QStringLiteral("LANG"), locale);
    }
    // A single runtime folder, created on the first call and shared by every run in this test
    // process. XDG_RUNTIME_DIR is pointed at it for each run.
    static QTemporaryDir runtime;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(environment);
    process.start(BuiltSuite::bundle() + QStringLiteral("/Contents/Resources/veltrane"), arguments);
    // Waits at most 120000 ms, which is two minutes. A run still going then is killed, so its exit
    // status is not normal and its code becomes -1 below.
    if (!process.waitForFinished(120000))
        process.kill();
    // exitCode() only means something after a normal exit, hence the -1 otherwise. Both streams
    // are read after the process has finished, so they hold all it wrote.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Firefox's profile as the real browser wrote it, with a saved login for 127.0.0.1.
bool prepareFirefox(const Sandbox& sandbox)
{
    return SiteDataSupport::unpack(QStringLiteral("firefox.tar.gz"), sandbox.homePath(firefoxProfile)) &&
           sandbox.writeFile(
               firefoxProfile + QStringLiteral("/logins.json"),
               R"({"nextId":2,"logins":[{"id":1,"hostname":"http://127.0.0.1:8601",)"
               R"("httpRealm":null,"encryptedUsername":"","encryptedPassword":"","guid":"{1}"}],)"
               R"("version":3})");
}

// The http origin folders under the profile's storage/default, matched by their http+++ prefix.
// The clean-up test expects 4 of them before and only the saved-login origin after.
QStringList originFolders(const Sandbox& sandbox)
{
    return QDir(sandbox.homePath(firefoxProfile + QStringLiteral("/storage/default")))
        .entryList({QStringLiteral("http+++*")}, QDir::Dirs);
}

} // namespace

class CommandLauncherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --help must exit 0 and print exactly CommandLauncher::usage(), so the bundled binary and the
    // linked code agree on the text. The loop pins the syntax of three subcommands, and --version
    // must print the name, VELTRANE_VERSION and one newline.
    void helpListsEverySubcommand()
    {
        Sandbox sandbox;
        const CommandRun help = veltrane(sandbox, {QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QCOMPARE(help.out, CommandLauncher::usage().toUtf8());
        for (const char* line : {"veltrane preview [--json] [BROWSER]\n", "veltrane clean [--json] BROWSER\n",
                                 "veltrane status\n"})
            QVERIFY2(help.out.contains(line), line);
        QCOMPARE(veltrane(sandbox, {QStringLiteral("--version")}).out,
                 QByteArray("veltrane " VELTRANE_VERSION "\n"));
    }

    // Each row pairs arguments with a fragment of the expected error. "firefox" in lower case
    // fails because browser names are matched exactly.
    void refusesWithStatusTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no subcommand") << QStringList() << QByteArray("a subcommand is needed");
        QTest::newRow("unknown subcommand")
            << QStringList{QStringLiteral("purge")} << QByteArray("unknown subcommand \"purge\"");
        QTest::newRow("clean without a browser")
            << QStringList{QStringLiteral("clean")} << QByteArray("clean takes one browser name");
        QTest::newRow("unknown browser") << QStringList{QStringLiteral("preview"), QStringLiteral("firefox")}
                                         << QByteArray("unknown browser \"firefox\"");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("clean"), QStringLiteral("--fast"), QStringLiteral("Firefox")}
            << QByteArray("unknown option \"--fast\"");
        QTest::newRow("status with arguments") << QStringList{QStringLiteral("status"), QStringLiteral("x")}
                                               << QByteArray("status takes no arguments");
    }

    // Each refusal must exit with status 2 and name the problem on standard error. The home, with
    // a real profile in place, must snapshot the same afterwards, so a refused command touches
    // nothing.
    void refusesWithStatusTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        Sandbox sandbox;
        QVERIFY(prepareFirefox(sandbox));
        const auto before = TreeSnapshot::of(sandbox.home());
        const CommandRun run = veltrane(sandbox, arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), run.err.constData());
        QCOMPARE(TreeSnapshot::of(sandbox.home()), before);
    }

    // The command and the worker it runs speak the user's language; options and names stay as typed.
    void theTextsSpeakTheUsersLanguage()
    {
        Sandbox sandbox;
        // German help must open with the translated heading, while the command syntax on the next
        // line stays as typed.
        const CommandRun help = veltrane(sandbox, {QStringLiteral("--help")}, QStringLiteral("de_DE.UTF-8"));
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.startsWith("Aufruf:\n  veltrane preview [--json] [BROWSER]\n"),
                 help.out.constData());
        QVERIFY2(help.out.contains("clean: jetzt eine Bereinigung"), help.out.constData());
        const CommandRun unknown =
            veltrane(sandbox, {QStringLiteral("purge")}, QStringLiteral("de_DE.UTF-8"));
        QCOMPARE(unknown.exitCode, 2);
        // The whole error text is compared, including the German quotation marks and the hint line
        // that points to --help.
        QCOMPARE(QString::fromUtf8(unknown.err),
                 QStringLiteral("veltrane: unbekannter Unterbefehl „purge“\nSiehe „veltrane --help“.\n"));
        // The name is judged by the worker, in the same language.
        const CommandRun browser = veltrane(sandbox, {QStringLiteral("preview"), QStringLiteral("firefox")},
                                            QStringLiteral("fr_FR.UTF-8"));
        // The hint names VeltraneWorker, which shows that this French refusal came from the
        // worker, not from the launcher.
        QCOMPARE(browser.exitCode, 2);
        QVERIFY2(QString::fromUtf8(browser.err).contains(QStringLiteral("navigateur inconnu « firefox »")),
                 browser.err.constData());
        QVERIFY2(
            QString::fromUtf8(browser.err).contains(QStringLiteral("Essayez « VeltraneWorker --help ».")),
            browser.err.constData());
        const CommandRun status =
            veltrane(sandbox, {QStringLiteral("status")}, QStringLiteral("es_ES.UTF-8"));
        // Only the opening of the Spanish status text is fixed: cleaning is off in a fresh
        // sandbox, and the service line's value is left unchecked.
        QCOMPARE(status.exitCode, 0);
        QVERIFY2(
            QString::fromUtf8(status.out).startsWith(QStringLiteral("Limpieza: desactivada\nServicio: ")),
            status.out.constData());
        // A preview's text; what is recorded (the reasons a site is kept) stays as recorded.
        QVERIFY(prepareFirefox(sandbox));
        const CommandRun preview = veltrane(sandbox, {QStringLiteral("preview"), QStringLiteral("Firefox")},
                                            QStringLiteral("de_DE.UTF-8"));
        QCOMPARE(preview.exitCode, 0);
        const QString text = QString::fromUtf8(preview.out);
        QVERIFY2(text.startsWith(QStringLiteral("Firefox: ")) &&
                     text.contains(QStringLiteral(" würden entfernt; ")),
                 preview.out.constData());
        // The kept reason stays in English, as recorded, inside the German "behalten:" line.
        QVERIFY2(text.contains(QStringLiteral("\nbehalten: 127.0.0.1 (saved password (Firefox))\n")),
                 preview.out.constData());
    }

    // The state of the suite and the browsers, then a preview of every installed browser, then a
    // clean-up of one: the preview changes nothing, and lists what the clean-up removes.
    void statusPreviewAndClean()
    {
        Sandbox sandbox;
        QVERIFY(prepareFirefox(sandbox));
        // isRunning set to true in the defaults is what status reports as "Cleaning: on". The
        // unpacked profile makes Firefox the one installed browser.
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("isRunning"), true}}));
        const CommandRun status = veltrane(sandbox, {QStringLiteral("status")});
        QCOMPARE(status.exitCode, 0);
        QCOMPARE(status.out, QByteArray("Cleaning: on\nDaemon: not running\nInstalled browsers: Firefox\n"));

        const auto before = TreeSnapshot::of(sandbox.home());
        // preview without a browser covers every installed browser, here only Firefox, so exactly
        // one JSON line comes out. The unchanged snapshot shows that a dry run writes nothing.
        const CommandRun preview = veltrane(sandbox, {QStringLiteral("preview"), QStringLiteral("--json")});
        QCOMPARE(preview.exitCode, 0);
        QCOMPARE(TreeSnapshot::of(sandbox.home()), before);
        QCOMPARE(preview.out.count('\n'), 1); // one record per installed browser
        const QJsonObject previewed = QJsonDocument::fromJson(preview.out).object();
        QCOMPARE(previewed.value(QStringLiteral("browser")).toString(), QStringLiteral("Firefox"));
        QCOMPARE(previewed.value(QStringLiteral("dryRun")).toBool(), true);
        // Kept so the real clean-up below can be required to report the same database count the
        // preview found.
        const qint64 databases = previewed.value(QStringLiteral("counts"))
                                     .toObject()
                                     .value(QStringLiteral("databases"))
                                     .toInteger();
        QVERIFY(databases > 0);
        QCOMPARE(originFolders(sandbox).size(), 4);

        const CommandRun text = veltrane(sandbox, {QStringLiteral("preview"), QStringLiteral("Firefox")});
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.contains("would be removed"), text.out.constData());
        QVERIFY2(text.out.contains("kept: 127.0.0.1 (saved password (Firefox))"), text.out.constData());

        // The real pass must open with the same database count the dry run gave, then leave only
        // the origin that has the saved login.
        const CommandRun clean = veltrane(sandbox, {QStringLiteral("clean"), QStringLiteral("Firefox")});
        QCOMPARE(clean.exitCode, 0);
        QVERIFY2(
            clean.out.startsWith(
                QStringLiteral("Firefox: 0 cookies (0 tracking), %1 databases,").arg(databases).toUtf8()),
            clean.out.constData());
        QCOMPARE(originFolders(sandbox), QStringList{QStringLiteral("http+++127.0.0.1+8601")});

        // The pass, not the previews, is in the history.
        const CommandRun history = veltrane(sandbox, {QStringLiteral("history"), QStringLiteral("--json")});
        // history --json holds one record, the real pass with dryRun false, so previews are not
        // recorded. history followed by a browser name is refused with status 2.
        QCOMPARE(history.exitCode, 0);
        const QJsonArray records = QJsonDocument::fromJson(history.out).array();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().toObject().value(QStringLiteral("browser")).toString(),
                 QStringLiteral("Firefox"));
        QCOMPARE(records.first().toObject().value(QStringLiteral("dryRun")).toBool(), false);
        QCOMPARE(veltrane(sandbox, {QStringLiteral("history"), QStringLiteral("Firefox")}).exitCode, 2);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(CommandLauncherTest)
#include "CommandLauncherTest.moc"
