/*
 * Helpers for end-to-end tests that drive a real Chromium or Firefox against a small web server
 * running inside the test process. CookieServer serves a page that sets two cookies and stores
 * values in localStorage and IndexedDB, a page that reports what the browser sent and kept, and a
 * page that fills the browser's cache. It counts report pages, so that runChromium and runFirefox
 * know when loading is done. Firefox is driven and shut down over Marionette, where RunningFirefox
 * owns the process and its connection, while Chromium is closed over a DevTools pipe. The
 * remaining functions make profiles, write saved logins, run the built worker and daemon in the
 * sandbox, and place copies of programs.
 */
#include "RealBrowsers.h"

#include "Sandbox.h"
#include "TestKeyring.h"
#include "common/Browser.h"
#include "common/Names.h"
#include "worker/Sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <fcntl.h>
#include <unistd.h>

namespace {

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
    // Reads one byte at a time, so nothing past the colon is consumed. For example, "42:{...}"
    // stops at "42:", and then 42 more bytes make up the body.
    while (!buffer.contains(':') && buffer.size() < 16 && awaitData(socket))
        buffer += socket.read(1);
    const qsizetype colon = buffer.indexOf(':');
    // If there is no colon within 16 bytes, or the data stopped, an empty value is returned, which
    // callers treat as no reply.
    if (colon < 0)
        return {};
    const qsizetype length = buffer.left(colon).toLongLong();
    QByteArray body = buffer.mid(colon + 1);
    // Reads only the bytes still missing, so the next message stays in the socket.
    while (body.size() < length && awaitData(socket))
        body += socket.read(length - body.size());
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A top-level array is returned as an array, and anything else as an object.
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// A page that runs `body` with the open IndexedDB database "kept" (object store "s") as `db`;
// whatever fails, it reports to "/seen" at the end.
QByteArray storagePage(const QByteArray& body)
{
    // done turns an IndexedDB request into a promise. report sets reported, so the finally handler
    // sends "/seen" only when the body failed before it could report. Errors are swallowed, so
    // some report always arrives.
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

} // namespace

CookieServer::CookieServer()
{
    (void)m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Every pending socket is answered whenever data arrives, and it deletes itself once
            // disconnected.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString CookieServer::url(const QString& host, const QString& path) const
{
    return QStringLiteral("http://%1:%2%3").arg(host).arg(port()).arg(path);
}

void CookieServer::forgetChecks()
{
    // Clears what the checks recorded, but keeps the page count that waitForPages relies on.
    m_checked.clear();
    m_stored.clear();
}

void CookieServer::answer(QTcpSocket* socket)
{
    // Data is gathered per socket until the blank line that ends the headers; any body is ignored.
    QByteArray& request = m_requests[socket];
    request += socket->readAll();
    if (!request.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> lines = request.split('\n');
    // The target is the second word of the request line: "GET /check HTTP/1.1" gives "/check".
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
    // The buffer is dropped once the headers are complete, because the connection is always closed
    // after one answer.
    m_requests.remove(socket);
    // Pages are marked no-store by default so they stay out of the browser's cache. Only "/cached"
    // changes this.
    QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n";
    QByteArray page = "<html><body>ok</body></html>";
    const QString path = target.path();
    if (path == QLatin1String("/set")) {
        // Two cookies named session and UIDtrack, each valid for a day.
        response += "Set-Cookie: session=1; Max-Age=86400; Path=/\r\n"
                    "Set-Cookie: UIDtrack=2; Max-Age=86400; Path=/\r\n";
        // The browser first stores "local-kept" and "idb-kept", then fetches "/stored", which
        // counts the page as loaded.
        page = storagePage("localStorage.setItem('kept', 'local-kept');"
                           "const store = db.transaction('s', 'readwrite').objectStore('s');"
                           "await done(store.put('idb-kept', 'k'));"
                           "report('/stored');");
    } else if (path == QLatin1String("/check")) {
        // The cookies are sorted so that order doesn't matter: "session=1; UIDtrack=2" is recorded
        // as "UIDtrack=2 session=1".
        QStringList sent = cookie.split(QLatin1String("; "), Qt::SkipEmptyParts);
        sent.sort();
        m_checked.insert(host, sent.join(QLatin1Char(' ')));
        // The check page reads back both stored values and sends them to "/seen" as the local and
        // idb query items.
        page = storagePage("const value = await done(db.transaction('s').objectStore('s').get('k'));"
                           "report('/seen?local=' + encodeURIComponent(localStorage.getItem('kept') || '') +"
                           "       '&idb=' + encodeURIComponent(value || ''));");
    } else if (path == QLatin1String("/cached")) {
        // A page and an image of another host ("?from="), both kept by the browser's cache.
        response.replace("no-store", "max-age=3600");
        // The image comes from the host in "from", so the cache holds a page of one host and an
        // entry for another.
        const QString from = QUrlQuery(target).queryItemValue(QStringLiteral("from"));
        // The fetch of "/stored" runs whether or not the image loads, so the page is counted
        // either way.
        page = "<html><body><img src=\"" + url(from, QStringLiteral("/cached-image")).toUtf8() +
               "\" onload=\"fetch('/stored')\" onerror=\"fetch('/stored')\"></body></html>";
    } else if (path == QLatin1String("/cached-image")) {
        response = "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nCache-Control: max-age=3600\r\n";
        page = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    } else if (path == QLatin1String("/stored") || path == QLatin1String("/seen")) {
        const QUrlQuery query(target);
        // Records "local|idb" for each host: "local-kept|idb-kept" if both survived, "|" if both
        // are gone.
        if (path == QLatin1String("/seen"))
            m_stored.insert(host, query.queryItemValue(QStringLiteral("local"), QUrl::FullyDecoded) +
                                      QLatin1Char('|') +
                                      query.queryItemValue(QStringLiteral("idb"), QUrl::FullyDecoded));
        // Only "/stored" and "/seen" count as a finished page.
        ++m_pages;
    } else {
        // Any other path, such as a favicon request, gets a 404 and is not counted.
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // Every answer closes its connection after the body, whose length is given.
    socket->write(response + "Content-Length: " + QByteArray::number(page.size()) +
                  "\r\nConnection: close\r\n\r\n" + page);
    socket->disconnectFromHost();
}

BuiltDaemon::BuiltDaemon(const Sandbox& sandbox) : m_sandbox(sandbox)
{
    // The daemon's output goes straight into the test's own output.
    m_process.setProcessEnvironment(sandbox.environment());
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(BuiltSuite::executable(BuiltSuite::daemonBundle()), {});
}

BuiltDaemon::~BuiltDaemon()
{
    // The daemon gets 5 s to end on terminate before it is killed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool BuiltDaemon::lists(const QString& identifier) const
{
    return QTest::qWaitFor(
        [&] {
            // Polls the sandbox's defaults for up to 10 s until the identifier appears among the
            // enabled browsers.
            return m_sandbox.readDefaults()
                .value(Names::Keys::enabledBrowsersArray)
                .toStringList()
                .contains(identifier);
        },
        10000);
}

bool Marionette::connect(const QString& profile)
{
    QElapsedTimer clock;
    clock.start();
    quint16 port = 0;
    // Firefox writes the port file once Marionette listens. It is polled every 100 ms for up to 30
    // s.
    while (port == 0 && clock.elapsed() < 30000) {
        QFile portFile(profile + QStringLiteral("/MarionetteActivePort"));
        if (portFile.open(QIODevice::ReadOnly))
            port = portFile.readAll().trimmed().toUShort();
        if (port == 0)
            QTest::qWait(100);
    }
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    // The first message after connecting must be the server's hello object before a session is
    // opened.
    if (port == 0 || !m_socket.waitForConnected(10000) || !marionetteReply(m_socket).isObject())
        return false;
    const auto session = command(QStringLiteral("WebDriver:NewSession"), {});
    // The browser's process id is read from the session's capabilities, and is 0 when missing.
    m_processIdentifier = session.value_or(QJsonValue())
                              .toObject()
                              .value(QStringLiteral("capabilities"))
                              .toObject()
                              .value(QStringLiteral("moz:processID"))
                              .toInteger();
    return session.has_value();
}

std::optional<QJsonValue> Marionette::command(const QString& name, const QJsonObject& parameters)
{
    // Each command gets a new id, so a reply that belongs to another command is rejected.
    const int id = ++m_lastId;
    // A command is [0, id, name, parameters]. The reply must be [1-type, same id, null error,
    // result].
    const QByteArray body = QJsonDocument(QJsonArray{0, id, name, parameters}).toJson(QJsonDocument::Compact);
    m_socket.write(QByteArray::number(body.size()) + ':' + body);
    const QJsonArray reply = marionetteReply(m_socket).toArray();
    if (reply.size() != 4 || reply.at(1).toInt() != id || !reply.at(2).isNull())
        return std::nullopt;
    return reply.at(3);
}

std::optional<QJsonValue> Marionette::script(const QString& source, const QJsonArray& arguments)
{
    const auto result = command(QStringLiteral("WebDriver:ExecuteScript"),
                                {{QStringLiteral("script"), source}, {QStringLiteral("args"), arguments}});
    if (!result)
        return std::nullopt;
    // Only the script's "value" field is returned.
    return result->toObject().value(QStringLiteral("value"));
}

RunningFirefox::RunningFirefox(const Sandbox& sandbox, const QString& profile, const QStringList& urls,
                               const QString& program)
    : m_profile(profile)
{
    m_process.setProcessEnvironment(sandbox.environment());
    // Not read by the test, which waits on the remote control: a full pipe would stop Firefox.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // A stale port file from an earlier run would make connect use the wrong port.
    QFile::remove(profile + QStringLiteral("/MarionetteActivePort"));
    m_process.start(program, QStringList{QStringLiteral("--headless"), QStringLiteral("--marionette"),
                                         QStringLiteral("--profile"), profile} +
                                 urls);
}

RunningFirefox::~RunningFirefox()
{
    // Kills only a Firefox still running, for example after a quit that did not end it.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

Marionette* RunningFirefox::remote()
{
    // After the first success the connection is reused; a failed attempt is tried again on the
    // next call.
    if (!m_connected)
        m_connected = m_process.waitForStarted() && m_remote.connect(m_profile);
    return m_connected ? &m_remote : nullptr;
}

bool RunningFirefox::quit(const QString& flag)
{
    Marionette* control = remote();
    const bool asked = control && control->command(QStringLiteral("Marionette:Quit"),
                                                   {{QStringLiteral("flags"), QJsonArray{flag}}});
    // Only eAttemptQuit waits up to 60 s for Firefox to exit; other flags return once the command
    // is accepted.
    return asked && (flag != QLatin1String("eAttemptQuit") || m_process.waitForFinished(60000));
}

namespace RealBrowsers {

bool waitForPages(const CookieServer& server, int pages, QProcess& browser)
{
    QElapsedTimer clock;
    clock.start();
    // Stops waiting early if the browser has exited, since no more pages can come.
    while (server.pagesServed() < pages && clock.elapsed() < 60000 && browser.state() != QProcess::NotRunning)
        QTest::qWait(50);
    return server.pagesServed() >= pages;
}

// Its shutdown is asked through DevTools ("Browser.close" over the pipe on descriptors 3 and 4): a
// signal would lose the cookies it has not yet written.
bool runChromium(const Sandbox& sandbox, CookieServer& server, const QString& url, const QString& program,
                 const QString& userDataDir)
{
    // Chromium reads commands from commands[0] as descriptor 3 and writes replies to replies[1] as
    // descriptor 4.
    int commands[2];
    int replies[2];
    // O_CLOEXEC keeps these ends out of other children. dup2 in the child makes copies without
    // that flag, so only 3 and 4 survive exec.
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0)
        return false;
    QProcess browser;
    browser.setProcessEnvironment(sandbox.environment());
    browser.setChildProcessModifier([commands, replies] {
        dup2(commands[0], 3);
        dup2(replies[1], 4);
    });
    // The target is one page more than already served.
    const int pages = server.pagesServed() + 1;
    browser.start(program, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                            QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                            QStringLiteral("--disable-background-networking"),
                            QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                            QStringLiteral("--remote-debugging-pipe"),
                            QStringLiteral("--user-data-dir=") + sandbox.homePath(userDataDir), url});
    // The parent closes the child's ends, so only the browser holds them.
    close(commands[0]);
    close(replies[1]);
    const bool served = browser.waitForStarted() && waitForPages(server, pages, browser);
    // A pause after the last page lets the browser finish its work before it is asked to close.
    QTest::qWait(500);
    // DevTools pipe messages end with a NUL byte.
    const char request[] = "{\"id\":1,\"method\":\"Browser.close\"}";
    (void)write(commands[1], request, sizeof request); // with its terminating NUL
    const bool ended = browser.waitForFinished(60000);
    ::close(commands[1]);
    ::close(replies[0]);
    if (!ended) {
        browser.kill();
        browser.waitForFinished();
    }
    // True only if the page was served and the browser exited by itself within 60 s.
    return served && ended;
}

bool runFirefox(const Sandbox& sandbox, CookieServer& server, const QString& profile, const QString& url,
                const QString& program)
{
    // As in runChromium, waits for one page more than already served.
    const int pages = server.pagesServed() + 1;
    RunningFirefox firefox(sandbox, profile, {url}, program);
    const bool served = firefox.process().waitForStarted() && waitForPages(server, pages, firefox.process());
    QTest::qWait(500);
    // Quits only after the page was served; otherwise the destructor kills Firefox.
    const bool ended = served && firefox.quit();
    if (!served || !ended)
        qWarning("Firefox on %s: page served %d, quit %d", qPrintable(url), served, ended);
    return served && ended;
}

bool writeFirefoxPrefs(const QString& profile)
{
    QFile prefs(profile + QStringLiteral("/user.js"));
    if (!prefs.open(QIODevice::WriteOnly))
        return false;
    // Port 0 lets Marionette choose a free port and write it to MarionetteActivePort. The other
    // settings turn off first-run pages, data reporting and the default-browser check.
    prefs.write("user_pref(\"marionette.port\", 0);\n"
                "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                "user_pref(\"datareporting.policy.firstRunURL\", \"\");\n"
                "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
                "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n");
    return true;
}

QString makeFirefoxProfile(const Sandbox& sandbox)
{
    QProcess create;
    create.setProcessEnvironment(sandbox.environment());
    // Creates a profile named "e2e", whose folder name ends in ".e2e".
    create.start(firefoxProgram,
                 {QStringLiteral("--headless"), QStringLiteral("-CreateProfile"), QStringLiteral("e2e")});
    if (!create.waitForFinished(60000))
        return QString();
    // The profile root is under .config when that exists, and under .mozilla otherwise.
    QDir root(sandbox.homePath(QStringLiteral(".config/mozilla/firefox")));
    if (!root.exists())
        root.setPath(sandbox.homePath(QStringLiteral(".mozilla/firefox")));
    const QStringList made = root.entryList({QStringLiteral("*.e2e")}, QDir::Dirs);
    // Exactly one new profile must be found; otherwise the result is empty.
    if (made.size() != 1)
        return QString();
    const QString profile = root.filePath(made.first());
    if (!writeFirefoxPrefs(profile))
        return QString();
    return profile;
}

QString firefoxProfileWithCookies(const Sandbox& sandbox, CookieServer& server, const QString& site)
{
    const QString profile = makeFirefoxProfile(sandbox);
    // Returns an empty string on any failure. On success, the "/set" page has stored cookies,
    // localStorage and IndexedDB data for the site.
    if (server.port() == 0 || profile.isEmpty() ||
        !runFirefox(sandbox, server, profile, server.url(site, QStringLiteral("/set"))))
        return QString();
    return profile;
}

bool saveFirefoxLogin(const QString& profile, const QString& site)
{
    QFile logins(profile + QStringLiteral("/logins.json"));
    if (!logins.open(QIODevice::WriteOnly))
        return false;
    // One saved login for the site, with empty encrypted fields, in the logins.json format.
    logins.write(
        "{\"nextId\":2,\"logins\":[{\"id\":1,\"hostname\":\"" + site.toUtf8() +
        "\",\"httpRealm\":null,\"formSubmitURL\":\"\",\"usernameField\":\"u\",\"passwordField\":\"p\","
        "\"encryptedUsername\":\"\",\"encryptedPassword\":\"\",\"guid\":\"{1}\",\"encType\":1,"
        "\"timeCreated\":1765200000000,\"timeLastUsed\":1765200000000,\"timePasswordChanged\":"
        "1765200000000,\"timesUsed\":1}],\"version\":3}");
    return true;
}

bool saveChromiumLogin(const Sandbox& sandbox, const QString& site, const QString& loginData)
{
    Sqlite logins;
    // Inserts into an existing logins table. The origin and realm are "site/" and the action is
    // "site/login".
    return logins.open(sandbox.homePath(loginData)) &&
           logins.executeNonQuery(
               QStringLiteral(
                   "INSERT INTO logins (origin_url, action_url, username_element, username_value, "
                   "password_element, password_value, signon_realm, date_created, blacklisted_by_user, "
                   "scheme) VALUES (?, ?, 'u', 'alice', 'p', x'763130', ?, 13400000000000000, 0, 0);"),
               {site + QLatin1Char('/'), site + QStringLiteral("/login"), site + QLatin1Char('/')});
}

void addBrowserRows()
{
    QTest::addColumn<QString>("browser");
    QTest::newRow("Chromium") << QStringLiteral("Chromium");
    QTest::newRow("Firefox") << QStringLiteral("Firefox");
}

bool isInstalled(const QString& browser)
{
    // Any name other than Chromium is checked against the Firefox program.
    return QFile::exists(Browsers::fromName(browser) == Browser::Chromium ? chromiumProgram : firefoxProgram);
}

QString cachePage(const Sandbox& sandbox, CookieServer& server, const QString& browser)
{
    const QString page = server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/cached?from=localhost"));
    if (Browsers::fromName(browser) == Browser::Chromium)
        return runChromium(sandbox, server, page)
                   ? sandbox.homePath(QStringLiteral(".cache/chromium/Default"))
                   : QString();
    const QString profile = makeFirefoxProfile(sandbox);
    if (profile.isEmpty() || !runFirefox(sandbox, server, profile, page))
        return {};
    // Firefox keeps a profile's cache under .cache/mozilla/firefox/<profile folder>/cache2.
    return sandbox.homePath(QStringLiteral(".cache/mozilla/firefox/") + QFileInfo(profile).fileName() +
                            QStringLiteral("/cache2"));
}

bool isCacheEntry(const QString& browser, const QString& fileName)
{
    // Chromium entry files end in "_0". Firefox names entries with 40 upper-case hex digits.
    if (Browsers::fromName(browser) == Browser::Chromium)
        return fileName.endsWith(QLatin1String("_0"));
    static const QRegularExpression hash(QStringLiteral("^[0-9A-F]{40}$"));
    return hash.match(fileName).hasMatch();
}

bool runWorker(const Sandbox& sandbox, const QString& browser)
{
    // The password store must be running in the sandbox before the worker starts, and the worker
    // must exit with 0.
    TestKeyring keyring(sandbox);
    if (!keyring.isRunning()) {
        qWarning("the password store did not start");
        return false;
    }
    const auto run =
        BuiltSuite::runProgram(BuiltSuite::executable(BuiltSuite::workerBundle()), {browser}, sandbox);
    if (!run.finished || run.exitCode != 0)
        qWarning("the worker %s (status %d): %s", run.finished ? "failed" : "did not finish", run.exitCode,
                 run.output.constData());
    return run.finished && run.exitCode == 0;
}

bool installProgramCopy(const QString& folder, const QString& program, const QString& target)
{
    const QDir source(folder);
    const QString targetFolder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(targetFolder))
        return false;
    // Every entry, hidden ones included, is linked into the target folder except the program
    // itself. That one is placed as a file, so it runs from the new path beside the same files.
    for (const QString& name :
         source.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString from = source.filePath(name);
        if (name != program) {
            if (!QFile::link(from, targetFolder + QLatin1Char('/') + name))
                return false;
        } else if (!installProgramFile(from, target)) {
            return false;
        }
    }
    return QFileInfo(target).isExecutable();
}

bool installProgramFile(const QString& program, const QString& target)
{
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    const bool placed =
        ::link(QFile::encodeName(program).constData(), QFile::encodeName(target).constData()) == 0 ||
        QFile::copy(program, target);
    return placed && QFileInfo(target).isExecutable();
}

} // namespace RealBrowsers
