// GNOME Web: the origin files of its per-origin folders, its HSTS database, its saved passwords in
// the password store, and the built daemon's pass over what the real browser (Debian's
// epiphany-browser, on this test's X server and bus) writes for loopback pages, with a password saved
// through its own question. The browser's case is skipped where it is not installed.
#include "NotificationRecorder.h"
#include "RealBrowsers.h"
#include "Sandbox.h"
#include "TestKeyring.h"
#include "common/Names.h"
#include "common/ProcessControl.h"
#include "worker/BrowserLogins.h"
#include "worker/PassContext.h"
#include "worker/Sqlite.h"
#include "worker/WebKitGtkSiteData.h"
#include "worker/WorkerAppDelegate.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QtEndian>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

// Checked before the real-browser test and copied below the sandbox's root for the daemon's run;
// the second browser run starts this path directly.
const QString epiphanyProgram = QStringLiteral("/usr/bin/epiphany");
// Relative to the sandbox's home: the browser's profile, which holds cookies.sqlite, storage,
// serviceworkers, localstorage and databases.
const QString profile = QStringLiteral(".local/share/epiphany");
// Also relative to the home: the cache folder, which holds CacheStorage, WebKitCache and
// hsts-storage.sqlite.
const QString cache = QStringLiteral(".cache/epiphany");
// Secret schema of the browser's saved passwords; only items of this schema count as its sites.
const QString schema = QStringLiteral("org.epiphany.FormPassword");

// What GNOME Web wrote for a page of http://127.0.0.2:8765, byte for byte.
const QByteArray recordedOriginFile =
    QByteArray::fromHex("040000000168747470090000000131323"
                        "72e302e302e32013d22040000000168747470090000000131323"
                        "72e302e302e32013d22");

// Encodes a string the way these origin files hold it: a 4-byte little-endian count of UTF-16
// units, then byte 1 for Latin-1 bytes or 0 for 2-byte little-endian units, then the characters.
// For example, "https" gives 05 00 00 00, then 01, then the five letters, 10 bytes in all.
QByteArray encodedString(const QString& text, bool eightBit = true)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(quint32(text.size()), bytes.data());
    bytes.append(eightBit ? '\1' : '\0');
    if (eightBit)
        return bytes + text.toLatin1();
    for (const QChar character : text) {
        char unit[2];
        qToLittleEndian<quint16>(character.unicode(), unit);
        bytes.append(unit, 2);
    }
    return bytes;
}

// Appends a port part after scheme and host: byte 0 for no port, or byte 1 followed by the port as
// 2 little-endian bytes, so 443 gives 01 BB 01. The scheme is always 8-bit; only the host can take
// the 16-bit form.
QByteArray encodedOrigin(const QString& scheme, const QString& host, int port = -1, bool eightBit = true)
{
    QByteArray bytes = encodedString(scheme) + encodedString(host, eightBit);
    if (port < 0)
        return bytes + '\0';
    char value[2];
    qToLittleEndian<quint16>(quint16(port), value);
    return bytes + '\1' + QByteArray(value, 2);
}

// An origin file holds the top page's origin first and the frame's second. With no topHost, the
// frame is its own page, so the same port-less https origin appears twice.
QByteArray originFile(const QString& frameHost, const QString& topHost = QString())
{
    return encodedOrigin(QStringLiteral("https"), topHost.isEmpty() ? frameHost : topHost) +
           encodedOrigin(QStringLiteral("https"), frameHost);
}

KeepList keeping(const QStringList& sites)
{
    return KeepList{sites, false};
}

// The frame origins of every origin file below `folder`.
QSet<QString> originsBelow(const QString& folder)
{
    // Walks every file named origin in all subfolders. Files that cannot be opened or parsed are
    // skipped, so the set holds only readable origins.
    QSet<QString> origins;
    QDirIterator files(folder, {QStringLiteral("origin")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            if (const auto origin = WebKitGtkSiteData::originOfFile(file.readAll()))
                origins.insert(*origin);
        }
    }
    return origins;
}

// The origins of the service-worker registrations in a profile.
QSet<QString> workersOf(const QString& profileFolder)
{
    // Reads only version 8 of the registrations database. A missing database or a failed query
    // gives an empty set rather than an error.
    Sqlite sqlite;
    QSet<QString> origins;
    if (!sqlite.open(profileFolder + QStringLiteral("/serviceworkers/ServiceWorkerRegistrations-8.sqlite3")))
        return origins;
    for (const Sqlite::Row& row :
         sqlite.executeQuery(QStringLiteral("SELECT origin FROM Records;")).value_or(Sqlite::Rows()))
        origins.insert(row.value(QStringLiteral("origin")).toString());
    return origins;
}

QSet<QString> cookiesOf(const QString& database)
{
    Sqlite sqlite;
    QSet<QString> cookies;
    if (!sqlite.open(database))
        return cookies;
    for (const Sqlite::Row& row :
         sqlite.executeQuery(QStringLiteral("SELECT host, name FROM moz_cookies;")).value_or(Sqlite::Rows()))
        cookies.insert(row.value(QStringLiteral("host")).toString() + QLatin1Char('/') +
                       row.value(QStringLiteral("name")).toString());
    return cookies;
}

// A web server on every loopback address whose page stores a cookie of its host, a tracking cookie,
// local storage and an IndexedDB record, then asks for "/done?<host>".
class StoringServer : public QObject
{
public:
    StoringServer()
    {
        (void)m_server.listen(QHostAddress::AnyIPv4);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QString url(const QString& host) const
    {
        return QStringLiteral("http://%1:%2/page").arg(host).arg(port());
    }
    [[nodiscard]] QString loginUrl(const QString& host) const
    {
        return QStringLiteral("http://%1:%2/login").arg(host).arg(port());
    }
    [[nodiscard]] QString checkUrl(const QString& host) const
    {
        return QStringLiteral("http://%1:%2/check").arg(host).arg(port());
    }
    [[nodiscard]] const QSet<QString>& done() const { return m_done; }
    // host -> what its "/check" page found: "<document.cookie>|<localStorage>|<IndexedDB>".
    [[nodiscard]] const QHash<QString, QString>& seen() const { return m_seen; }
    // What a page could not store.
    [[nodiscard]] const QStringList& failed() const { return m_failed; }

private:
    void answer(QTcpSocket* socket)
    {
        // Data can arrive in pieces, so each socket's bytes are gathered until the headers end and
        // the whole body is there. For the sign-in POST of "user=alice&pass=secret", that means 22
        // bytes after the blank line.
        m_requests[socket] += socket->readAll();
        const QByteArray& request = m_requests[socket];
        const qsizetype headersEnd = request.indexOf("\r\n\r\n");
        if (headersEnd < 0 || request.size() - headersEnd - 4 < contentLength(request.left(headersEnd)))
            return;
        const QByteArray path = request.split(' ').value(1);
        QByteArray body;
        QByteArray type = "text/html";
        if (path.startsWith("/done?")) {
            // Each storing page reports its hostname here once all three stores are done; the test
            // waits until done and failed reach 2 between them.
            m_done.insert(QString::fromLatin1(path.mid(6)));
        } else if (path.startsWith("/seen?")) {
            // Reports from /check carry host, cookie, local and idb. The three values are joined
            // with '|', so a host with nothing stored gives "||".
            const QUrlQuery query(QString::fromLatin1(path.mid(6)));
            QStringList found;
            for (const char* key : {"cookie", "local", "idb"})
                found.append(query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded));
            m_seen.insert(query.queryItemValue(QStringLiteral("host")), found.join(QLatin1Char('|')));
        } else if (path == "/login") {
            // A sign-in form, filled and sent as a person would; its answer is the storing page.
            body = "<!doctype html><title>sign in</title><form method=post action=/page>"
                   "<input name=user id=user autocomplete=username>"
                   "<input type=password name=pass id=pass></form><script>"
                   "setTimeout(() => { document.getElementById('user').value = 'alice';"
                   "  document.getElementById('pass').value = 'secret';"
                   "  document.forms[0].requestSubmit(); }, 1000);"
                   "</script>";
        } else if (path == "/check") {
            // Opens the same database and reads key 'k'. If the database does not exist yet,
            // onupgradeneeded creates it empty, the read gives undefined, and the report carries
            // an empty value.
            body = "<!doctype html><title>check</title><script>"
                   "const report = value => fetch('/seen?host=' + location.hostname + '&cookie=' +"
                   "  encodeURIComponent(document.cookie) + '&local=' +"
                   "  encodeURIComponent(localStorage.getItem('k') || '') + '&idb=' +"
                   "  encodeURIComponent(value || ''));"
                   "const r = indexedDB.open('db', 1);"
                   "r.onupgradeneeded = () => r.result.createObjectStore('s');"
                   "r.onerror = () => report('');"
                   "r.onsuccess = () => { const g = r.result.transaction('s').objectStore('s').get('k');"
                   "  g.onsuccess = () => report(g.result); g.onerror = () => report(''); };"
                   "</script>";
        } else if (path.startsWith("/failed?")) {
            // The error text arrives URL-encoded and is kept as received.
            m_failed.append(QString::fromLatin1(path.mid(8)));
        } else if (path == "/page") {
            // Answers both a plain visit and the sign-in form's POST, since only the path is
            // compared. The page writes a cookie named after the hostname with dots turned to
            // underscores, a tracking cookie, local storage and an IndexedDB record; it also opens
            // Cache Storage and registers a service worker. attempt turns a synchronous throw into
            // a rejection, so any failure still reaches /failed instead of leaving no report.
            body =
                "<!doctype html><title>store</title><script>"
                "document.cookie = 'session_' + location.hostname.replace(/\\./g, '_') + '=1; max-age=86400';"
                "document.cookie = 'UIDtrack=1; max-age=86400';"
                "localStorage.setItem('k', location.host);"
                "const database = new Promise((resolve, reject) => {"
                "  const r = indexedDB.open('db', 1);"
                "  r.onupgradeneeded = () => r.result.createObjectStore('s');"
                "  r.onerror = reject;"
                "  r.onsuccess = () => { const t = r.result.transaction('s', 'readwrite');"
                "    t.objectStore('s').put(location.host, 'k'); t.oncomplete = resolve; }; });"
                "const attempt = step => new Promise(resolve => resolve(step()));"
                "const cache = attempt(() => caches.open('c')).then(c => c.put('/cached', new "
                "Response('x')));"
                "const worker = attempt(() => navigator.serviceWorker.register('/worker.js'));"
                "Promise.all([database, cache, worker]).then(() => fetch('/done?' + location.hostname),"
                "  e => fetch('/failed?' + encodeURIComponent(e)));"
                "</script>";
        } else if (path == "/worker.js") {
            // The worker calls skipWaiting, so it activates without a second visit.
            type = "text/javascript";
            body = "self.addEventListener('install', () => self.skipWaiting());";
        }
        // Every path, known or not, gets 200 with Connection: close and the body's exact length,
        // and the socket is closed after the write. The buffered request is dropped with it.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\n\r\n" + body);
        socket->disconnectFromHost();
        m_requests.remove(socket);
    }

    // The body's length a request announces; 0 when it announces none.
    static qsizetype contentLength(const QByteArray& headers)
    {
        // Lines are split on '\n' and trimmed, which removes the '\r', and lowered so that any
        // case of the header name matches; 15 is the length of "content-length:". A value that is
        // not a number reads as 0.
        for (const QByteArray& line : headers.split('\n')) {
            const QByteArray header = line.trimmed().toLower();
            if (header.startsWith("content-length:"))
                return header.mid(15).trimmed().toLongLong();
        }
        return 0;
    }

    QTcpServer m_server;
    // Bytes received so far for each socket, kept until its request is complete.
    QHash<QTcpSocket*, QByteArray> m_requests;
    // Hostnames whose storing page finished every store.
    QSet<QString> m_done;
    QHash<QString, QString> m_seen;
    QStringList m_failed;
};

// Polls condition every 100 ms through QTest::qWait, which keeps the event loop running so the
// server answers while the test waits. Returns false once more than timeoutMs have passed without
// the condition holding.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

// Checked before the real-browser test, which is skipped without it.
const QString accessibilityBus = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// The accessibility bus of the test's session, through which GNOME Web's questions are answered.
class AccessibilityBus
{
public:
    // Started with the sandbox's environment so that the bus registers on the test's session bus.
    explicit AccessibilityBus(const Sandbox& sandbox)
    {
        m_launcher.setProcessEnvironment(sandbox.environment());
        m_launcher.start(accessibilityBus, {QStringLiteral("--launch-immediately")});
    }
    // Asks the launcher to end first, and kills it only if it is still there after 5 s.
    ~AccessibilityBus()
    {
        m_launcher.terminate();
        if (!m_launcher.waitForFinished(5000)) {
            m_launcher.kill();
            m_launcher.waitForFinished();
        }
    }
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Whether it answers on the session bus, waiting up to 10 s.
    [[nodiscard]] bool isRunning()
    {
        // False at once if the launcher never started. Otherwise it waits for org.a11y.Bus on the
        // session bus, which the prompt script needs in order to answer the browser.
        return m_launcher.waitForStarted() &&
               QTest::qWaitFor(
                   [] {
                       return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                           QStringLiteral("org.a11y.Bus"));
                   },
                   10000);
    }

private:
    QProcess m_launcher;
};

// GNOME Web on the test's display and bus with the sandbox's home, killed if still running at the end.
class RunningGnomeWeb
{
public:
    // Each browser gets its own runtime folder below the home and an in-memory settings backend,
    // so no setting it writes outlives the process.
    RunningGnomeWeb(const Sandbox& sandbox, const QString& program, const QStringList& urls)
        : m_environment(sandbox.environment())
    {
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox.homePath(QStringLiteral(".run")));
        m_environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        // Its questions are read through the accessibility bus, in the words of its own language.
        m_environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // These take precedence over LANG for the language of messages, so each one is removed.
        m_environment.remove(QStringLiteral("LANGUAGE"));
        m_environment.remove(QStringLiteral("LC_ALL"));
        m_environment.remove(QStringLiteral("LC_MESSAGES"));
        // WORKAROUND: WebKit's bubblewrap sandbox of its web processes needs user namespaces, which a CI
        // container may not grant; the files the browser writes are the same without it.
        m_environment.insert(QStringLiteral("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"), QStringLiteral("1"));
        m_process.setProcessEnvironment(m_environment);
        // The browser's errors reach the test's output, and its standard output is thrown away.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, urls);
    }
    // Kills only a browser that is still running, as after a failed quit; one that has quit is
    // left as it is.
    ~RunningGnomeWeb()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    RunningGnomeWeb(const RunningGnomeWeb&) = delete;
    RunningGnomeWeb& operator=(const RunningGnomeWeb&) = delete;

    // Tells only whether the process started within 10 s, not whether any page loaded.
    [[nodiscard]] bool isRunning() { return m_process.waitForStarted(10000); }

    // Its own clean quit, asked over the bus through its "quit" action; whether it ended.
    bool quit()
    {
        // Runs gdbus with the same environment, so it reaches the browser's session bus, and
        // activates the application's quit action with no parameter and empty platform data.
        // Returns true only if gdbus ended within 15 s and the browser within 30 s after that;
        // gdbus's exit code is not checked.
        QProcess quit;
        quit.setProcessEnvironment(m_environment);
        quit.start(QStringLiteral("gdbus"),
                   {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                    QStringLiteral("org.gnome.Epiphany"), QStringLiteral("--object-path"),
                    QStringLiteral("/org/gnome/Epiphany"), QStringLiteral("--method"),
                    QStringLiteral("org.gtk.Actions.Activate"), QStringLiteral("quit"), QStringLiteral("[]"),
                    QStringLiteral("{}")});
        return quit.waitForFinished(15000) && m_process.waitForFinished(30000);
    }

private:
    QProcessEnvironment m_environment;
    QProcess m_process;
};

// The built worker's pass for GNOME Web; what it wrote (its log lines among them), nullopt when it
// failed.
std::optional<QByteArray> runWorker(const Sandbox& sandbox)
{
    // Runs the built worker bundle in the sandbox with the argument GNOME Web. A run that did not
    // finish, or exited non-zero, gives nullopt, so callers check the optional before reading the
    // text.
    const auto run = BuiltSuite::runProgram(BuiltSuite::executable(BuiltSuite::workerBundle()),
                                            {QStringLiteral("GNOME Web")}, sandbox);
    if (!run.finished || run.exitCode != 0)
        return std::nullopt;
    return run.output;
}

} // namespace

// Unit cases for WebKitGtkSiteData and BrowserLogins on hand-built files, and one case that runs
// the real browser with the built daemon and its worker.
class GnomeWebTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The recorded file must read as its 8-bit origin with a port. The built files check the
    // port-less form, the order of frame and page, and the 16-bit host form, whose port 443 stays
    // in the result.
    void originFilesAreReadAsWebKitWritesThem()
    {
        QCOMPARE(WebKitGtkSiteData::originOfFile(recordedOriginFile),
                 QStringLiteral("http://127.0.0.2:8765"));
        QCOMPARE(WebKitGtkSiteData::originOfFile(originFile(QStringLiteral("example.com"))),
                 QStringLiteral("https://example.com"));
        // A frame's store is named by the frame's origin, not by its page's.
        QCOMPARE(WebKitGtkSiteData::originOfFile(
                     originFile(QStringLiteral("frame.example"), QStringLiteral("page.example"))),
                 QStringLiteral("https://frame.example"));
        const QString wide = QStringLiteral("b\u00fccher.example");
        QCOMPARE(WebKitGtkSiteData::originOfFile(encodedOrigin(QStringLiteral("https"), wide, 443, false) +
                                                 encodedOrigin(QStringLiteral("https"), wide, 443, false)),
                 QStringLiteral("https://") + wide + QStringLiteral(":443"));

        // Each bad variant changes one part of a readable file. The first length field is set to
        // all-ones bytes, or to a length far beyond the data, or the flag byte after it is set to
        // 2, which is neither form.
        QByteArray nullString = recordedOriginFile;
        nullString.replace(0, 4, QByteArray(4, '\xff'));
        QByteArray huge = recordedOriginFile;
        huge.replace(0, 4, QByteArray::fromHex("ffffff7f"));
        QByteArray notABool = recordedOriginFile;
        notABool[4] = '\x02';
        // Empty data, data one byte short, one byte over, text and all-ones data each read as
        // nullopt rather than as a partial origin.
        for (const QByteArray& bad :
             {QByteArray(), recordedOriginFile.chopped(1), recordedOriginFile + '\0', nullString, huge,
              notABool, QByteArray("https://example.com\n"), QByteArray(64, '\xff')})
            QCOMPARE(WebKitGtkSiteData::originOfFile(bad), std::nullopt);
    }

    void originFoldersGoOnlyWhenTheirOriginIsReadAndNotKept()
    {
        Sandbox sandbox;
        const QString storage = QStringLiteral("storage/");
        // A salt file at the top is no origin folder and stays.
        QVERIFY(sandbox.writeFile(storage + "salt", "12345678"));
        QVERIFY(
            sandbox.writeFile(storage + "other/other/origin", originFile(QStringLiteral("other.example"))));
        QVERIFY(sandbox.writeFile(storage + "other/other/LocalStorage/localstorage.sqlite3", "x"));
        QVERIFY(
            sandbox.writeFile(storage + "kept/kept/origin", originFile(QStringLiteral("www.kept.example"))));
        // A page of a kept site with frames of two sites: only the other's goes, the page stays.
        QVERIFY(sandbox.writeFile(storage + "page/a/origin", originFile(QStringLiteral("kept.example"),
                                                                        QStringLiteral("kept.example"))));
        QVERIFY(sandbox.writeFile(storage + "page/b/origin",
                                  originFile(QStringLiteral("ads.example"), QStringLiteral("kept.example"))));
        // One level, as the Cache Storage folder has it.
        QVERIFY(sandbox.writeFile(storage + "flat/origin", originFile(QStringLiteral("flat.example"))));
        // Origin files that cannot be read: each folder stays.
        QVERIFY(sandbox.writeFile(storage + "missing/missing/IndexedDB/x", "x"));
        QVERIFY(sandbox.writeFile(storage + "empty/empty/origin", QByteArray()));
        // A valid origin followed by 64 KiB of extra bytes still counts as unreadable.
        QVERIFY(sandbox.writeFile(storage + "huge/huge/origin",
                                  originFile(QStringLiteral("other.example")) + QByteArray(64 * 1024, 'x')));
        QVERIFY(sandbox.writeFile(storage + "text/text/origin", "https://other.example\n"));
        QVERIFY(QDir().mkpath(sandbox.homePath(storage + "fifo/fifo")));
        // A FIFO would block a plain read; the pass must keep this folder without waiting on it.
        QCOMPARE(mkfifo(QFile::encodeName(sandbox.homePath(storage + "fifo/fifo/origin")).constData(), 0600),
                 0);
        QVERIFY(sandbox.writeFile("elsewhere/origin", originFile(QStringLiteral("other.example"))));
        QVERIFY(QDir().mkpath(sandbox.homePath(storage + "link/link")));
        // This origin file is a link to a readable file outside the storage folder. The folder
        // stays and the link's target is untouched.
        QVERIFY(QFile::link(sandbox.homePath("elsewhere/origin"),
                            sandbox.homePath(storage + "link/link/origin")));
        // A folder that is a link to one outside is never followed.
        QVERIFY(QFile::link(sandbox.homePath("elsewhere"), sandbox.homePath(storage + "outside")));

        const QString folder = sandbox.homePath(storage);
        const SecureRemoval removal(false);
        // With favourites unknown no folder goes, so the next call still sees the whole layout.
        QCOMPARE(WebKitGtkSiteData::clean(folder, QString(), KeepList{{}, true}, removal), 0);
        QCOMPARE(
            WebKitGtkSiteData::cleanOriginFolders(folder, keeping({QStringLiteral("kept.example")}), removal),
            3);

        QVERIFY(!QFileInfo::exists(folder + "other"));
        QVERIFY(!QFileInfo::exists(folder + "flat"));
        QVERIFY(!QFileInfo::exists(folder + "page/b"));
        // exists() follows links, so isSymLink() also accepts a link whose target is gone.
        for (const char* stays : {"salt", "kept/kept/origin", "page/a/origin", "missing/missing/IndexedDB/x",
                                  "empty/empty/origin", "huge/huge/origin", "text/text/origin",
                                  "fifo/fifo/origin", "link/link/origin", "outside"})
            QVERIFY2(QFileInfo(folder + QLatin1String(stays)).exists() ||
                         QFileInfo(folder + QLatin1String(stays)).isSymLink(),
                     stays);
        // The target of both links survives.
        QVERIFY(QFileInfo::exists(sandbox.homePath("elsewhere/origin")));
    }

    // Rows are deleted by host. other.com and it's.other.com go, while mail.kept.com, below the
    // kept site, and the row with a NULL host stay; that makes the count 2.
    void transportSecurityOfOtherSitesGoes()
    {
        Sandbox sandbox;
        const QString path = sandbox.homePath(QStringLiteral("hsts-storage.sqlite"));
        {
            // Scoped in a block so that this connection closes before the pass opens the database.
            Sqlite database;
            QVERIFY(database.open(path));
            // libsoup's table, as GNOME Web writes it.
            QVERIFY(database.executeNonQuery(
                QStringLiteral("CREATE TABLE soup_hsts_policies (id INTEGER PRIMARY KEY, host TEXT UNIQUE, "
                               "max_age INTEGER, expiry INTEGER, include_subdomains INTEGER);")));
            // The host with a quote mark is removed like any other, and the NULL host is kept.
            for (const QVariant& host :
                 {QVariant(QStringLiteral("other.com")), QVariant(QStringLiteral("mail.kept.com")),
                  QVariant(QStringLiteral("it's.other.com")), QVariant()})
                QVERIFY(database.executeNonQuery(
                    QStringLiteral(
                        "INSERT INTO soup_hsts_policies (host, max_age, expiry, include_subdomains) "
                        "VALUES (?, 1, 1, 0);"),
                    QVariantList{host}));
        }
        QCOMPARE(WebKitGtkSiteData::cleanTransportSecurity(path, keeping({QStringLiteral("kept.com")}),
                                                           SecureRemoval(true)),
                 2);
        Sqlite database;
        QVERIFY(database.open(path));
        const auto rows =
            database.executeQuery(QStringLiteral("SELECT host FROM soup_hsts_policies ORDER BY id;"));
        QVERIFY(rows);
        QCOMPARE(rows->size(), 2);
        QCOMPARE(rows->at(0).value(QStringLiteral("host")).toString(), QStringLiteral("mail.kept.com"));
        QVERIFY(rows->at(1).value(QStringLiteral("host")).isNull());
        // A database of another schema, and no database at all, are left alone.
        const QString other = sandbox.homePath(QStringLiteral("other.sqlite"));
        {
            Sqlite otherSchema;
            QVERIFY(otherSchema.open(other));
            QVERIFY(otherSchema.executeNonQuery(QStringLiteral("CREATE TABLE hosts (host TEXT);")));
        }
        // A table of another layout counts 0 even with nothing kept, and so does a file that is no
        // database at all.
        QCOMPARE(WebKitGtkSiteData::cleanTransportSecurity(other, keeping({}), SecureRemoval(false)), 0);
        QVERIFY(sandbox.writeFile(QStringLiteral("garbage.sqlite"), QByteArray(4096, 'x')));
        QCOMPARE(WebKitGtkSiteData::cleanTransportSecurity(sandbox.homePath(QStringLiteral("garbage.sqlite")),
                                                           keeping({}), SecureRemoval(false)),
                 0);
    }

    // Nothing is kept, so any row the pass could read would go. Yet version 8 is garbage bytes,
    // version 9 has a table of another layout, and version 7 is a FIFO; the count is 0, and the
    // version 9 row and the version 8 file stay.
    void serviceWorkersOfOtherSchemasOrUnreadableStay()
    {
        Sandbox sandbox;
        const QString folder = sandbox.homePath(QStringLiteral("serviceworkers"));
        QVERIFY(sandbox.writeFile(QStringLiteral("serviceworkers/Scripts/V1/salt"), "12345678"));
        QVERIFY(sandbox.writeFile(QStringLiteral("serviceworkers/ServiceWorkerRegistrations-8.sqlite3"),
                                  QByteArray(4096, 'x')));
        {
            Sqlite other;
            QVERIFY(other.open(folder + QStringLiteral("/ServiceWorkerRegistrations-9.sqlite3")));
            QVERIFY(other.executeNonQuery(QStringLiteral("CREATE TABLE Records (key TEXT, scope TEXT);")));
            QVERIFY(other.executeNonQuery(
                QStringLiteral("INSERT INTO Records VALUES ('k', 'https://other.com/');")));
        }
        QCOMPARE(mkfifo(QFile::encodeName(folder + QStringLiteral("/ServiceWorkerRegistrations-7.sqlite3"))
                            .constData(),
                        0600),
                 0);
        QCOMPARE(WebKitGtkSiteData::cleanServiceWorkers(folder, keeping({}), SecureRemoval(false)), 0);
        Sqlite other;
        QVERIFY(other.open(folder + QStringLiteral("/ServiceWorkerRegistrations-9.sqlite3")));
        QCOMPARE(other.executeQuery(QStringLiteral("SELECT key FROM Records;"))->size(), 1);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/ServiceWorkerRegistrations-8.sqlite3")));
    }

    void savedPasswordsAreTheItemsOfItsSchema()
    {
        Sandbox sandbox;
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        QCOMPARE(BrowserLogins::passwordStoreSites(schema), QStringList());
        QVERIFY(keyring.storeSchemaPassword(schema,
                                            {QStringLiteral("uri"), QStringLiteral("https://www.example.com"),
                                             QStringLiteral("username"), QStringLiteral("alice")},
                                            QStringLiteral("example")));
        // An item without "uri", or with one that is no web address, adds nothing.
        QVERIFY(keyring.storeSchemaPassword(schema, {QStringLiteral("username"), QStringLiteral("bob")},
                                            QStringLiteral("no uri")));
        QVERIFY(keyring.storeSchemaPassword(schema, {QStringLiteral("uri"), QStringLiteral("not an address")},
                                            QStringLiteral("bad uri")));
        // Other applications' passwords are not GNOME Web's.
        QVERIFY(keyring.storeInternetPassword(QStringLiteral("mail.other.example"), QStringLiteral("form"),
                                              QStringLiteral("carol")));
        QCOMPARE(BrowserLogins::passwordStoreSites(schema), QStringList{QStringLiteral("example.com")});
        // A store that cannot be read keeps every site.
        QVERIFY(keyring.lockLoginCollection());
        QCOMPARE(BrowserLogins::passwordStoreSites(schema), std::nullopt);
    }

    // The flatpak's data folder, with an epiphany folder inside, is where the pass looks for a
    // keyring of its own.
    void theFlatpaksOwnKeyringKeepsEverySite()
    {
        Sandbox sandbox;
        const QString flatpak = QStringLiteral(".var/app/org.gnome.Epiphany/data/");
        QVERIFY(QDir().mkpath(sandbox.homePath(flatpak + "epiphany")));
        // No password store on this bus and nothing of its own: no favourites, known as such.
        const auto favourites = [] {
            return WorkerAppDelegate::savedLoginFavourites(
                PassContext::forBrowser(Browser::GnomeWeb, SecureRemoval(false)));
        };
        QCOMPARE(favourites(), QStringList());
        QVERIFY(sandbox.writeFile(flatpak + "keyrings/default.keyring", "GnomeKeyring\n\r\0\n"));
        // Once a keyring file of its own exists, the answer becomes nullopt, meaning favourites
        // that cannot be known.
        QCOMPARE(favourites(), std::nullopt);
    }

    // The real GNOME Web under the built daemon: pages store their data, the favourite's password is
    // saved through GNOME Web's own question, the browser quits, the daemon sees GNOME Web quit and its
    // worker keeps only the favourite's data, which a new run of the browser finds again.
    void realGnomeWebKeepsOnlyTheFavouritesData()
    {
        // Skips rather than fails when the browser or the accessibility bus launcher is missing.
        if (!QFile::exists(epiphanyProgram))
            QSKIP("GNOME Web is not installed here (/usr/bin/epiphany)");
        if (!QFile::exists(accessibilityBus))
            QSKIP("the accessibility bus is not installed here (at-spi2-core)");
        Sandbox sandbox;
        // Notifications are turned on so that the daemon's quit pass posts one for the recorder.
        QVERIFY(sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}));
        AccessibilityBus accessibility(sandbox);
        QVERIFY(accessibility.isRunning());
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        NotificationRecorder recorder;
        QVERIFY(recorder.isRegistered());
        StoringServer server;
        QVERIFY(server.port() != 0);
        const QString favourite = QStringLiteral("127.0.0.1");
        const QString other = QStringLiteral("127.0.0.2");
        // A schema item without uri is present from the start. The later check that the store
        // lists exactly the favourite shows that it adds nothing.
        QVERIFY(keyring.storeSchemaPassword(schema, {QStringLiteral("username"), QStringLiteral("bob")},
                                            QStringLiteral("without uri")));
        // The daemon knows GNOME Web by its program at the system's place, here below the sandbox's root.
        const QString program = sandbox.rootPath(QStringLiteral("usr/bin/epiphany"));
        // The first browser runs from this copy.
        QVERIFY(RealBrowsers::installProgramFile(epiphanyProgram, program));
        // Held in an optional so that it can be stopped with reset() before the files are checked.
        auto daemon = std::make_optional<BuiltDaemon>(sandbox);
        QVERIFY(daemon->lists(QStringLiteral("org.gnome.Epiphany")));

        // The favourite's page is reached by signing in, and GNOME Web asks whether to save the password.
        RunningGnomeWeb browser(sandbox, program, {server.url(other), server.loginUrl(favourite)});
        QVERIFY(browser.isRunning());
        // The other site's storing page, and the favourite's page after sign-in, each report once,
        // so there are 2 reports of either kind; failed must then be empty.
        QVERIFY(waitFor([&] { return server.done().size() + server.failed().size() == 2; }, 60000));
        QCOMPARE(server.failed(), QStringList());
        // A helper script answers the browser's save-password question through the accessibility
        // bus, within a 90 s limit; its output is shown if it fails.
        const auto answer = BuiltSuite::runProgram(
            QStringLiteral("/usr/bin/python3"),
            {BuiltSuite::sourceDir() + QStringLiteral("/tests/worker/GnomeWebPrompt.py"),
             QStringLiteral("60")},
            sandbox, 90000);
        QVERIFY2(answer.finished && answer.exitCode == 0, answer.output.constData());
        QVERIFY(waitFor([&] { return BrowserLogins::passwordStoreSites(schema) == QStringList{favourite}; },
                        10000));
        const QString cookies = sandbox.homePath(profile + QStringLiteral("/cookies.sqlite"));
        // Each host has its session cookie, named with dots turned to underscores, and the
        // tracking cookie.
        const QSet<QString> stored{favourite + "/session_127_0_0_1", favourite + "/UIDtrack",
                                   other + "/session_127_0_0_2", other + "/UIDtrack"};
        QVERIFY(waitFor([&] { return cookiesOf(cookies) == stored; }, 10000));
        const QString storage = sandbox.homePath(profile + QStringLiteral("/storage"));
        const QString cacheStorage = sandbox.homePath(cache + QStringLiteral("/CacheStorage"));
        const QString origin = QStringLiteral("http://%1:") + QString::number(server.port());
        const QSet<QString> both{origin.arg(favourite), origin.arg(other)};
        QCOMPARE(originsBelow(storage), both);
        QCOMPARE(originsBelow(cacheStorage), both);
        const QString profileFolder = sandbox.homePath(profile);
        const QString scripts = profileFolder + QStringLiteral("/serviceworkers/Scripts/V1");
        QVERIFY(waitFor([&] { return workersOf(profileFolder) == both; }, 10000));
        // One scripts folder per registered origin.
        QCOMPARE(QDir(scripts).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);

        // While it runs, its profile stays whole, and the pass says so.
        const auto whileRunning = runWorker(sandbox);
        QVERIFY(whileRunning);
        QVERIFY2(whileRunning->contains("GNOME Web uses " + QFile::encodeName(profileFolder) +
                                        "; it is left for the next quit"),
                 whileRunning->constData());
        QCOMPARE(cookiesOf(cookies), stored);
        QCOMPARE(originsBelow(storage), both);
        // Its own notification, not the daemon's worker's.
        recorder.clear();

        // The browser's own quit is what the daemon must notice before its worker's pass runs.
        QVERIFY(browser.quit());
        QVERIFY(waitFor([&] { return !recorder.received().isEmpty(); }, 60000));
        QVERIFY2(recorder.received().first().body.endsWith(QStringLiteral(" removed from GNOME Web")),
                 qPrintable(recorder.received().first().body));
        // Waits until the worker process is gone, then stops the daemon so nothing more changes
        // the files.
        QVERIFY(waitFor([] { return !ProcessControl::isRunning(Names::BundleIdentifiers::worker); }, 30000));
        daemon.reset();
        // Only the favourite's session cookie is left; the tracking cookie goes even for the kept
        // site.
        QCOMPARE(cookiesOf(cookies), (QSet<QString>{favourite + "/session_127_0_0_1"}));
        // WebKit itself removes the folders that hold nothing but their origin file when it quits.
        QVERIFY(!originsBelow(storage).contains(origin.arg(other)));
        // Cache Storage and the service-worker registrations keep the favourite's origin alone.
        QCOMPARE(originsBelow(cacheStorage), QSet<QString>{origin.arg(favourite)});
        QCOMPARE(workersOf(profileFolder), QSet<QString>{origin.arg(favourite)});
        // Its scripts' folder is named by the salted hash of its origin.
        QFile salt(scripts + QStringLiteral("/salt"));
        QVERIFY(salt.open(QIODevice::ReadOnly));
        // The folder name is the SHA-256 of the salt's bytes followed by the origin in UTF-8, in
        // URL-safe Base64 without '=' padding; only that folder may remain.
        const QString kept = QString::fromLatin1(
            QCryptographicHash::hash(salt.readAll() + origin.arg(favourite).toUtf8(),
                                     QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        QCOMPARE(QDir(scripts).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{kept});
        const QString port = QString::number(server.port());
        const QString localStorage = sandbox.homePath(profile + QStringLiteral("/localstorage/"));
        // Local storage files and IndexedDB folders are named scheme_host_port. The favourite's
        // remain and the other's are gone.
        QVERIFY(QFileInfo::exists(localStorage + "http_127.0.0.1_" + port + ".localstorage"));
        QVERIFY(QDir(localStorage).entryList({"http_127.0.0.2_*"}, QDir::Files).isEmpty());
        const QString indexedDb = sandbox.homePath(profile + QStringLiteral("/databases/indexeddb/v1/"));
        QVERIFY(QFileInfo::exists(indexedDb + "http_127.0.0.1_" + port));
        QVERIFY(!QFileInfo::exists(indexedDb + "http_127.0.0.2_" + port));
        // The HTTP cache folder goes, while the HSTS database stays.
        QVERIFY(!QFileInfo::exists(sandbox.homePath(cache + QStringLiteral("/WebKitCache"))));
        QVERIFY(QFileInfo::exists(sandbox.homePath(cache + QStringLiteral("/hsts-storage.sqlite"))));

        // GNOME Web started again: the favourite finds its sign-in cookie and storage, the other site
        // nothing. Its last session is forgotten first, or restoring it would load the storing pages.
        QVERIFY(QFile::remove(sandbox.homePath(profile + QStringLiteral("/session_state.xml"))));
        // Both check pages open in one run, and each reports what it finds to /seen.
        RunningGnomeWeb again(sandbox, epiphanyProgram, {server.checkUrl(favourite), server.checkUrl(other)});
        QVERIFY(again.isRunning());
        QVERIFY(waitFor([&] { return server.seen().size() == 2; }, 60000));
        const QString host = QStringLiteral("%1:") + port;
        // The favourite reads its session cookie, and its host with port from both local storage
        // and IndexedDB, as the storing page wrote them. The other site reads nothing, so each of
        // its values is empty.
        QCOMPARE(server.seen().value(favourite),
                 QStringLiteral("session_127_0_0_1=1|%1|%1").arg(host.arg(favourite)));
        QCOMPARE(server.seen().value(other), QStringLiteral("||"));
        // Quits again, so that no browser is left for the destructor to kill.
        QVERIFY(again.quit());
    }
};

// Runs the slots under a QCoreApplication; the browser runs as a separate process.
QTEST_GUILESS_MAIN(GnomeWebTest)
#include "GnomeWebTest.moc"
