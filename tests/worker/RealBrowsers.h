#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QProcess;
class QTcpSocket;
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

// A web server on 127.0.0.1 that sets a plain and a tracking cookie on "/set" and writes down the
// cookies each host sends on "/check".
class CookieServer : public QObject
{
public:
    CookieServer();

    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }
    [[nodiscard]] QString url(const QString& host, const QString& path) const;
    // host -> the Cookie header of its last "/check" (empty text when none was sent).
    [[nodiscard]] const QHash<QString, QString>& checked() const { return m_checked; }
    [[nodiscard]] int pagesServed() const { return m_pages; }
    void forgetChecks() { m_checked.clear(); }

private:
    void answer(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    QHash<QString, QString> m_checked;
    int m_pages = 0;
};

namespace RealBrowsers {

// Chromium, headless, on one page, with its data in `userDataDir` (relative to the home); it quits
// through its own shutdown. `program` may be a copy of Chromium's own program.
bool runChromium(const Sandbox& sandbox, CookieServer& server, const QString& url,
                 const QString& program = chromiumProgram,
                 const QString& userDataDir = QStringLiteral(".config/chromium"));

// Firefox, headless, on one page of its profile, quit once the page has been served.
bool runFirefox(const Sandbox& sandbox, CookieServer& server, const QString& profile, const QString& url,
                const QString& program = firefoxProgram);

// Preferences that open Firefox's remote-control port on a free port and skip its first-run pages.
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

// The built worker's pass for `browser`, with a password store running.
bool runWorker(const Sandbox& sandbox, const QString& browser);

} // namespace RealBrowsers
