/*
 * Builds browser installs in a sandboxed home and checks which folders and profiles the worker
 * finds, and what a pass changes or leaves alone. writeInstall sends each browser to a
 * Firefox-shaped or Chrome-shaped profile writer, which fills profiles with cookie jars, login
 * stores, site data and cache items. runPass runs the built worker with a keyring and a
 * notification recorder and returns the single message it shows. The tests then compare snapshot
 * lines before and after a pass or across two layouts, read what cookies are left, or read
 * PassContext::forBrowser's locations and profiles directly. Tests that change XDG_CONFIG_HOME or
 * XDG_DATA_HOME put the old value back right after the call that reads it.
 */
#include "CookieStores.h"
#include "LockHolder.h"
#include "NotificationRecorder.h"
#include "Sandbox.h"
#include "TestKeyring.h"
#include "TreeSnapshot.h"
#include "worker/PassContext.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QTest>
#include <sys/stat.h>

using CookieStores::Cookie;

namespace {

// Where one install keeps its data, relative to the home folder.
struct Install
{
    // Relative to the home. For Chrome-family browsers this holds "Local State" and the profile
    // folders; for Opera it is the profile itself; for the Firefox family it holds profiles.ini
    // and the profiles.
    QString folder;
    // Relative to the home. writeInstall gives each profile a subfolder here named as the profile,
    // except for Opera, whose profile writes straight into this folder.
    QString cache;
};

// Two favourite-site cookies (one of them tracking), and cookies of other sites.
const QList<Cookie> jar{{QStringLiteral(".example.com"), QStringLiteral("session"), 13300000000000001},
                        {QStringLiteral(".example.com"), QStringLiteral("SIDCC"), 13300000000000002},
                        {QStringLiteral("shop.example.xy"), QStringLiteral("cart"), 13300000000000003},
                        {QStringLiteral(".other.test"), QStringLiteral("pref"), 13300000000000004}};

// Firefox and the browsers built from it keep Firefox's layout.
bool isFirefox(const QString& browser)
{
    // Any name that maps to none of these three is given the Chrome-family layout by writeInstall,
    // and Opera is then split off from the rest.
    return Browsers::fromName(browser) == Browser::Firefox ||
           Browsers::fromName(browser) == Browser::LibreWolf ||
           Browsers::fromName(browser) == Browser::Waterfox;
}

// Writes the minimal "Local State" that lists the given profile names under profile.info_cache.
// For example, {"Default", "Profile 1"} becomes
// {"profile":{"info_cache":{"Default":{"name":"n"},"Profile 1":{"name":"n"}}}}, and an empty list
// gives an empty info_cache object.
bool writeLocalState(const Sandbox& sandbox, const QString& folder, const QStringList& profiles)
{
    // Names are put into the JSON as they stand, without escaping.
    QByteArray entries;
    // A comma goes before every entry except the first, so the object stays valid JSON for any
    // number of profiles.
    for (const QString& profile : profiles)
        entries += (entries.isEmpty() ? "" : ",") + ("\"" + profile.toUtf8() + "\":{\"name\":\"n\"}");
    return sandbox.writeFile(folder + QStringLiteral("/Local State"),
                             "{\"profile\":{\"info_cache\":{" + entries + "}}}");
}

// A Chrome-family profile as the browser leaves it: cookies (also under "Network/"), channel IDs,
// web databases, local storage, Flash data, application caches, a saved web-form login for
// accounts.example.com only in "Login Data", and the profile's cache folder.
bool writeChromeProfile(const Sandbox& sandbox, const QString& profile, const QString& cache, bool withLogin)
{
    // The same jar goes into both the legacy "Cookies" and "Network/Cookies", so both stores can
    // be checked for the same cookie left behind. Channel IDs cover the favourite site and one
    // other site.
    bool written =
        CookieStores::writeChrome(sandbox.homePath(profile + "/Cookies"), jar) &&
        CookieStores::writeChrome(sandbox.homePath(profile + "/Network/Cookies"), jar) &&
        CookieStores::writeChannelIds(sandbox.homePath(profile + "/Origin Bound Certs"),
                                      {QStringLiteral("example.com"), QStringLiteral("other.test")});
    // The web-database index names one database for each of the two origins, matching the per-site
    // folders written below.
    written =
        written && CookieStores::writeDatabase(
                       sandbox.homePath(profile + "/databases/Databases.db"),
                       {QStringLiteral("CREATE TABLE Databases (id INTEGER PRIMARY KEY AUTOINCREMENT, origin "
                                       "TEXT NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL, "
                                       "estimated_size INTEGER NOT NULL);"),
                        QStringLiteral("INSERT INTO Databases (origin, name, description, estimated_size) "
                                       "VALUES ('http_example.com_0', 'a', '', 1), "
                                       "('http_other.test_0', 'b', '', 1);")});
    // Each piece of per-site data is written for both the favourite site and the other site, so a
    // test can tell which site's files survive.
    for (const QString& site : {QStringLiteral("example.com"), QStringLiteral("other.test")}) {
        written =
            written && sandbox.writeFile(profile + "/databases/http_" + site + "_0/1", "db") &&
            sandbox.writeFile(profile + "/Local Storage/http_" + site + "_0.localstorage", "ls") &&
            sandbox.writeFile(profile + "/Local Storage/http_" + site + "_0.localstorage-journal", "j") &&
            sandbox.writeFile(profile + "/Pepper Data/Shockwave Flash/WritableRoot/#SharedObjects/R/" + site +
                                  "/a.sol",
                              "sol");
    }
    // The cache-like folders are written inside the profile, and one more file goes into the
    // profile's cache folder. "Preferences" is profile state that the tests later expect to find
    // still there.
    written = written && sandbox.writeFile(profile + "/Application Cache/Cache/data", "c") &&
              sandbox.writeFile(profile + "/GPUCache/data", "g") &&
              sandbox.writeFile(profile + "/Pepper Data/Shockwave Flash/CacheWritableAdobeRoot/x", "f") &&
              sandbox.writeFile(profile + "/Preferences", "{}") &&
              sandbox.writeFile(cache + "/Cache/data", "c");
    // Of these three entries, the tests expect only the .example.com site to keep its cookies, so
    // the other.test entry and the android entry must not count as kept sites.
    if (withLogin) {
        written = written &&
                  CookieStores::writeChromeLogins(sandbox.homePath(profile + "/Login Data"),
                                                  {{QStringLiteral("https://accounts.example.com/login"),
                                                    QStringLiteral("https://accounts.example.com/")},
                                                   {QStringLiteral("https://other.test/"),
                                                    QStringLiteral("https://other.test/"), 0, true},
                                                   {QStringLiteral("android://hash@com.shop.example.xy/"),
                                                    QStringLiteral("android://hash@com.shop.example.xy/")}});
    }
    // Every write is joined with &&, so after the first failure the later writes are skipped and
    // false comes back.
    return written;
}

// A Firefox profile: cookies, local storage rows, a web-form login for www.example.com only in
// "logins.json" (with `withLogin`), and its cache folder.
bool writeFirefoxProfile(const Sandbox& sandbox, const QString& profile, const QString& cache,
                         const QList<QByteArray>& cacheItems, bool withLogin)
{
    // Writes the cookies and the web-storage rows for two origins, plus prefs.js and an empty
    // ".parentlock". The lock file exists but nothing holds it, so the profile is not in use.
    bool written =
        CookieStores::writeMozilla(sandbox.homePath(profile + "/cookies.sqlite"), jar) &&
        CookieStores::writeDatabase(
            sandbox.homePath(profile + "/webappsstore.sqlite"),
            {QStringLiteral("CREATE TABLE webappsstore2 (originAttributes TEXT, originKey TEXT, scope TEXT, "
                            "key TEXT, value TEXT);"),
             QStringLiteral(
                 "CREATE UNIQUE INDEX origin_key_index ON webappsstore2(originAttributes, originKey, "
                 "key);"),
             QStringLiteral("INSERT INTO webappsstore2 VALUES ('', 'moc.elpmaxe.:https:443', "
                            "'moc.elpmaxe.:https:443', 'k', 'v'), ('', 'tset.rehto.:https:443', "
                            "'tset.rehto.:https:443', 'k', 'v');")}) &&
        sandbox.writeFile(profile + "/prefs.js", "//") && sandbox.writeFile(profile + "/.parentlock", "");
    // Each named cache item becomes a folder under the profile's cache with one file "x" in it.
    // This lets the two layouts, which have different item lists, be compared by their snapshots.
    for (const QByteArray& item : cacheItems)
        written =
            written && sandbox.writeFile(cache + QLatin1Char('/') + QString::fromLatin1(item) + "/x", "c");
    // "keep" is in neither item list. The layout test checks that it survives while startupCache
    // goes.
    written = written && sandbox.writeFile(cache + "/keep/x", "k");
    // Only the first profile gets logins.json. The second profile's file is absent unless a test
    // writes one, as the unreadable-logins rows do.
    if (withLogin) {
        written =
            written && sandbox.writeFile(profile + "/logins.json",
                                         CookieStores::firefoxLoginsJson(
                                             {{QStringLiteral("https://www.example.com")},
                                              {QStringLiteral("https://other.test"), QStringLiteral("Realm")},
                                              {QStringLiteral("chrome://FirefoxAccounts")}}));
    }
    // False if any write failed; later writes are skipped after the first failure.
    return written;
}

// The install of a distribution's or the browser's own package.
Install packageInstall(const QString& browser)
{
    // Returns folders for Firefox, LibreWolf and Brave. Any other name, Chromium included, gets
    // Chromium's package folders.
    if (Browsers::fromName(browser) == Browser::Firefox)
        return {QStringLiteral(".mozilla/firefox"), QStringLiteral(".cache/mozilla/firefox")};
    if (Browsers::fromName(browser) == Browser::LibreWolf)
        return {QStringLiteral(".librewolf"), QStringLiteral(".cache/librewolf")};
    if (Browsers::fromName(browser) == Browser::Brave)
        return {QStringLiteral(".config/BraveSoftware/Brave-Browser"),
                QStringLiteral(".cache/BraveSoftware/Brave-Browser")};
    return {QStringLiteral(".config/chromium"), QStringLiteral(".cache/chromium")};
}

// A Snap install keeps its profile in a revision folder, "snap/<name>/<revision>/...", which Snap's
// "current" link names; for such a folder the link is made.
bool linkSnapCurrent(const Sandbox& sandbox, const Install& install)
{
    // For example, "snap/brave/2345/.config/BraveSoftware/Brave-Browser" splits into "snap",
    // "brave", "2345", ... and gives the link snap/brave/current pointing to "2345". The path
    // "snap/chromium/common/chromium" has "common" third, which is no number, so no link is made
    // and true is returned.
    const QStringList parts = install.folder.split(QLatin1Char('/'));
    // Folders that are not inside a Snap need no link. Returning true lets the caller QVERIFY
    // every install the same way.
    if (parts.size() < 4 || parts.first() != QLatin1String("snap"))
        return true;
    bool isRevision = false;
    (void)parts.at(2).toUInt(&isRevision);
    if (!isRevision)
        return true;
    // The target is the bare revision name, so the link resolves inside snap/<name>. This is false
    // if the link can't be made, for example when "current" already exists.
    return QFile::link(parts.at(2), sandbox.homePath("snap/" + parts.at(1) + "/current"));
}

// Brave's Snap: its profile in a revision folder, its cache beside the revisions.
const QString braveSnap = QStringLiteral("snap/brave");
// All revisions share the one cache under "common", so two revisions written this way write the
// same cache files.
Install braveSnapInstall(const QString& revision)
{
    return {braveSnap + "/" + revision + "/.config/BraveSoftware/Brave-Browser",
            braveSnap + "/common/.cache/BraveSoftware/Brave-Browser"};
}

// Stands for a FIFO in place of a file.
const QByteArray fifo("<fifo>");

// The order matters. The first profile gets the saved login and is the one whose cookies the
// layout test reads. The last is the profile not in use in profileInUseIsLeftByteForByte. Both
// names match the Path entries that writeInstall puts in profiles.ini.
const QStringList firefoxProfiles{QStringLiteral("a1.default-esr"), QStringLiteral("b2.work")};

// The browser's data in one install: two profiles (Opera: its one), the first with the saved login.
bool writeInstall(const Sandbox& sandbox, const QString& browser, const Install& install, bool originalLayout)
{
    // The two layouts have different cache items. Only "startupCache" is in both, and it is the
    // item the layout test checks is gone.
    if (isFirefox(browser)) {
        const QList<QByteArray> items =
            originalLayout ? QList<QByteArray>{"Cache", "OfflineCache", "startupCache"}
                           : QList<QByteArray>{"cache2", "startupCache", "thumbnails", "jumpListCache"};
        // Profile1 comes before Profile0 in the file, and an Install section marks a1.default-esr
        // as default. The libreWolf test expects b2.work to be listed before a1.default-esr, which
        // follows this order.
        bool written =
            sandbox.writeFile(install.folder + "/profiles.ini",
                              "[Profile1]\nName=work\nIsRelative=1\nPath=b2.work\n\n"
                              "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
                              "[Profile0]\nName=default-esr\nIsRelative=1\nPath=a1.default-esr\n"
                              "Default=1\n\n[Install3B6073811A6ABF12]\nDefault=a1.default-esr\nLocked=1\n");
        // Only the first profile is given the saved login.
        for (const QString& profile : firefoxProfiles) {
            written = written && writeFirefoxProfile(sandbox, install.folder + "/" + profile,
                                                     install.cache + "/" + profile, items,
                                                     profile == firefoxProfiles.first());
        }
        return written;
    }
    // Opera has one profile, written straight into the install folder with no "Local State", and
    // its cache is the install's cache folder itself.
    if (Browsers::fromName(browser) == Browser::Opera)
        return writeChromeProfile(sandbox, install.folder, install.cache, true);
    // The other Chrome-family browsers list both profiles in "Local State", and only "Default"
    // gets "Login Data".
    const QStringList profiles{QStringLiteral("Default"), QStringLiteral("Profile 1")};
    bool written = writeLocalState(sandbox, install.folder, profiles);
    for (const QString& profile : profiles) {
        written = written && writeChromeProfile(sandbox, install.folder + "/" + profile,
                                                install.cache + "/" + profile, profile == profiles.first());
    }
    return written;
}

// Every item below `folder` by its path there, each with what it holds (a database by its rows), so
// that two layouts compare.
QStringList snapshot(const QString& folder)
{
    // rowsOf is passed so that a database is shown by its rows rather than by its bytes. QMap
    // iterates in key order, so the lines come sorted by path and two trees compare equal whatever
    // order the files were made in.
    const QMap<QString, QString> items = TreeSnapshot::contents(folder, &CookieStores::rowsOf);
    QStringList lines;
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        lines.append(it.key() + QLatin1Char(' ') + it.value());
    return lines;
}

// The two families name the cookie table and its host column differently. The tests compare the
// result with "host|name" strings such as ".example.com|session".
QStringList cookiesLeft(const Sandbox& sandbox, const QString& database, bool mozilla)
{
    return CookieStores::contents(sandbox.homePath(database),
                                  mozilla ? QStringLiteral("moz_cookies") : QStringLiteral("cookies"),
                                  mozilla ? QStringLiteral("host") : QStringLiteral("host_key"));
}

// runPass returns a default-built PassResult, with ran false, on any failed setup or run, so a
// test checks only ran before using message.
struct PassResult
{
    bool ran = false;
    QString message;
};

// Runs the worker for `browser` on the sandbox, with a password store that holds no web-form
// password, and returns the message it shows.
PassResult runPass(const Sandbox& sandbox, const QString& browser)
{
    // The keyring holds one internet password, for files.other.test. Since the layout test expects
    // other.test's cookies to go, this entry must not keep other.test as a site.
    TestKeyring keyring(sandbox);
    NotificationRecorder recorder;
    if (!keyring.isRunning() || !recorder.isRegistered() ||
        !keyring.storeInternetPassword(QStringLiteral("files.other.test"), QStringLiteral("ntlm"),
                                       QStringLiteral("alice")) ||
        !sandbox.writeDefaults({{QStringLiteral("displayNotifications"), true}}))
        return {};
    // The worker's only argument is the browser's display name, for example "Brave".
    const auto run =
        BuiltSuite::runProgram(BuiltSuite::executable(BuiltSuite::workerBundle()), {browser}, sandbox);
    // Exactly one notification is needed. None, or more than one, fails the run just as a nonzero
    // exit does.
    if (!run.finished || run.exitCode != 0 || recorder.received().size() != 1)
        return {};
    return {true, recorder.received().first().body};
}

} // namespace

// Lets QTest::addColumn and QFETCH carry Install values through the data tables.
Q_DECLARE_METATYPE(Install)

class BrowserLocationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a Linux install with the Library/... layout of a reference browser. The test
    // runs a pass on each layout and requires the same message and the same tree afterwards.
    void linuxInstallsAreCleanedAsTheFirstLayout_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<Install>("original");
        QTest::addColumn<Install>("installed");
        // The browser whose first layout is compared: the browser itself, or for a browser that never
        // had one, the browser it is built from.
        QTest::addColumn<QString>("reference");
        // These four Library/... layouts are the originals that every Linux row below is compared
        // against.
        const Install chromium{QStringLiteral("Library/Application Support/Chromium"),
                               QStringLiteral("Library/Caches/Chromium")};
        const Install chrome{QStringLiteral("Library/Application Support/Google/Chrome"),
                             QStringLiteral("Library/Caches/Google/Chrome")};
        const Install opera{QStringLiteral("Library/Application Support/com.operasoftware.Opera"),
                            QStringLiteral("Library/Caches/com.operasoftware.Opera")};
        const Install firefox{QStringLiteral("Library/Application Support/Firefox/Profiles"),
                              QStringLiteral("Library/Caches/Firefox/Profiles")};
        // An empty reference means the browser is compared against its own original layout.
        QTest::newRow("Chromium package") << QStringLiteral("Chromium") << chromium
                                          << Install{".config/chromium", ".cache/chromium"} << QString();
        QTest::newRow("Chromium Flatpak") << QStringLiteral("Chromium") << chromium
                                          << Install{".var/app/org.chromium.Chromium/config/chromium",
                                                     ".var/app/org.chromium.Chromium/cache/chromium"}
                                          << QString();
        QTest::newRow("Chromium Snap")
            << QStringLiteral("Chromium") << chromium
            << Install{"snap/chromium/common/chromium", "snap/chromium/common/.cache/chromium"} << QString();
        QTest::newRow("Google Chrome package")
            << QStringLiteral("Google Chrome") << chrome
            << Install{".config/google-chrome", ".cache/google-chrome"} << QString();
        QTest::newRow("Google Chrome Flatpak") << QStringLiteral("Google Chrome") << chrome
                                               << Install{".var/app/com.google.Chrome/config/google-chrome",
                                                          ".var/app/com.google.Chrome/cache/google-chrome"}
                                               << QString();
        QTest::newRow("Opera package")
            << QStringLiteral("Opera") << opera << Install{".config/opera", ".cache/opera"} << QString();
        QTest::newRow("Firefox legacy") << QStringLiteral("Firefox") << firefox
                                        << Install{".mozilla/firefox", ".cache/mozilla/firefox"} << QString();
        QTest::newRow("Firefox XDG") << QStringLiteral("Firefox") << firefox
                                     << Install{".config/mozilla/firefox", ".cache/mozilla/firefox"}
                                     << QString();
        QTest::newRow("Firefox Flatpak") << QStringLiteral("Firefox") << firefox
                                         << Install{".var/app/org.mozilla.firefox/.mozilla/firefox",
                                                    ".var/app/org.mozilla.firefox/cache/mozilla/firefox"}
                                         << QString();
        QTest::newRow("Firefox Snap")
            << QStringLiteral("Firefox") << firefox
            << Install{"snap/firefox/common/.mozilla/firefox", "snap/firefox/common/.cache/mozilla/firefox"}
            << QString();
        // Adds a row whose original layout is borrowed from referenceBrowser. An empty
        // referenceBrowser, as in the two Chrome channel rows, falls back to the browser itself in
        // the test.
        const auto relative = [](const char* row, const char* browser, const Install& reference,
                                 const char* referenceBrowser, const char* folder, const char* cache) {
            QTest::newRow(row) << QString::fromLatin1(browser) << reference
                               << Install{QString::fromLatin1(folder), QString::fromLatin1(cache)}
                               << QString::fromLatin1(referenceBrowser);
        };
        relative("Google Chrome beta", "Google Chrome", chrome, "", ".config/google-chrome-beta",
                 ".cache/google-chrome-beta");
        relative("Google Chrome unstable", "Google Chrome", chrome, "", ".config/google-chrome-unstable",
                 ".cache/google-chrome-unstable");
        relative("Brave package", "Brave", chromium, "Chromium", ".config/BraveSoftware/Brave-Browser",
                 ".cache/BraveSoftware/Brave-Browser");
        relative("Brave Nightly", "Brave", chromium, "Chromium",
                 ".config/BraveSoftware/Brave-Browser-Nightly", ".cache/BraveSoftware/Brave-Browser-Nightly");
        relative("Brave Flatpak", "Brave", chromium, "Chromium",
                 ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser",
                 ".var/app/com.brave.Browser/cache/BraveSoftware/Brave-Browser");
        // The number in the folder makes linkSnapCurrent create snap/brave/current pointing to
        // 2345. Without that link the pass would find no install here.
        relative("Brave Snap", "Brave", chromium, "Chromium",
                 "snap/brave/2345/.config/BraveSoftware/Brave-Browser",
                 "snap/brave/common/.cache/BraveSoftware/Brave-Browser");
        relative("Vivaldi package", "Vivaldi", chromium, "Chromium", ".config/vivaldi", ".cache/vivaldi");
        // Revision 117 gets its own "current" link in the same way.
        relative("Vivaldi Snap", "Vivaldi", chromium, "Chromium", "snap/vivaldi/117/.config/vivaldi",
                 "snap/vivaldi/common/.cache/vivaldi");
        relative("Vivaldi snapshot", "Vivaldi", chromium, "Chromium", ".config/vivaldi-snapshot",
                 ".cache/vivaldi-snapshot");
        relative("Microsoft Edge package", "Microsoft Edge", chromium, "Chromium", ".config/microsoft-edge",
                 ".cache/microsoft-edge");
        relative("Microsoft Edge beta", "Microsoft Edge", chromium, "Chromium", ".config/microsoft-edge-beta",
                 ".cache/microsoft-edge-beta");
        relative("Microsoft Edge Flatpak", "Microsoft Edge", chromium, "Chromium",
                 ".var/app/com.microsoft.Edge/config/microsoft-edge",
                 ".var/app/com.microsoft.Edge/cache/microsoft-edge");
        // The legacy and XDG rows share one cache folder, but each row runs in its own sandbox.
        relative("LibreWolf legacy", "LibreWolf", firefox, "Firefox", ".librewolf", ".cache/librewolf");
        relative("LibreWolf XDG", "LibreWolf", firefox, "Firefox", ".config/librewolf", ".cache/librewolf");
        relative("LibreWolf Flatpak", "LibreWolf", firefox, "Firefox",
                 ".var/app/io.gitlab.librewolf-community/.librewolf",
                 ".var/app/io.gitlab.librewolf-community/cache/librewolf");
        relative("Waterfox", "Waterfox", firefox, "Firefox", ".waterfox", ".cache/waterfox");
        relative("Waterfox Flatpak", "Waterfox", firefox, "Firefox",
                 ".var/app/net.waterfox.waterfox/.waterfox", ".var/app/net.waterfox.waterfox/cache/waterfox");
    }

    // Each layout gets a fresh sandbox. The data shape is always chosen by `browser`, but the pass
    // on the original layout runs as the reference browser. For example, Brave's Linux data is
    // compared with the Library/... Chromium layout cleaned by a Chromium pass.
    void linuxInstallsAreCleanedAsTheFirstLayout()
    {
        QFETCH(QString, browser);
        QFETCH(Install, original);
        QFETCH(Install, installed);
        QFETCH(QString, reference);
        // The rows leave reference empty when the browser is its own reference.
        if (reference.isEmpty())
            reference = browser;
        QStringList snapshots;
        QStringList messages;
        // The original layout runs first, so first() and last() below are the original and the
        // installed results.
        for (const bool originalLayout : {true, false}) {
            const Install& install = originalLayout ? original : installed;
            const QString passBrowser = originalLayout ? reference : browser;
            Sandbox sandbox;
            QVERIFY(writeInstall(sandbox, browser, install, originalLayout));
            QVERIFY(linkSnapCurrent(sandbox, install));
            const PassResult pass = runPass(sandbox, passBrowser);
            QVERIFY(pass.ran);
            // The notification names the browser: "... removed from Brave".
            QVERIFY2(pass.message.endsWith(QStringLiteral(" removed from ") + passBrowser),
                     qPrintable(pass.message));
            // Drops the browser name, so "... removed from Chromium" and "... removed from Brave"
            // compare equal.
            messages.append(pass.message.chopped(passBrowser.size()));
            // The folder's and the cache's lines are joined into one string per layout, so one
            // QCOMPARE covers both trees.
            snapshots.append(
                (snapshot(sandbox.homePath(install.folder)) + snapshot(sandbox.homePath(install.cache)))
                    .join(QLatin1Char('\n')));

            // Only the site of the browser's own saved login keeps its (non-tracking) cookies.
            const bool mozilla = isFirefox(browser);
            // This picks the profile that was given the saved login: the first Firefox profile,
            // Opera's single folder, or "Default".
            const QString profile = mozilla ? install.folder + "/" + firefoxProfiles.first()
                                    : Browsers::fromName(browser) == Browser::Opera
                                        ? install.folder
                                        : install.folder + "/Default";
            const QString cookies = profile + (mozilla ? "/cookies.sqlite" : "/Cookies");
            // Of the four cookies, only example.com's non-tracking "session" cookie stays. SIDCC
            // goes, as do the other sites' cookies.
            QCOMPARE(cookiesLeft(sandbox, cookies, mozilla),
                     QStringList{QStringLiteral(".example.com|session")});
            // Network/Cookies, channel IDs and local storage exist only in the Chrome-shaped
            // profile.
            if (!mozilla) {
                QCOMPARE(cookiesLeft(sandbox, profile + "/Network/Cookies", false),
                         QStringList{QStringLiteral(".example.com|session")});
                QCOMPARE(CookieStores::channelIds(sandbox.homePath(profile + "/Origin Bound Certs")),
                         QStringList{QStringLiteral("example.com")});
                QVERIFY(QFile::exists(
                    sandbox.homePath(profile + "/Local Storage/http_example.com_0.localstorage")));
                QVERIFY(!QFile::exists(
                    sandbox.homePath(profile + "/Local Storage/http_other.test_0.localstorage")));
                // The profile's cache folder goes as a whole. For Opera that is the install's
                // cache folder itself.
                QVERIFY(
                    !QFile::exists(sandbox.homePath(install.cache + (browser == "Opera" ? "" : "/Default"))));
            } else {
                // Inside the Firefox profile's cache, the unknown "keep" item stays and the known
                // startupCache goes.
                QVERIFY(QFile::exists(
                    sandbox.homePath(install.cache + "/" + firefoxProfiles.first() + "/keep/x")));
                QVERIFY(!QFile::exists(
                    sandbox.homePath(install.cache + "/" + firefoxProfiles.first() + "/startupCache")));
            }
            // Profile settings survive in both families.
            QVERIFY(QFile::exists(sandbox.homePath(profile + (mozilla ? "/prefs.js" : "/Preferences"))));
        }
        // Both layouts give the same message once the browser name is dropped, and the same tree.
        QCOMPARE(messages.last(), messages.first());
        QCOMPARE(snapshots.last(), snapshots.first());
    }

    // lock is relative to the install folder, and its first segment names the profile that is in
    // use.
    void profileInUseIsLeftByteForByte_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<Install>("install");
        QTest::addColumn<QString>("lock");
        QTest::newRow("Chromium local storage")
            << QStringLiteral("Chromium") << Install{".config/chromium", ".cache/chromium"}
            << QStringLiteral("Default/Local Storage/leveldb/LOCK");
        QTest::newRow("Firefox parent lock")
            << QStringLiteral("Firefox") << Install{".mozilla/firefox", ".cache/mozilla/firefox"}
            << QStringLiteral("a1.default-esr/.parentlock");
    }

    // The profile that holds the lock must come out byte for byte the same, cache included, while
    // the install's other profile is still cleaned.
    void profileInUseIsLeftByteForByte()
    {
        QFETCH(QString, browser);
        QFETCH(Install, install);
        QFETCH(QString, lock);
        Sandbox sandbox;
        // The Firefox install already has an empty ".parentlock", and the line after next just
        // rewrites it empty. The Chromium lock file is new.
        QVERIFY(writeInstall(sandbox, browser, install, false));
        // This is the first path segment: "Default" or "a1.default-esr".
        const QString busy = lock.section(QLatin1Char('/'), 0, 0);
        const QString other = isFirefox(browser) ? firefoxProfiles.last() : QStringLiteral("Profile 1");
        QVERIFY(sandbox.writeFile(install.folder + "/" + lock, ""));
        const QStringList before = snapshot(sandbox.homePath(install.folder + "/" + busy));
        const QStringList cacheBefore = snapshot(sandbox.homePath(install.cache + "/" + busy));
        const QStringList otherBefore = snapshot(sandbox.homePath(install.folder + "/" + other));

        // The lock stays held until the end of this function, so it covers the whole pass.
        LockHolder holder(sandbox.homePath(install.folder + "/" + lock));
        QVERIFY(holder.isLocked());
        QVERIFY(runPass(sandbox, browser).ran);
        QCOMPARE(snapshot(sandbox.homePath(install.folder + "/" + busy)), before);
        QCOMPARE(snapshot(sandbox.homePath(install.cache + "/" + busy)), cacheBefore);
        // The other profile of the same install is not in use: it is cleaned.
        QVERIFY(snapshot(sandbox.homePath(install.folder + "/" + other)) != otherBefore);
    }

    // target is the text of a SingletonLock link in "<host>-<pid>" form, and cleaned says whether
    // the pass may clean the install. A live pid on this host keeps the install. So does any pid
    // on another host: the "not-" prefix makes sure the host never matches. A pid whose process
    // has ended, or a regular file, lets the pass clean.
    void singletonLockDecidesForTheWholeFolder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("cleaned");
        // Starts a process that ends at once, so gonePid names a process that has finished.
        QProcess gone;
        gone.start(QStringLiteral("true"), QStringList());
        QVERIFY(gone.waitForStarted());
        const qint64 gonePid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const QString host = QSysInfo::machineHostName();
        QTest::newRow("alive here") << host + "-" + QString::number(QCoreApplication::applicationPid())
                                    << false;
        QTest::newRow("gone") << host + "-" + QString::number(gonePid) << true;
        QTest::newRow("another host") << QStringLiteral("not-") + host + "-1" << false;
        QTest::newRow("regular file") << QString() << true;
    }

    // The lock sits in the install folder, not in a profile, so it decides for both profiles and
    // the cache together.
    void singletonLockDecidesForTheWholeFolder()
    {
        QFETCH(QString, target);
        QFETCH(bool, cleaned);
        Sandbox sandbox;
        const Install install{QStringLiteral(".config/chromium"), QStringLiteral(".cache/chromium")};
        QVERIFY(writeInstall(sandbox, QStringLiteral("Chromium"), install, false));
        const QString lock = sandbox.homePath(install.folder + "/SingletonLock");
        // An empty target means a regular file instead of a link.
        if (target.isEmpty())
            QVERIFY(sandbox.writeFile(install.folder + "/SingletonLock", "vm-1"));
        else
            QVERIFY(QFile::link(target, lock));
        const QStringList before = snapshot(sandbox.homePath(install.folder));
        QVERIFY(runPass(sandbox, QStringLiteral("Chromium")).ran);
        // A cleaned install changes its tree and loses Default's cache folder. A kept one does
        // neither.
        QCOMPARE(snapshot(sandbox.homePath(install.folder)) != before, cleaned);
        QCOMPARE(QFile::exists(sandbox.homePath(install.cache + "/Default")), !cleaned);
    }

    // Each row spoils one login store in one profile. fifo replaces the file with a named pipe. An
    // empty contents means a database whose logins table has another schema.
    void unreadableSavedLoginsKeepEverySite_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("Login Data corrupt")
            << QStringLiteral("Chromium") << QStringLiteral("Profile 1/Login Data")
            << QByteArray("SQLite format 3\0garbage garbage", 31);
        QTest::newRow("Login Data For Account other schema")
            << QStringLiteral("Chromium") << QStringLiteral("Default/Login Data For Account") << QByteArray();
        QTest::newRow("logins.json truncated")
            << QStringLiteral("Firefox") << QStringLiteral("b2.work/logins.json")
            << QByteArray("{\"nextId\":2,\"logins\":[{\"hostname\":\"https://");
        QTest::newRow("logins.json not an object")
            << QStringLiteral("Firefox") << QStringLiteral("b2.work/logins.json") << QByteArray("[]");
        QTest::newRow("Brave Login Data a FIFO")
            << QStringLiteral("Brave") << QStringLiteral("Profile 1/Login Data") << fifo;
        QTest::newRow("LibreWolf logins.json truncated")
            << QStringLiteral("LibreWolf") << QStringLiteral("b2.work/logins.json")
            << QByteArray("{\"nextId\":2,\"logins\":[{\"hostname\":\"https://");
    }

    // With any saved-login store unreadable, every site keeps its cookies in every profile of the
    // install, and only the tracking cookie goes.
    void unreadableSavedLoginsKeepEverySite()
    {
        QFETCH(QString, browser);
        QFETCH(QString, file);
        QFETCH(QByteArray, contents);
        Sandbox sandbox;
        // The rows' browsers, Chromium, Firefox, Brave and LibreWolf, each map to their own
        // package folders.
        const Install install = packageInstall(browser);
        QVERIFY(writeInstall(sandbox, browser, install, false));
        // The written file is removed first, because mkfifo fails if the path exists. 0600 leaves
        // the pipe to the owner alone.
        if (contents == fifo) {
            (void)QFile::remove(sandbox.homePath(install.folder + "/" + file));
            QCOMPARE(
                ::mkfifo(QFile::encodeName(sandbox.homePath(install.folder + "/" + file)).constData(), 0600),
                0);
        } else if (contents.isEmpty()) {
            QVERIFY(CookieStores::writeDatabase(sandbox.homePath(install.folder + "/" + file),
                                                {QStringLiteral("CREATE TABLE logins (origin_url TEXT);")}));
        } else {
            QVERIFY(sandbox.writeFile(install.folder + "/" + file, contents));
        }
        QVERIFY(runPass(sandbox, browser).ran);
        // Every site stays; only the tracking cookie goes, in every profile.
        const bool mozilla = isFirefox(browser);
        // The lists come out sorted by host, as the expected strings are.
        for (const QString& profile :
             mozilla ? firefoxProfiles
                     : QStringList{QStringLiteral("Default"), QStringLiteral("Profile 1")}) {
            QCOMPARE(cookiesLeft(sandbox,
                                 install.folder + "/" + profile + (mozilla ? "/cookies.sqlite" : "/Cookies"),
                                 mozilla),
                     (QStringList{QStringLiteral(".example.com|session"), QStringLiteral(".other.test|pref"),
                                  QStringLiteral("shop.example.xy|cart")}));
        }
    }

    // Besides the garbage line, profiles.ini lists a relative profile, an absolute one, one that
    // climbs out with "..", a missing one, a link, a folder outside the home, the relative profile
    // again by absolute path, and an entry with a bare "Path". Only rel.default and abs.other are
    // expected, in that order. profilesInUse is empty because no lock file was written.
    void profilesIniIsReadSafely()
    {
        Sandbox sandbox;
        const QString root = QStringLiteral(".mozilla/firefox");
        QVERIFY(QDir().mkpath(sandbox.homePath(root + "/rel.default")));
        QVERIFY(QDir().mkpath(sandbox.homePath("Profiles/abs.other")));
        QVERIFY(QDir().mkpath(sandbox.homePath("elsewhere")));
        QVERIFY(QFile::link(sandbox.homePath("elsewhere"), sandbox.homePath(root + "/linked")));
        const QString outside = QDir::tempPath();
        QVERIFY(sandbox.writeFile(root + "/profiles.ini",
                                  "garbage line\n[Profile0]\nIsRelative=1\nPath=rel.default\n"
                                  "[Profile1]\nIsRelative=0\nPath=" +
                                      sandbox.homePath("Profiles/abs.other").toUtf8() +
                                      "\n[Profile2]\nIsRelative=1\nPath=../../elsewhere\n"
                                      "[Profile3]\nIsRelative=1\nPath=missing\n"
                                      "[Profile4]\nIsRelative=1\nPath=linked\n"
                                      "[Profile5]\nIsRelative=0\nPath=" +
                                      outside.toUtf8() + "\n[Profile6]\nIsRelative=0\nPath=" +
                                      sandbox.homePath(root + "/rel.default").toUtf8() +
                                      "\n[Profile7]\nPath\n[Install1]\nDefault=rel.default\n"));
        // Only the profile list is built here; no pass runs, so nothing on disk changes.
        const PassContext context = PassContext::forBrowser(Browser::Firefox, SecureRemoval(false));
        QStringList folders;
        for (const BrowserProfile& profile : context.profiles)
            folders.append(profile.folder);
        // The folder listed twice (relative and absolute) is one profile.
        QCOMPARE(folders, (QStringList{sandbox.homePath(root + "/rel.default"),
                                       sandbox.homePath("Profiles/abs.other")}));
        QVERIFY(context.profilesInUse.isEmpty());
    }

    // ".config/chromium" is a link to the real install, and the Snap's folder is reached through
    // the link snap/chromium. With neither followed, no location is found at all.
    void linkedLocationsAreNotFollowed()
    {
        Sandbox sandbox;
        QVERIFY(writeInstall(sandbox, QStringLiteral("Chromium"),
                             {QStringLiteral("real/chromium"), QStringLiteral("real/cache")}, false));
        QVERIFY(QDir().mkpath(sandbox.homePath(".config")));
        QVERIFY(QFile::link(sandbox.homePath("real/chromium"), sandbox.homePath(".config/chromium")));
        // The Snap folder is reached through a link on the way.
        QVERIFY(QDir().mkpath(sandbox.homePath("snap-data/common")));
        QVERIFY(QDir().mkpath(sandbox.homePath("snap")));
        QVERIFY(QFile::link(sandbox.homePath("snap-data"), sandbox.homePath("snap/chromium")));
        QVERIFY(QDir().mkpath(sandbox.homePath("snap/chromium/common/chromium")));
        QVERIFY(PassContext::forBrowser(Browser::Chromium, SecureRemoval(false)).locations.isEmpty());
    }

    // Browsers, or channels of one, that share a folder through a link: a link is never followed,
    // so each real folder is one install's and a pass of another browser leaves it byte for byte.
    void foldersSharedThroughLinksBelongToOneInstall()
    {
        // Real installs exist only for Chromium, Vivaldi and Brave's beta. Brave-Browser and
        // vivaldi-snapshot are links to the other installs, and the beta's cache path is a link to
        // Chromium's cache.
        Sandbox sandbox;
        const Install chromium{QStringLiteral(".config/chromium"), QStringLiteral(".cache/chromium")};
        QVERIFY(writeInstall(sandbox, QStringLiteral("Chromium"), chromium, false));
        QVERIFY(
            writeInstall(sandbox, QStringLiteral("Vivaldi"), {".config/vivaldi", ".cache/vivaldi"}, false));
        QVERIFY(QDir().mkpath(sandbox.homePath(".config/BraveSoftware")));
        QVERIFY(QDir().mkpath(sandbox.homePath(".cache/BraveSoftware")));
        QVERIFY(QFile::link(sandbox.homePath(".config/chromium"),
                            sandbox.homePath(".config/BraveSoftware/Brave-Browser")));
        QVERIFY(
            QFile::link(sandbox.homePath(".config/vivaldi"), sandbox.homePath(".config/vivaldi-snapshot")));
        // A Brave of its own whose cache folder leads to Chromium's.
        const Install braveBeta{QStringLiteral(".config/BraveSoftware/Brave-Browser-Beta"),
                                QStringLiteral("brave-beta-cache")};
        QVERIFY(writeInstall(sandbox, QStringLiteral("Brave"), braveBeta, false));
        QVERIFY(QFile::link(sandbox.homePath(".cache/chromium"),
                            sandbox.homePath(".cache/BraveSoftware/Brave-Browser-Beta")));

        // Brave finds only its beta install. The linked Brave-Browser counts for nothing.
        const PassContext brave = PassContext::forBrowser(Browser::Brave, SecureRemoval(false));
        QCOMPARE(brave.locations.size(), 1);
        QCOMPARE(brave.locations.first().folder, sandbox.homePath(braveBeta.folder));
        // Vivaldi's linked snapshot channel adds no second location and no duplicate profiles.
        const PassContext vivaldi = PassContext::forBrowser(Browser::Vivaldi, SecureRemoval(false));
        QCOMPARE(vivaldi.locations.size(), 1);
        QCOMPARE(vivaldi.profiles.size(), 2);

        // Chromium's folder and cache are taken before the pass. They must be unchanged
        // afterwards, even though Brave beta's cache path leads there.
        const QStringList before =
            snapshot(sandbox.homePath(chromium.folder)) + snapshot(sandbox.homePath(chromium.cache));
        QVERIFY(runPass(sandbox, QStringLiteral("Brave")).ran);
        QCOMPARE(snapshot(sandbox.homePath(chromium.folder)) + snapshot(sandbox.homePath(chromium.cache)),
                 before);
        // The beta's own profile is still cleaned.
        QCOMPARE(cookiesLeft(sandbox, braveBeta.folder + "/Default/Cookies", false),
                 QStringList{QStringLiteral(".example.com|session")});
    }

    // Snap's "current" names the revision in use: its profile is cleaned, the others' stay as they are.
    void snapProfileIsCleanedInTheCurrentRevisionOnly()
    {
        // The older revision is written first, and both revisions share the cache under "common".
        // The link is made here by hand, because writeInstall does not call linkSnapCurrent.
        Sandbox sandbox;
        const Install current = braveSnapInstall(QStringLiteral("2345"));
        const Install older = braveSnapInstall(QStringLiteral("2301"));
        QVERIFY(writeInstall(sandbox, QStringLiteral("Brave"), older, false));
        QVERIFY(writeInstall(sandbox, QStringLiteral("Brave"), current, false));
        QVERIFY(QFile::link(QStringLiteral("2345"), sandbox.homePath(braveSnap + "/current")));
        const QStringList olderBefore = snapshot(sandbox.homePath(braveSnap + "/2301"));

        const PassContext context = PassContext::forBrowser(Browser::Brave, SecureRemoval(false));
        QCOMPARE(context.locations.size(), 1);
        // Of the two revisions, only the one "current" names becomes a location, and its cache
        // comes from "common".
        QCOMPARE(context.locations.first().folder, sandbox.homePath(current.folder));
        QCOMPARE(context.locations.first().cacheFolder, sandbox.homePath(current.cache));
        QCOMPARE(context.profiles.size(), 2);

        QVERIFY(runPass(sandbox, QStringLiteral("Brave")).ran);
        QCOMPARE(cookiesLeft(sandbox, current.folder + "/Default/Cookies", false),
                 QStringList{QStringLiteral(".example.com|session")});
        // The shared cache's Default folder is removed even though the older revision wrote it
        // too. The snapshot below covers only the older revision's folder, not the shared cache.
        QVERIFY(!QFile::exists(sandbox.homePath(current.cache + "/Default")));
        QCOMPARE(snapshot(sandbox.homePath(braveSnap + "/2301")), olderBefore);
    }

    // A "current" that is no link to a plain revision folder inside the Snap's folder names no
    // install: nothing there or where it points is touched.
    void snapCurrentLeadingElsewhereCleansNothing_data()
    {
        // The placeholders "<revision>" and "<outside>" are replaced with absolute paths in the
        // test.
        QTest::addColumn<QString>("target");  // empty: "current" is a folder
        // An empty planted means no extra install is written.
        QTest::addColumn<QString>("planted"); // an install where the target leads, relative to the home
        QTest::newRow("outside the Snap's folder")
            << QStringLiteral("../brave-old")
            << QStringLiteral("snap/brave-old/.config/BraveSoftware/Brave-Browser");
        // This points to the real revision folder, but by an absolute path.
        QTest::newRow("absolute") << QStringLiteral("<revision>") << QString();
        QTest::newRow("absolute outside the home") << QStringLiteral("<outside>") << QString();
        QTest::newRow("parent") << QStringLiteral("..")
                                << QStringLiteral("snap/.config/BraveSoftware/Brave-Browser");
        // "." makes current the Snap's folder itself, where an install has been planted.
        QTest::newRow("itself") << QStringLiteral(".")
                                << QStringLiteral("snap/brave/.config/BraveSoftware/Brave-Browser");
        QTest::newRow("a link") << QStringLiteral("linked") << QString();
        QTest::newRow("a file") << QStringLiteral("revision-file") << QString();
        QTest::newRow("dangling") << QStringLiteral("9999") << QString();
        // The same revision, named with a trailing slash.
        QTest::newRow("trailing slash") << QStringLiteral("2345/") << QString();
        QTest::newRow("a folder") << QString()
                                  << QStringLiteral("snap/brave/current/.config/BraveSoftware/Brave-Browser");
    }

    // Beside revision 2345, the test plants an install outside the home, installs where the
    // relative targets lead, a link to a link ("linked") and a plain file. For each target, no
    // location may be found, and the whole snap tree and the outside folder must be unchanged
    // after the pass.
    void snapCurrentLeadingElsewhereCleansNothing()
    {
        QFETCH(QString, target);
        QFETCH(QString, planted);
        Sandbox sandbox;
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const Install revision = braveSnapInstall(QStringLiteral("2345"));
        QVERIFY(writeInstall(sandbox, QStringLiteral("Brave"), revision, false));
        // A Brave install outside the home, in the shape of a revision folder.
        const QString outsideProfile = outside.path() + "/.config/BraveSoftware/Brave-Browser";
        QVERIFY(QDir().mkpath(outsideProfile + "/Default"));
        // The outside install copies revision 2345's "Local State" and has a cookie jar, so it
        // would be cleaned if it were reached.
        QVERIFY(
            QFile::copy(sandbox.homePath(revision.folder + "/Local State"), outsideProfile + "/Local State"));
        QVERIFY(CookieStores::writeChrome(outsideProfile + "/Default/Cookies", jar));
        // The planted install's cache sits beside it with a "-cache" suffix.
        if (!planted.isEmpty())
            QVERIFY(writeInstall(sandbox, QStringLiteral("Brave"), {planted, planted + "-cache"}, false));
        QVERIFY(QFile::link(QStringLiteral("2345"), sandbox.homePath(braveSnap + "/linked")));
        QVERIFY(sandbox.writeFile(braveSnap + "/revision-file", "2345"));
        if (!target.isEmpty()) {
            target.replace(QStringLiteral("<revision>"), sandbox.homePath(braveSnap + "/2345"));
            target.replace(QStringLiteral("<outside>"), outside.path());
            QVERIFY(QFile::link(target, sandbox.homePath(braveSnap + "/current")));
        }
        const QStringList before =
            snapshot(sandbox.homePath(QStringLiteral("snap"))) + snapshot(outside.path());

        QVERIFY(PassContext::forBrowser(Browser::Brave, SecureRemoval(false)).locations.isEmpty());
        QVERIFY(runPass(sandbox, QStringLiteral("Brave")).ran);
        QCOMPARE(snapshot(sandbox.homePath(QStringLiteral("snap"))) + snapshot(outside.path()), before);
    }

    // LibreWolf's two homes: a profile both lists is one, a listed link or a folder outside the home
    // none.
    void libreWolfProfilesCountOnceAndOnlyInTheHome()
    {
        Sandbox sandbox;
        const Install legacy{QStringLiteral(".librewolf"), QStringLiteral(".cache/librewolf")};
        QVERIFY(writeInstall(sandbox, QStringLiteral("LibreWolf"), legacy, false));
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        QVERIFY(QDir().mkpath(sandbox.homePath(".config/librewolf/own.default")));
        QVERIFY(QFile::link(sandbox.homePath(".librewolf/b2.work"),
                            sandbox.homePath(".config/librewolf/linked")));
        QVERIFY(sandbox.writeFile(
            ".config/librewolf/profiles.ini",
            "[Profile0]\nIsRelative=0\nPath=" + sandbox.homePath(".librewolf/a1.default-esr").toUtf8() +
                "\n[Profile1]\nIsRelative=0\nPath=" + outside.path().toUtf8() +
                "\n[Profile2]\nIsRelative=1\nPath=linked\n"
                "[Profile3]\nIsRelative=1\nPath=own.default\n"));
        const PassContext context = PassContext::forBrowser(Browser::LibreWolf, SecureRemoval(false));
        QStringList folders;
        for (const BrowserProfile& profile : context.profiles)
            folders.append(profile.folder);
        QCOMPARE(folders, (QStringList{sandbox.homePath(".librewolf/b2.work"),
                                       sandbox.homePath(".librewolf/a1.default-esr"),
                                       sandbox.homePath(".config/librewolf/own.default")}));
    }

    // A Chrome-family install whose "Local State" is missing, not JSON or of another shape names no
    // profile: nothing of it is touched.
    void braveWithoutAReadableLocalStateIsLeftAlone_data()
    {
        // An empty value leaves "Local State" removed. "not text" has an explicit length so that
        // its NUL is kept.
        QTest::addColumn<QByteArray>("localState");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"profile\":{\"info_cache\":{\"Default\":");
        QTest::newRow("other shape") << QByteArray("{\"profile\":{\"info_cache\":[\"Default\"]}}");
        QTest::newRow("not text") << QByteArray("\xff\xfe\0\x01", 4);
    }

    // The file writeInstall made is removed first, and then written again only for rows that have
    // contents. The install folder and its cache must come out unchanged.
    void braveWithoutAReadableLocalStateIsLeftAlone()
    {
        QFETCH(QByteArray, localState);
        Sandbox sandbox;
        const Install brave{QStringLiteral(".config/BraveSoftware/Brave-Browser"),
                            QStringLiteral(".cache/BraveSoftware/Brave-Browser")};
        QVERIFY(writeInstall(sandbox, QStringLiteral("Brave"), brave, false));
        const QString localStatePath = sandbox.homePath(brave.folder + "/Local State");
        QVERIFY(QFile::remove(localStatePath));
        if (!localState.isEmpty())
            QVERIFY(sandbox.writeFile(brave.folder + "/Local State", localState));
        const QStringList before =
            snapshot(sandbox.homePath(brave.folder)) + snapshot(sandbox.homePath(brave.cache));
        QVERIFY(runPass(sandbox, QStringLiteral("Brave")).ran);
        QCOMPARE(snapshot(sandbox.homePath(brave.folder)) + snapshot(sandbox.homePath(brave.cache)), before);
    }

    // folders() calls forBrowser again on each use, so the second call sees the "Local State"
    // written between the two calls.
    void operaKeepsItsProfileInDefaultOrInItsFolder()
    {
        Sandbox sandbox;
        QVERIFY(QDir().mkpath(sandbox.homePath(".config/opera")));
        const auto folders = [] {
            QStringList found;
            for (const BrowserProfile& profile :
                 PassContext::forBrowser(Browser::Opera, SecureRemoval(false)).profiles)
                found.append(profile.folder);
            return found;
        };
        // With no "Local State", the install folder itself is Opera's profile.
        QCOMPARE(folders(), QStringList{sandbox.homePath(".config/opera")});
        QVERIFY(writeLocalState(sandbox, ".config/opera", {QStringLiteral("Default")}));
        QCOMPARE(folders(), QStringList{sandbox.homePath(".config/opera/Default")});
    }

    // With XDG_CONFIG_HOME inside the home, both cfg/chromium and .config/chromium are found. The
    // cache stays .cache/chromium, so it does not follow XDG_CONFIG_HOME. With XDG_CONFIG_HOME set
    // to the temporary folder, only .config/chromium is found.
    void xdgFoldersCountOnlyInsideTheHome()
    {
        Sandbox sandbox;
        QVERIFY(QDir().mkpath(sandbox.homePath("cfg/chromium")));
        QVERIFY(QDir().mkpath(sandbox.homePath(".config/chromium")));
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.homePath("cfg")));
        const auto inside = PassContext::forBrowser(Browser::Chromium, SecureRemoval(false)).locations;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir::tempPath()));
        const auto outside = PassContext::forBrowser(Browser::Chromium, SecureRemoval(false)).locations;
        // The old value is put back before the checks, so a failed check can't leave the changed
        // value for later tests.
        qputenv("XDG_CONFIG_HOME", old);
        QCOMPARE(inside.size(), 2);
        QCOMPARE(inside.last().folder, sandbox.homePath("cfg/chromium"));
        QCOMPARE(inside.last().cacheFolder, sandbox.homePath(".cache/chromium"));
        QCOMPARE(outside.size(), 1);
    }

    // The Flatpak's epiphany folder is a link to .local/share/epiphany, so it adds no profile.
    // Each real install has one profile, its folder itself, with .local/share listed before
    // XDG_DATA_HOME's folder.
    void gnomeWebKeepsOneProfilePerInstall()
    {
        Sandbox sandbox;
        QVERIFY(QDir().mkpath(sandbox.homePath(".local/share/epiphany")));
        QVERIFY(QDir().mkpath(sandbox.homePath("data/epiphany")));
        // The Flatpak's folder is a link to the other install's: never followed.
        QVERIFY(QDir().mkpath(sandbox.homePath(".var/app/org.gnome.Epiphany/data")));
        QVERIFY(QFile::link(sandbox.homePath(".local/share/epiphany"),
                            sandbox.homePath(".var/app/org.gnome.Epiphany/data/epiphany")));
        const QByteArray old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(sandbox.homePath("data")));
        const PassContext context = PassContext::forBrowser(Browser::GnomeWeb, SecureRemoval(false));
        qputenv("XDG_DATA_HOME", old);
        QStringList folders;
        for (const BrowserProfile& profile : context.profiles)
            folders.append(profile.folder);
        QCOMPARE(folders,
                 (QStringList{sandbox.homePath(".local/share/epiphany"), sandbox.homePath("data/epiphany")}));
        QCOMPARE(context.locations.first().cacheFolder, sandbox.homePath(".cache/epiphany"));
        // The first location names two items to clear inside .cache/epiphany.
        QCOMPARE(context.locations.first().cacheItems, (QList<QByteArray>{"WebKitCache", "thumbnails"}));
    }
};

// Runs the slots without a GUI. The moc file is included because the Q_OBJECT class is declared in
// this .cpp.
QTEST_GUILESS_MAIN(BrowserLocationsTest)
#include "BrowserLocationsTest.moc"
