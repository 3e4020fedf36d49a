#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

class Sandbox;

// The real browsers of this machine, driven headless on loopback pages, for the tests that let them
// write their own profiles.
namespace RealBrowsers {

inline const QString chromiumProgram = QStringLiteral("/usr/bin/chromium");
inline const QString firefoxProgram = QStringLiteral("/usr/bin/firefox-esr");
// Where the distribution's packages keep the browsers' own programs and their files.
inline const QString chromiumFolder = QStringLiteral("/usr/lib/chromium");
inline const QString firefoxFolder = QStringLiteral("/usr/lib/firefox-esr");

} // namespace RealBrowsers

// A web server on 127.0.0.1 that sets a plain and a tracking cookie, a localStorage item and an
// IndexedDB value on "/set", and on "/check" writes down the cookies each host sends and the storage
// its page sees; "/cached?from=<host>" is a page with an image of that host, both for the browser's
// cache. A page counts as served once its script has reported.
class CookieServer : public QObject
{
public:
    CookieServer();

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QString url(const QString& host, const QString& path) const;
    // host -> the Cookie header of its last "/check" (empty text when none was sent).
    [[nodiscard]] const QHash<QString, QString>& checked() const { return m_checked; }
    // host -> what its last "/check" page saw: "<localStorage item>|<IndexedDB value>", each empty
    // when missing.
    [[nodiscard]] const QHash<QString, QString>& stored() const { return m_stored; }
    [[nodiscard]] int pagesServed() const { return m_pages; }
    void forgetChecks();

private:
    void answer(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QHash<QString, QString> m_checked;
    QHash<QString, QString> m_stored;
    int m_pages = 0;
};

// A session on Firefox's remote-control port (Marionette, port written by Firefox into
// "MarionetteActivePort" of the profile).
class Marionette
{
public:
    // Waits up to 30 s for the port, then opens a session.
    bool connect(const QString& profile);

    // The process of the Firefox connected to.
    [[nodiscard]] qint64 processIdentifier() const { return m_processIdentifier; }

    // The command's result; nullopt when it failed.
    std::optional<QJsonValue> command(const QString& name, const QJsonObject& parameters);

    // A script run in the current tab; its value, nullopt when it failed.
    std::optional<QJsonValue> script(const QString& source, const QJsonArray& arguments = {});

private:
    QTcpSocket m_socket;
    int m_lastId = 0;
    qint64 m_processIdentifier = 0;
};

// Firefox, headless, on its profile with the remote control on; killed if still running at the end.
// It quits through its own shutdown, asked over the remote control: a signal would lose the cookies it
// has not yet written, and a page closing its own window leaves Firefox running whenever another tab
// has opened beside it. `program` may be a copy of Firefox's own program.
class RunningFirefox
{
public:
    RunningFirefox(const Sandbox& sandbox, const QString& profile, const QStringList& urls,
                   const QString& program = RealBrowsers::firefoxProgram);
    ~RunningFirefox();
    RunningFirefox(const RunningFirefox&) = delete;
    RunningFirefox& operator=(const RunningFirefox&) = delete;

    QProcess& process() { return m_process; }
    // The remote control, connected on first use; nullptr when it could not be.
    Marionette* remote();
    // Asks Firefox to quit ("eAttemptQuit") or restart ("eRestart") and, for a quit, waits for its end.
    bool quit(const QString& flag = QStringLiteral("eAttemptQuit"));

private:
    QString m_profile;
    QProcess m_process;
    Marionette m_remote;
    bool m_connected = false;
};

// The built daemon, started with the sandbox's home and system root, for as long as it lives.
class BuiltDaemon
{
public:
    explicit BuiltDaemon(const Sandbox& sandbox);
    ~BuiltDaemon();
    BuiltDaemon(const BuiltDaemon&) = delete;
    BuiltDaemon& operator=(const BuiltDaemon&) = delete;

    // Whether the daemon lists `identifier` in enabledBrowsersArray, waiting up to 10 s.
    [[nodiscard]] bool lists(const QString& identifier) const;

private:
    const Sandbox& m_sandbox;
    QProcess m_process;
};

namespace RealBrowsers {

// Whether `server` has served `pages` pages in all, waiting up to 60 s while `browser` runs.
bool waitForPages(const CookieServer& server, int pages, QProcess& browser);

// Chromium, headless, on one page, with its data in `userDataDir` (relative to the home); it quits
// through its own shutdown. `program` may be a copy of Chromium's own program.
bool runChromium(const Sandbox& sandbox, CookieServer& server, const QString& url,
                 const QString& program = chromiumProgram,
                 const QString& userDataDir = QStringLiteral(".config/chromium"));

// Firefox, headless, on one page of its profile, quit once the page has been served.
bool runFirefox(const Sandbox& sandbox, CookieServer& server, const QString& profile, const QString& url,
                const QString& program = firefoxProgram);

// Preferences that open Firefox's remote-control port on a free port of Firefox's choosing and skip
// its first-run pages.
bool writeFirefoxPrefs(const QString& profile);

// A new Firefox profile "e2e" made by Firefox itself, with writeFirefoxPrefs; empty when it could
// not be made.
QString makeFirefoxProfile(const Sandbox& sandbox);

// A new Firefox profile in which `site` has set its cookies; empty when that failed.
QString firefoxProfileWithCookies(const Sandbox& sandbox, CookieServer& server, const QString& site);

// A password saved from a web form of `site`, as Firefox stores it.
bool saveFirefoxLogin(const QString& profile, const QString& site);

// A password saved from a web form of `site` ("http://host:port"), as Chromium stores it, in the
// "Login Data" at `loginData` (relative to the home).
bool saveChromiumLogin(const Sandbox& sandbox, const QString& site,
                       const QString& loginData = QStringLiteral(".config/chromium/Default/Login Data"));

// A copy of a browser's installed folder beside `target`: its program `program` as the file
// `target` of its own (a hard link, or a copy across file systems), so that the system names the
// copy as the running program, and every other file as a link to the original.
bool installProgramCopy(const QString& folder, const QString& program, const QString& target);

// The program file alone at `target` (a hard link, or a copy across file systems), for a program
// that finds its libraries and data by absolute paths.
bool installProgramFile(const QString& program, const QString& target);

// A column "browser" with a row for Chromium and one for Firefox, for cases run on each.
void addBrowserRows();
// Whether the real browser of that name is installed here.
bool isInstalled(const QString& browser);

// `browser` ("Chromium" or "Firefox") on the page "/cached?from=localhost" of 127.0.0.1, and the
// folder of the cache it wrote (Chromium's profile cache, Firefox's "cache2"); empty when that failed.
QString cachePage(const Sandbox& sandbox, CookieServer& server, const QString& browser);

// Whether `fileName` names an entry file of `browser`'s cache ("<hash>_0", or 40 hexadecimal digits).
bool isCacheEntry(const QString& browser, const QString& fileName);

// The built worker's pass for `browser`, with a password store running.
bool runWorker(const Sandbox& sandbox, const QString& browser);

} // namespace RealBrowsers
