/*
 * Gives each test case its own HOME, VELTRANE_ROOT and XDG_STATE_HOME inside a temporary folder,
 * and restores the earlier values when the sandbox ends. The folder is kept when the case failed.
 * environment() hands the same settings to child programs. runProgram starts a program with them
 * and turns a local event loop until the program ends, fails to start or times out. The file and
 * defaults helpers write under the redirected locations, so they belong inside a sandbox's
 * lifetime.
 */
#include "Sandbox.h"

#include "common/Names.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace {

// XDG_STATE_HOME of a sandbox: a folder beside its own, so that the programs' history stays out of
// the trees tests compare.
QString stateFolder(const QTemporaryDir& dir)
{
    return dir.path() + QStringLiteral("-state");
}

// The XDG_STATE_HOME each living sandbox replaced.
QHash<const Sandbox*, QByteArray>& replacedStateHomes()
{
    // Kept outside the class and keyed by sandbox address, so each sandbox restores exactly the
    // value it replaced. The destructor takes its entry out.
    static QHash<const Sandbox*, QByteArray> values;
    return values;
}

} // namespace

Sandbox::Sandbox() : m_dir(QDir::tempPath() + QStringLiteral("/veltrane-test-XXXXXX"))
{
    m_home = m_dir.path() + QStringLiteral("/home");
    m_root = m_dir.path() + QStringLiteral("/root");
    QDir().mkpath(m_home);
    QDir().mkpath(m_root);
    m_oldHome = qgetenv("HOME");
    // qgetenv gives a null array for an unset variable, which the destructor uses to unset the
    // variable again rather than set it empty.
    m_oldRoot = qgetenv("VELTRANE_ROOT");
    qputenv("HOME", m_home.toLocal8Bit());
    qputenv("VELTRANE_ROOT", m_root.toLocal8Bit());
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    QDir().mkpath(stateFolder(m_dir));
    replacedStateHomes().insert(this, qgetenv("XDG_STATE_HOME"));
    qputenv("XDG_STATE_HOME", stateFolder(m_dir).toLocal8Bit());
}

Sandbox::~Sandbox()
{
    if (QTest::currentTestFailed()) {
        m_dir.setAutoRemove(false);
        qWarning("sandbox kept at %s", qPrintable(m_dir.path()));
    }
    qputenv("HOME", m_oldHome);
    if (m_oldRoot.isNull())
        qunsetenv("VELTRANE_ROOT");
    else
        qputenv("VELTRANE_ROOT", m_oldRoot);
    if (m_oldConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    const QByteArray oldStateHome = replacedStateHomes().take(this);
    if (oldStateHome.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", oldStateHome);
    // The state folder sits beside the temporary folder, so QTemporaryDir never removes it. It is
    // removed by hand, but only when the sandbox folder itself is being removed.
    if (m_dir.autoRemove())
        QDir(stateFolder(m_dir)).removeRecursively();
}

QString Sandbox::homePath(const QString& relative) const
{
    return m_home + QLatin1Char('/') + relative;
}

QString Sandbox::rootPath(const QString& relative) const
{
    return m_root + QLatin1Char('/') + relative;
}

QProcessEnvironment Sandbox::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("VELTRANE_ROOT"), m_root);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), stateFolder(m_dir));
    return environment;
}

namespace {

bool writeWithFolders(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

} // namespace

bool Sandbox::writeFile(const QString& relative, const QByteArray& contents) const
{
    return writeWithFolders(homePath(relative), contents);
}

QString Sandbox::defaultsFile()
{
    return UserDefaults::pathForDomain(QString(Names::suiteName));
}

bool Sandbox::writeDefaults(const QVariantMap& values) const
{
    return writeWithFolders(defaultsFile(), PropertyList::toXml(values));
}

QVariantMap Sandbox::readDefaults() const
{
    return PropertyList::readFile(defaultsFile()).value.toMap();
}

namespace BuiltSuite {

QString bundle()
{
    return qEnvironmentVariable("VELTRANE_BUNDLE");
}

QString workerBundle()
{
    return bundle() + QStringLiteral("/Contents/Resources/VeltraneWorker.app");
}

QString daemonBundle()
{
    return bundle() + QStringLiteral("/Contents/Resources/VeltraneDaemon.app");
}

QString sourceDir()
{
    return qEnvironmentVariable("VELTRANE_SOURCE_DIR");
}

QString executable(const QString& bundlePath)
{
    // completeBaseName drops only the last suffix: "/x/Foo.app" gives "Foo", so the result is
    // "/x/Foo.app/Contents/MacOS/Foo".
    const QString name = QFileInfo(bundlePath).completeBaseName();
    return bundlePath + QStringLiteral("/Contents/MacOS/") + name;
}

Run runProgram(const QString& program, const QStringList& arguments, const Sandbox& sandbox, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(sandbox.environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // Any of three events ends the loop: the process finishing, a process error such as a failed
    // start, or the time-out.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    // A quit() that arrives before exec() is lost. If start already failed, running the loop would
    // therefore wait for the full time-out.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    Run run;
    // Read before the kill below, so a process still running at the time-out counts as unfinished.
    // A crash also counts as unfinished.
    run.finished = process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    run.output = process.readAll();
    return run;
}

} // namespace BuiltSuite
