// The real browsers of this machine, headless on loopback pages: a browser sets cookies and quits,
// the worker cleans, the browser starts again and must send only the favourite site's non-tracking
// cookie. Skipped where the browsers are not installed.
#include "Sandbox.h"
#include "TestKeyring.h"
#include "worker/MozLz4.h"
#include "worker/Sqlite.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString chromiumProgram = QStringLiteral("/usr/bin/chromium");
const QString firefoxProgram = QStringLiteral("/usr/bin/firefox-esr");
// The race tests' size: rounds of six starts (Chromium, which never waits for a profile, needs
// none of Firefox's waiting and runs fewer), and the cookies of other sites in the jar.
constexpr int raceRounds = 2;
constexpr int chromiumRaceRounds = 1;
constexpr int jarCookies = 20000;

// A web server on 127.0.0.1 that sets a plain and a tracking cookie, a localStorage item and an
// IndexedDB value on "/set", and on "/check" writes down the cookies each host sends and the storage
// its page sees. A page counts as served once its script has reported.
class CookieServer : public QObject
{
public:
    CookieServer()
    {
        (void)m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QString url(const QString& host, const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(port()).arg(path);
    }
    // host -> the Cookie header of its last "/check" (empty text when none was sent).
    [[nodiscard]] const QHash<QString, QString>& checked() const { return m_checked; }
    // host -> what its last "/check" page saw: "<localStorage item>|<IndexedDB value>", each empty
    // when missing.
    [[nodiscard]] const QHash<QString, QString>& stored() const { return m_stored; }
    [[nodiscard]] int pagesServed() const { return m_pages; }
    void forgetChecks()
    {
        m_checked.clear();
        m_stored.clear();
    }

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = request.split('\n');
        const QUrl target(QString::fromLatin1(lines.first().split(' ').value(1)));
        QString host;
        QString cookie;
        for (const QByteArray& line : lines) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("host:"))
                host = QString::fromLatin1(trimmed.mid(5).trimmed()).section(QLatin1Char(':'), 0, 0);
            else if (trimmed.toLower().startsWith("cookie:"))
                cookie = QString::fromLatin1(trimmed.mid(7).trimmed());
        }
        m_requests.remove(socket);
        QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n";
        QByteArray page = "<html><body>ok</body></html>";
        const QString path = target.path();
        if (path == QLatin1String("/set")) {
            response += "Set-Cookie: session=1; Max-Age=86400; Path=/\r\n"
                        "Set-Cookie: UIDtrack=2; Max-Age=86400; Path=/\r\n";
            page = storagePage("localStorage.setItem('kept', 'local-kept');"
                               "const store = db.transaction('s', 'readwrite').objectStore('s');"
                               "await done(store.put('idb-kept', 'k'));"
                               "report('/stored');");
        } else if (path == QLatin1String("/check")) {
            QStringList sent = cookie.split(QLatin1String("; "), Qt::SkipEmptyParts);
            sent.sort();
            m_checked.insert(host, sent.join(QLatin1Char(' ')));
            page =
                storagePage("const value = await done(db.transaction('s').objectStore('s').get('k'));"
                            "report('/seen?local=' + encodeURIComponent(localStorage.getItem('kept') || '') +"
                            "       '&idb=' + encodeURIComponent(value || ''));");
        } else if (path == QLatin1String("/stored") || path == QLatin1String("/seen")) {
            const QUrlQuery query(target);
            if (path == QLatin1String("/seen"))
                m_stored.insert(host, query.queryItemValue(QStringLiteral("local"), QUrl::FullyDecoded) +
                                          QLatin1Char('|') +
                                          query.queryItemValue(QStringLiteral("idb"), QUrl::FullyDecoded));
            ++m_pages;
        } else {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        socket->write(response + "Content-Length: " + QByteArray::number(page.size()) +
                      "\r\nConnection: close\r\n\r\n" + page);
        socket->disconnectFromHost();
    }

    // A page that runs `body` with the open IndexedDB database "kept" (object store "s") as `db`;
    // whatever fails, it reports to "/seen" at the end.
    static QByteArray storagePage(const QByteArray& body)
    {
        return "<html><body>ok<script>"
               "const done = (request) => new Promise((resolve, reject) => {"
               "  request.onsuccess = () => resolve(request.result);"
               "  request.onerror = () => reject(request.error); });"
               "let reported = false;"
               "const report = (path) => { reported = true; return fetch(path); };"
               "(async () => {"
               "  const opening = indexedDB.open('kept', 1);"
               "  opening.onupgradeneeded = () => opening.result.createObjectStore('s');"
               "  const db = await done(opening);" +
               body +
               "})().catch(() => {}).finally(() => { if (!reported) report('/seen'); });"
               "</script></body></html>";
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QHash<QString, QString> m_checked;
    QHash<QString, QString> m_stored;
    int m_pages = 0;
};

bool waitForPages(const CookieServer& server, int pages, QProcess& browser)
{
    QElapsedTimer clock;
    clock.start();
    while (server.pagesServed() < pages && clock.elapsed() < 60000 && browser.state() != QProcess::NotRunning)
        QTest::qWait(50);
    return server.pagesServed() >= pages;
}

// Chromium, headless, on one page; it quits through its own shutdown (DevTools "Browser.close"
// over the pipe on descriptors 3 and 4): a signal would lose the cookies it has not yet written.
bool runChromium(const Sandbox& sandbox, CookieServer& server, const QString& url)
{
    int commands[2];
    int replies[2];
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0)
        return false;
    QProcess browser;
    browser.setProcessEnvironment(sandbox.environment());
    browser.setChildProcessModifier([commands, replies] {
        dup2(commands[0], 3);
        dup2(replies[1], 4);
    });
    const int pages = server.pagesServed() + 1;
    browser.start(
        chromiumProgram,
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
         QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
         QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
         QStringLiteral("--remote-debugging-pipe"),
         QStringLiteral("--user-data-dir=") + sandbox.homePath(QStringLiteral(".config/chromium")), url});
    close(commands[0]);
    close(replies[1]);
    const bool served = browser.waitForStarted() && waitForPages(server, pages, browser);
    QTest::qWait(500);
    const char request[] = "{\"id\":1,\"method\":\"Browser.close\"}";
    (void)write(commands[1], request, sizeof request); // with its terminating NUL
    const bool ended = browser.waitForFinished(60000);
    ::close(commands[1]);
    ::close(replies[0]);
    if (!ended) {
        browser.kill();
        browser.waitForFinished();
    }
    return served && ended;
}

// Whether data arrived within 30 s; the event loop turns meanwhile, so that this process's own web
// server answers the browser.
bool awaitData(QTcpSocket& socket)
{
    QElapsedTimer clock;
    clock.start();
    while (socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState &&
           clock.elapsed() < 30000)
        QTest::qWait(10);
    return socket.bytesAvailable() > 0;
}

// One Marionette message: "<length>:<json>", the length in bytes of the JSON text.
QJsonValue marionetteReply(QTcpSocket& socket)
{
    QByteArray buffer;
    while (!buffer.contains(':') && buffer.size() < 16 && awaitData(socket))
        buffer += socket.read(1);
    const qsizetype colon = buffer.indexOf(':');
    if (colon < 0)
        return {};
    const qsizetype length = buffer.left(colon).toLongLong();
    QByteArray body = buffer.mid(colon + 1);
    while (body.size() < length && awaitData(socket))
        body += socket.read(length - body.size());
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// A session on Firefox's remote-control port (Marionette, port written by Firefox into
// "MarionetteActivePort" of the profile).
class Marionette
{
public:
    // Waits up to 30 s for the port, then opens a session.
    bool connect(const QString& profile)
    {
        QElapsedTimer clock;
        clock.start();
        quint16 port = 0;
        while (port == 0 && clock.elapsed() < 30000) {
            QFile portFile(profile + QStringLiteral("/MarionetteActivePort"));
            if (portFile.open(QIODevice::ReadOnly))
                port = portFile.readAll().trimmed().toUShort();
            if (port == 0)
                QTest::qWait(100);
        }
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (port == 0 || !m_socket.waitForConnected(10000) || !marionetteReply(m_socket).isObject())
            return false;
        const auto session = command(QStringLiteral("WebDriver:NewSession"), {});
        m_processIdentifier = session.value_or(QJsonValue())
                                  .toObject()
                                  .value(QStringLiteral("capabilities"))
                                  .toObject()
                                  .value(QStringLiteral("moz:processID"))
                                  .toInteger();
        return session.has_value();
    }

    // The process of the Firefox connected to.
    [[nodiscard]] qint64 processIdentifier() const { return m_processIdentifier; }

    // The command's result; nullopt when it failed.
    std::optional<QJsonValue> command(const QString& name, const QJsonObject& parameters)
    {
        const int id = ++m_lastId;
        const QByteArray body =
            QJsonDocument(QJsonArray{0, id, name, parameters}).toJson(QJsonDocument::Compact);
        m_socket.write(QByteArray::number(body.size()) + ':' + body);
        const QJsonArray reply = marionetteReply(m_socket).toArray();
        if (reply.size() != 4 || reply.at(1).toInt() != id || !reply.at(2).isNull())
            return std::nullopt;
        return reply.at(3);
    }

    // A script run in the current tab; its value, nullopt when it failed.
    std::optional<QJsonValue> script(const QString& source, const QJsonArray& arguments = {})
    {
        const auto result =
            command(QStringLiteral("WebDriver:ExecuteScript"),
                    {{QStringLiteral("script"), source}, {QStringLiteral("args"), arguments}});
        if (!result)
            return std::nullopt;
        return result->toObject().value(QStringLiteral("value"));
    }

private:
    QTcpSocket m_socket;
    int m_lastId = 0;
    qint64 m_processIdentifier = 0;
};

// Firefox, headless, on its profile with the remote control on; killed if still running at the end.
// It quits through its own shutdown, asked over the remote control: a signal would lose the cookies it
// has not yet written, and a page closing its own window leaves Firefox running whenever another tab
// has opened beside it.
class RunningFirefox
{
public:
    RunningFirefox(const Sandbox& sandbox, const QString& profile, const QStringList& urls)
        : m_profile(profile)
    {
        m_process.setProcessEnvironment(sandbox.environment());
        // Not read by the test, which waits on the remote control: a full pipe would stop Firefox.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        QFile::remove(profile + QStringLiteral("/MarionetteActivePort"));
        m_process.start(firefoxProgram,
                        QStringList{QStringLiteral("--headless"), QStringLiteral("--marionette"),
                                    QStringLiteral("--profile"), profile} +
                            urls);
    }
    ~RunningFirefox()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    RunningFirefox(const RunningFirefox&) = delete;
    RunningFirefox& operator=(const RunningFirefox&) = delete;

    QProcess& process() { return m_process; }
    // The remote control, connected on first use; nullptr when it could not be.
    Marionette* remote()
    {
        if (!m_connected)
            m_connected = m_process.waitForStarted() && m_remote.connect(m_profile);
        return m_connected ? &m_remote : nullptr;
    }
    // Asks Firefox to quit ("eAttemptQuit") or restart ("eRestart") and, for a quit, waits for its end.
    bool quit(const QString& flag = QStringLiteral("eAttemptQuit"))
    {
        Marionette* control = remote();
        const bool asked = control && control->command(QStringLiteral("Marionette:Quit"),
                                                       {{QStringLiteral("flags"), QJsonArray{flag}}});
        return asked && (flag != QLatin1String("eAttemptQuit") || m_process.waitForFinished(60000));
    }

private:
    QString m_profile;
    QProcess m_process;
    Marionette m_remote;
    bool m_connected = false;
};

// Firefox, headless, on one page of its profile, quit once the page has been served.
bool runFirefox(const Sandbox& sandbox, CookieServer& server, const QString& profile, const QString& url)
{
    const int pages = server.pagesServed() + 1;
    RunningFirefox firefox(sandbox, profile, {url});
    const bool served = firefox.process().waitForStarted() && waitForPages(server, pages, firefox.process());
    QTest::qWait(500);
    const bool ended = served && firefox.quit();
    if (!served || !ended)
        qWarning("Firefox on %s: page served %d, quit %d", qPrintable(url), served, ended);
    return served && ended;
}

// A new Firefox profile "e2e" with the remote-control port on a free port of Firefox's choosing
// and no first-run pages; empty when it could not be made.
QString makeFirefoxProfile(const Sandbox& sandbox)
{
    QProcess create;
    create.setProcessEnvironment(sandbox.environment());
    create.start(firefoxProgram,
                 {QStringLiteral("--headless"), QStringLiteral("-CreateProfile"), QStringLiteral("e2e")});
    if (!create.waitForFinished(60000))
        return QString();
    QDir root(sandbox.homePath(QStringLiteral(".config/mozilla/firefox")));
    if (!root.exists())
        root.setPath(sandbox.homePath(QStringLiteral(".mozilla/firefox")));
    const QStringList made = root.entryList({QStringLiteral("*.e2e")}, QDir::Dirs);
    if (made.size() != 1)
        return QString();
    const QString profile = root.filePath(made.first());
    QFile prefs(profile + QStringLiteral("/user.js"));
    if (!prefs.open(QIODevice::WriteOnly))
        return QString();
    prefs.write("user_pref(\"marionette.port\", 0);\n"
                "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                "user_pref(\"datareporting.policy.firstRunURL\", \"\");\n"
                "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
                "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n");
    return profile;
}

// Preferences added to a profile's "user.js".
bool addFirefoxPrefs(const QString& profile, const QByteArray& prefs)
{
    QFile file(profile + QStringLiteral("/user.js"));
    return file.open(QIODevice::Append) && file.write(prefs) == prefs.size();
}

// What each tab of a running Firefox sees once loaded: host -> "<document.cookie>|<sessionStorage
// "sid">"; empty when a tab did not load in time.
QHash<QString, QString> tabsSeen(Marionette& remote)
{
    QHash<QString, QString> seen;
    const auto handles = remote.command(QStringLiteral("WebDriver:GetWindowHandles"), {});
    if (!handles)
        return {};
    for (const QJsonValue handle : handles->toArray()) {
        if (!remote.command(QStringLiteral("WebDriver:SwitchToWindow"), {{QStringLiteral("handle"), handle}}))
            return {};
        QElapsedTimer clock;
        clock.start();
        QJsonValue tab;
        while (!tab.isArray() && clock.elapsed() < 30000) {
            tab =
                remote
                    .script(QStringLiteral(
                        "return document.readyState == 'complete' && location.protocol == 'http:' ? "
                        "[location.hostname, document.cookie, sessionStorage.getItem('sid') || ''] : null;"))
                    .value_or(QJsonValue());
            if (!tab.isArray())
                QTest::qWait(100);
        }
        if (!tab.isArray())
            return {};
        const QJsonArray values = tab.toArray();
        seen.insert(values.at(0).toString(),
                    values.at(1).toString() + QLatin1Char('|') + values.at(2).toString());
    }
    return seen;
}

// A new Firefox profile in which `site` has set its cookies; empty when that failed.
QString firefoxProfileWithCookies(const Sandbox& sandbox, CookieServer& server, const QString& site)
{
    const QString profile = makeFirefoxProfile(sandbox);
    if (server.port() == 0 || profile.isEmpty() ||
        !runFirefox(sandbox, server, profile, server.url(site, QStringLiteral("/set"))))
        return QString();
    return profile;
}

// A password saved from a web form of `site`, as Firefox stores it.
bool saveFirefoxLogin(const QString& profile, const QString& site)
{
    QFile logins(profile + QStringLiteral("/logins.json"));
    if (!logins.open(QIODevice::WriteOnly))
        return false;
    logins.write(
        "{\"nextId\":2,\"logins\":[{\"id\":1,\"hostname\":\"" + site.toUtf8() +
        "\",\"httpRealm\":null,\"formSubmitURL\":\"\",\"usernameField\":\"u\",\"passwordField\":\"p\","
        "\"encryptedUsername\":\"\",\"encryptedPassword\":\"\",\"guid\":\"{1}\",\"encType\":1,"
        "\"timeCreated\":1765200000000,\"timeLastUsed\":1765200000000,\"timePasswordChanged\":"
        "1765200000000,\"timesUsed\":1}],\"version\":3}");
    return true;
}

// Secure deletion on, and a Firefox profile in which `site` has set its cookies and storage and has
// a saved password; empty when that failed.
QString signedInFirefoxProfile(const Sandbox& sandbox, CookieServer& server, const QString& site)
{
    if (!sandbox.writeDefaults({{QStringLiteral("secureDeleteData"), true}}))
        return QString();
    const QString profile = firefoxProfileWithCookies(sandbox, server, site);
    return !profile.isEmpty() && saveFirefoxLogin(profile, server.url(site, QString())) ? profile : QString();
}

// Cookies of `count` sites that are no favourite, added while the browser is closed, as years of
// browsing leave them: copies of the jar's first cookie under other hosts and names, with creation
// times of their own.
bool fillJar(const QString& database, const QString& table, const QString& hostColumn,
             const QString& timeColumn, int count)
{
    Sqlite jar;
    if (!jar.open(database))
        return false;
    QStringList columns;
    QStringList values;
    for (const Sqlite::Row& column :
         jar.executeQuery(QStringLiteral("PRAGMA table_info(%1);").arg(table)).value_or(Sqlite::Rows())) {
        const QString name = column.value(QStringLiteral("name")).toString();
        if (column.value(QStringLiteral("pk")).toString() != QLatin1String("0"))
            continue; // a fresh row id
        columns.append(name);
        values.append(name == hostColumn              ? QStringLiteral("?1")
                      : name == QLatin1String("name") ? QStringLiteral("?2")
                      : name == timeColumn            ? QStringLiteral("?3")
                                                      : name);
    }
    Sqlite::Transaction transaction(jar);
    QList<QVariantList> rows;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    for (int index = 0; index < count; ++index)
        rows.append(
            {QStringLiteral(".site%1.example").arg(index), QStringLiteral("c%1").arg(index), now + index});
    return transaction.isActive() && !columns.isEmpty() &&
           jar.executeNonQuery(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) SELECT %3 FROM %1 LIMIT 1;")
                                   .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                               rows) &&
           transaction.commit();
}

// The first of `databases` that does not open or fails its integrity check; empty when none.
QString databaseDamage(const QStringList& databases)
{
    for (const QString& path : databases) {
        Sqlite database;
        if (!database.open(path))
            return path + QStringLiteral(" does not open");
        const auto rows = database.executeQuery(QStringLiteral("PRAGMA integrity_check;"));
        if (!rows || rows->size() != 1 || rows->first().first().toString() != QLatin1String("ok"))
            return path + QStringLiteral(" fails its integrity check");
    }
    return QString();
}

// What a start of Firefox during a pass may have done to its profile: a SQLite file that fails its
// integrity check, or the cookie store set aside (Firefox renames one it cannot open and starts an
// empty one). Empty when nothing.
QString firefoxDamage(const QString& profile)
{
    for (const char* aside : {"cookies.sqlite.bak", "cookies.sqlite.bak-rebuild"}) {
        if (QFileInfo::exists(profile + QLatin1Char('/') + QLatin1String(aside)))
            return QString::fromLatin1(aside) + QStringLiteral(" exists");
    }
    QStringList databases;
    QDirIterator files(profile, {QStringLiteral("*.sqlite"), QStringLiteral("*.db")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        databases.append(files.next());
    return databaseDamage(databases);
}

// Quit, then start again after 0 to 100 ms, `rounds` times over: each time the jar is filled by
// `fill` while the browser is closed, the built worker's pass for `browser` starts as a quit starts
// it, and `runAgain` runs the browser on the favourite's "/check" page. After each round `damage`
// must find nothing, the favourite's cookie must have been sent and its page must have seen its
// localStorage item and IndexedDB value. Returns the first failure,
// empty when none; prints how often the browser came back during the pass and the pass times.
QString race(const Sandbox& sandbox, CookieServer& server, const QString& browser, int rounds,
             const std::function<bool()>& fill, const std::function<bool()>& runAgain,
             const std::function<QString()>& damage)
{
    QList<qint64> passTimes;
    int raced = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const int delayMs : {0, 5, 10, 25, 50, 100}) {
            const QString name = QStringLiteral("%1, round %2, %3 ms: ").arg(browser).arg(round).arg(delayMs);
            if (!fill())
                return name + QStringLiteral("the jar could not be filled");
            server.forgetChecks();
            QProcess worker;
            worker.setProcessEnvironment(sandbox.environment());
            worker.setProcessChannelMode(QProcess::ForwardedChannels);
            QElapsedTimer pass;
            qint64 passTime = -1;
            QObject::connect(&worker, &QProcess::finished, [&] { passTime = pass.elapsed(); });
            pass.start();
            worker.start(BuiltSuite::executable(BuiltSuite::workerBundle()), {browser});
            if (!worker.waitForStarted())
                return name + QStringLiteral("the worker did not start");
            QThread::msleep(static_cast<unsigned long>(delayMs));
            if (worker.state() == QProcess::Running)
                ++raced;
            const bool ran = runAgain();
            if (worker.state() != QProcess::NotRunning && !worker.waitForFinished(60000))
                return name + QStringLiteral("the worker did not end");
            if (worker.exitStatus() != QProcess::NormalExit || worker.exitCode() != 0)
                return name + QStringLiteral("the worker failed");
            passTimes.append(passTime);
            if (!ran)
                return name + QStringLiteral("the browser did not run");
            if (const QString found = damage(); !found.isEmpty())
                return name + found;
            if (!server.checked().value(QStringLiteral("127.0.0.1")).contains(QLatin1String("session=1")))
                return name + QStringLiteral("the favourite's cookie was not sent");
            if (const QString seen = server.stored().value(QStringLiteral("127.0.0.1"));
                seen != QLatin1String("local-kept|idb-kept"))
                return name + QStringLiteral("the favourite's page saw its storage as \"%1\"").arg(seen);
        }
    }
    std::sort(passTimes.begin(), passTimes.end());
    qInfo("%s started during %d of %lld passes; pass with the start (ms): median %lld, worst %lld",
          qPrintable(browser), raced, qsizetype(passTimes.size()), passTimes.at(passTimes.size() / 2),
          passTimes.last());
    return QString();
}

// The daemon of the built bundle; what it and the workers it starts write to the system log is kept.
// It knows the real browsers by their programs under the real system root (the sandbox's home stays).
class RunningDaemon
{
public:
    explicit RunningDaemon(const Sandbox& sandbox)
    {
        QProcessEnvironment environment = sandbox.environment();
        environment.remove(QStringLiteral("VELTRANE_ROOT"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(BuiltSuite::executable(BuiltSuite::daemonBundle()), {});
    }
    ~RunningDaemon() { stop(); }
    RunningDaemon(const RunningDaemon&) = delete;
    RunningDaemon& operator=(const RunningDaemon&) = delete;

    QString log()
    {
        m_log += QString::fromUtf8(m_process.readAll());
        return m_log;
    }
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished(2000);
    }

private:
    QProcess m_process;
    QString m_log;
};

// Whether a worker of the built bundle runs.
bool workerRunning()
{
    const QString worker = QFileInfo(BuiltSuite::executable(BuiltSuite::workerBundle())).canonicalFilePath();
    for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(process)) == worker)
            return true;
    }
    return false;
}

// The cookies fillJar() added that are still in the jar; -1 while the jar cannot be read.
qint64 filledCookies(const QString& database)
{
    Sqlite jar;
    if (!jar.open(database))
        return -1;
    const auto rows =
        jar.executeQuery(QStringLiteral("SELECT COUNT(*) AS n FROM moz_cookies WHERE host LIKE '.site%';"));
    return rows && rows->size() == 1 ? rows->first().value(QStringLiteral("n")).toLongLong() : -1;
}

// A password saved from a web form of `site` ("http://host:port"), as Chromium stores it.
bool saveChromiumLogin(const Sandbox& sandbox, const QString& site)
{
    Sqlite logins;
    return logins.open(sandbox.homePath(QStringLiteral(".config/chromium/Default/Login Data"))) &&
           logins.executeNonQuery(
               QStringLiteral(
                   "INSERT INTO logins (origin_url, action_url, username_element, username_value, "
                   "password_element, password_value, signon_realm, date_created, blacklisted_by_user, "
                   "scheme) VALUES (?, ?, 'u', 'alice', 'p', x'763130', ?, 13400000000000000, 0, 0);"),
               {site + QLatin1Char('/'), site + QStringLiteral("/login"), site + QLatin1Char('/')});
}

// After a pass, what the "/check" pages of `favourite` and `other` saw: the favourite's cookie (not its
// tracking one), localStorage item and IndexedDB value, none of the other site's. Empty when so,
// otherwise what differs.
QString keptOnly(const CookieServer& server, const QString& favourite, const QString& other)
{
    const QStringList seen{server.checked().value(favourite), server.checked().value(other),
                           server.stored().value(favourite), server.stored().value(other)};
    const QStringList expected{QStringLiteral("session=1"), QString(), QStringLiteral("local-kept|idb-kept"),
                               QStringLiteral("|")};
    return seen == expected
               ? QString()
               : QStringLiteral("seen \"%1\", expected \"%2\"")
                     .arg(seen.join(QLatin1String("\", \"")), expected.join(QLatin1String("\", \"")));
}

bool runWorker(const Sandbox& sandbox, const QString& browser)
{
    TestKeyring keyring(sandbox);
    const auto run =
        BuiltSuite::runProgram(BuiltSuite::executable(BuiltSuite::workerBundle()), {browser}, sandbox);
    return keyring.isRunning() && run.finished && run.exitCode == 0;
}

} // namespace

class RealBrowsersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chromiumKeepsOnlyTheSavedLoginsSite()
    {
        if (!QFile::exists(chromiumProgram))
            QSKIP("Chromium is not installed here (/usr/bin/chromium)");
        Sandbox sandbox;
        CookieServer server;
        QVERIFY(server.port() != 0);
        const QString favourite = QStringLiteral("127.0.0.1");
        const QString other = QStringLiteral("localhost");
        QVERIFY(runChromium(sandbox, server, server.url(favourite, QStringLiteral("/set"))));
        QVERIFY(runChromium(sandbox, server, server.url(other, QStringLiteral("/set"))));

        QVERIFY(saveChromiumLogin(sandbox, server.url(favourite, QString())));

        QVERIFY(runWorker(sandbox, QStringLiteral("Chromium")));
        QVERIFY(runChromium(sandbox, server, server.url(favourite, QStringLiteral("/check"))));
        QVERIFY(runChromium(sandbox, server, server.url(other, QStringLiteral("/check"))));
        const QString seen = keptOnly(server, favourite, other);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    void firefoxKeepsOnlyTheSavedLoginsSite()
    {
        if (!QFile::exists(firefoxProgram))
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        Sandbox sandbox;
        CookieServer server;
        QVERIFY(server.port() != 0);
        const QString profile = makeFirefoxProfile(sandbox);
        QVERIFY(!profile.isEmpty());

        const QString favourite = QStringLiteral("127.0.0.1");
        const QString other = QStringLiteral("localhost");
        QVERIFY(runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/set"))));
        QVERIFY(runFirefox(sandbox, server, profile, server.url(other, QStringLiteral("/set"))));
        QVERIFY(saveFirefoxLogin(profile, server.url(favourite, QString())));

        QVERIFY(runWorker(sandbox, QStringLiteral("Firefox")));
        QVERIFY(runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/check"))));
        QVERIFY(runFirefox(sandbox, server, profile, server.url(other, QStringLiteral("/check"))));
        const QString seen = keptOnly(server, favourite, other);
        QVERIFY2(seen.isEmpty(), qPrintable(seen));
    }

    // Firefox's session restore brings back the tabs of both sites after a pass, with the
    // favourite's session cookie and sessionStorage and without the other site's.
    void firefoxRestoresOnlyTheFavouritesSession()
    {
        if (!QFile::exists(firefoxProgram))
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        Sandbox sandbox;
        CookieServer server;
        QVERIFY(server.port() != 0);
        const QString profile = makeFirefoxProfile(sandbox);
        QVERIFY(!profile.isEmpty());
        QVERIFY(addFirefoxPrefs(profile, "user_pref(\"browser.startup.page\", 3);\n"
                                         "user_pref(\"browser.sessionstore.restore_on_demand\", false);\n"));
        const QString favourite = QStringLiteral("127.0.0.1");
        const QString other = QStringLiteral("localhost");
        const QString state = QStringLiteral("document.cookie = 'sid=' + arguments[0] + '; path=/'; "
                                             "sessionStorage.setItem('sid', arguments[0]);");
        {
            RunningFirefox firefox(sandbox, profile, {server.url(favourite, QStringLiteral("/check"))});
            Marionette* remote = firefox.remote();
            QVERIFY(remote);
            QVERIFY(waitForPages(server, 1, firefox.process()));
            QVERIFY(remote->script(state, {QStringLiteral("kept-session")}));
            const auto tab = remote->command(QStringLiteral("WebDriver:NewWindow"),
                                             {{QStringLiteral("type"), QStringLiteral("tab")}});
            QVERIFY(tab);
            QVERIFY(remote->command(
                QStringLiteral("WebDriver:SwitchToWindow"),
                {{QStringLiteral("handle"), tab->toObject().value(QStringLiteral("handle"))}}));
            QVERIFY(remote->command(QStringLiteral("WebDriver:Navigate"),
                                    {{QStringLiteral("url"), server.url(other, QStringLiteral("/check"))}}));
            QVERIFY(remote->script(state, {QStringLiteral("other-session")}));
            QCOMPARE(tabsSeen(*remote).value(other), QStringLiteral("sid=other-session|other-session"));
            QVERIFY(firefox.quit());
        }
        QFile session(profile + QStringLiteral("/sessionstore.jsonlz4"));
        QVERIFY(session.open(QIODevice::ReadOnly));
        const auto written = MozLz4::decompressed(session.readAll(), 1 << 24);
        QVERIFY(written && written->contains("other-session") && written->contains("kept-session"));
        QVERIFY(saveFirefoxLogin(profile, server.url(favourite, QString())));

        QVERIFY(runWorker(sandbox, QStringLiteral("Firefox")));
        RunningFirefox restored(sandbox, profile, {});
        Marionette* remote = restored.remote();
        QVERIFY(remote);
        const QHash<QString, QString> tabs = tabsSeen(*remote);
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs.value(favourite), QStringLiteral("sid=kept-session|kept-session"));
        QCOMPARE(tabs.value(other), QStringLiteral("|"));
        QVERIFY(restored.quit());
    }

    // The browser started again while the pass of its quit still runs, 0 to 100 ms after the
    // worker: a browser that is back keeps every store whole and its favourite signed in.
    void firefoxStartedDuringAPassLosesNothing()
    {
        if (!QFile::exists(firefoxProgram))
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        Sandbox sandbox;
        CookieServer server;
        const QString favourite = QStringLiteral("127.0.0.1");
        const QString profile = signedInFirefoxProfile(sandbox, server, favourite);
        QVERIFY(!profile.isEmpty());

        const QString cookies = profile + QStringLiteral("/cookies.sqlite");
        const QString failure = race(
            sandbox, server, QStringLiteral("Firefox"), raceRounds,
            [&] {
                return fillJar(cookies, QStringLiteral("moz_cookies"), QStringLiteral("host"),
                               QStringLiteral("creationTime"), jarCookies);
            },
            [&] {
                return runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/check")));
            },
            [&] { return firefoxDamage(profile); });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Firefox's own restart (its remote control's "eRestart") with the daemon watching: the new
    // process takes the profile as the old one ends, so the quit makes no pass; the restarted Firefox
    // sends the favourite's cookie and sees its storage, nothing is set aside, and its own quit later
    // gets its pass.
    void firefoxRestartingItselfLosesNothing()
    {
        if (!QFile::exists(firefoxProgram))
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        Sandbox sandbox;
        CookieServer server;
        const QString favourite = QStringLiteral("127.0.0.1");
        const QString profile = signedInFirefoxProfile(sandbox, server, favourite);
        QVERIFY(!profile.isEmpty());
        const QString cookies = profile + QStringLiteral("/cookies.sqlite");
        QVERIFY(fillJar(cookies, QStringLiteral("moz_cookies"), QStringLiteral("host"),
                        QStringLiteral("creationTime"), jarCookies));
        RunningDaemon daemon(sandbox);
        QVERIFY(QTest::qWaitFor(
            [&] { return sandbox.readDefaults().contains(QStringLiteral("enabledBrowsersArray")); }, 10000));

        const int first = server.pagesServed() + 1;
        RunningFirefox firefox(sandbox, profile, {server.url(favourite, QStringLiteral("/check"))});
        QVERIFY(firefox.remote());
        QVERIFY(waitForPages(server, first, firefox.process()));
        QTest::qWait(1000); // seen by the daemon's look for new processes, twice a second
        server.forgetChecks();
        const int pages = server.pagesServed() + 1;
        QVERIFY(firefox.quit(QStringLiteral("eRestart")));
        QVERIFY(firefox.process().waitForFinished(60000));
        // The restarted Firefox restores its tab, which loads the page again.
        QVERIFY(QTest::qWaitFor([&] { return server.pagesServed() >= pages; }, 60000));
        QVERIFY(server.checked().value(favourite).contains(QLatin1String("session=1")));
        QCOMPARE(server.stored().value(favourite), QStringLiteral("local-kept|idb-kept"));
        QVERIFY2(QTest::qWaitFor(
                     [&] { return daemon.log().contains(QLatin1String("Firefox started again")); }, 5000),
                 qPrintable(daemon.log()));

        Marionette restarted;
        QVERIFY(restarted.connect(profile));
        const QString process = QStringLiteral("/proc/%1").arg(restarted.processIdentifier());
        QVERIFY(restarted.processIdentifier() > 0 && QFileInfo::exists(process));
        const qsizetype logged = daemon.log().size();
        QVERIFY(restarted.command(QStringLiteral("Marionette:Quit"),
                                  {{QStringLiteral("flags"), QJsonArray{QStringLiteral("eAttemptQuit")}}}));
        QVERIFY(QTest::qWaitFor([&] { return !QFileInfo::exists(process); }, 60000));
        // Its quit is cleaned (a quit of another Firefox of this user may start a pass too, which
        // leaves a profile in use alone: the jar tells).
        QVERIFY2(QTest::qWaitFor([&] { return filledCookies(cookies) == 0; }, 60000),
                 qPrintable(daemon.log()));
        QVERIFY(QTest::qWaitFor([] { return !workerRunning(); }, 60000));
        QVERIFY(daemon.log().mid(logged).contains(QLatin1String("Veltrane pass for Firefox")));
        daemon.stop(); // no pass after the check below
        QCOMPARE(firefoxDamage(profile), QString());
        server.forgetChecks();
        QVERIFY(runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/check"))));
        QCOMPARE(server.checked().value(favourite), QStringLiteral("session=1"));
        QCOMPARE(server.stored().value(favourite), QStringLiteral("local-kept|idb-kept"));
    }

    void chromiumStartedDuringAPassLosesNothing()
    {
        if (!QFile::exists(chromiumProgram))
            QSKIP("Chromium is not installed here (/usr/bin/chromium)");
        Sandbox sandbox;
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("secureDeleteData"), true}}));
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        CookieServer server;
        QVERIFY(server.port() != 0);
        const QString favourite = QStringLiteral("127.0.0.1");
        QVERIFY(runChromium(sandbox, server, server.url(favourite, QStringLiteral("/set"))));
        QVERIFY(saveChromiumLogin(sandbox, server.url(favourite, QString())));
        const QString profile = sandbox.homePath(QStringLiteral(".config/chromium/Default"));
        const QString cookies = profile + QStringLiteral("/Cookies");
        const QString failure = race(
            sandbox, server, QStringLiteral("Chromium"), chromiumRaceRounds,
            [&] {
                return fillJar(cookies, QStringLiteral("cookies"), QStringLiteral("host_key"),
                               QStringLiteral("creation_utc"), jarCookies);
            },
            [&] { return runChromium(sandbox, server, server.url(favourite, QStringLiteral("/check"))); },
            [&] {
                return databaseDamage({cookies, profile + QStringLiteral("/Login Data")});
            });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The stand-in for the fault: a store held busy while Firefox starts is what the race test must
    // catch. Firefox sets the busy cookie store aside and starts with an empty one.
    void aStoreHeldWhileFirefoxStartsIsCaught()
    {
        if (!QFile::exists(firefoxProgram))
            QSKIP("Firefox ESR is not installed here (/usr/bin/firefox-esr)");
        Sandbox sandbox;
        CookieServer server;
        const QString favourite = QStringLiteral("127.0.0.1");
        const QString profile = firefoxProfileWithCookies(sandbox, server, favourite);
        QVERIFY(!profile.isEmpty());
        QVERIFY(firefoxDamage(profile).isEmpty());
        server.forgetChecks();
        {
            Sqlite holder;
            // The old pass's hold: the database alone, in exclusive locking mode.
            QVERIFY(holder.open(profile + QStringLiteral("/cookies.sqlite"), Sqlite::Deletion::Secure));
            Sqlite::Transaction held(holder);
            QVERIFY(held.isActive());
            QVERIFY(runFirefox(sandbox, server, profile, server.url(favourite, QStringLiteral("/check"))));
        }
        const bool lost = !firefoxDamage(profile).isEmpty() ||
                          !server.checked().value(favourite).contains(QLatin1String("session=1"));
        QVERIFY2(lost, "a cookie store held busy at Firefox's start went unnoticed");
    }
};

QTEST_GUILESS_MAIN(RealBrowsersTest)
#include "RealBrowsersTest.moc"
