/*
 * Checks the static browser table from common/Browser.h for consistency. Every row's name must
 * parse back to its browser, and names and bundle identifiers must be unique. The probe order must
 * hold each browser once, quit events must map to browsers by name (or, for Opera, by identifier),
 * and each family's rows must carry the fields their steps read. Nothing here writes; each test
 * only reads the Browsers functions.
 */
#include "common/Browser.h"
#include "common/Names.h"

#include <QSet>
#include <QTest>

#include <algorithm>

class BrowserTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // For each row, fromName must give its browser and row() must return that very row object,
    // since the addresses are compared. The names together must equal the thirteen Names
    // constants.
    void namesParseExactlyAndOnce()
    {
        QSet<QString> names;
        for (const BrowserRow& row : Browsers::table()) {
            QCOMPARE(Browsers::fromName(QString(row.name)), row.browser);
            QCOMPARE(&Browsers::row(row.browser), &row);
            names.insert(row.name);
        }
        QCOMPARE(names, (QSet<QString>{
                            Names::Browsers::safari, Names::Browsers::webKit, Names::Browsers::googleChrome,
                            Names::Browsers::chromium, Names::Browsers::camino, Names::Browsers::firefox,
                            Names::Browsers::opera, Names::Browsers::brave, Names::Browsers::vivaldi,
                            Names::Browsers::microsoftEdge, Names::Browsers::libreWolf,
                            Names::Browsers::waterfox, Names::Browsers::gnomeWeb}));
        // Parsing is exact: lower case, a trailing space, a non-browser word and a shortened name
        // all give nullopt. Only the full "Microsoft Edge" matches.
        QCOMPARE(Browsers::fromName(u"safari"), std::nullopt);
        QCOMPARE(Browsers::fromName(u"Chromium "), std::nullopt);
        QCOMPARE(Browsers::fromName(u"Quit"), std::nullopt);
        QCOMPARE(Browsers::fromName(u"Microsoft Edge"), Browser::MicrosoftEdge);
        QCOMPARE(Browsers::fromName(u"Edge"), std::nullopt);
    }

    // The daemon lists what it finds in this order: every browser, once, the first seven as of old.
    void probeOrderHasEveryBrowserOnce()
    {
        // With the same size as the table and each browser counted once, the order is a
        // permutation of the table. WebKit must sit at index 3.
        const auto order = Browsers::probeOrder();
        QCOMPARE(order.size(), Browsers::table().size());
        for (const BrowserRow& row : Browsers::table())
            QCOMPARE(std::count(order.begin(), order.end(), row.browser), 1);
        QCOMPARE(order[3], Browser::WebKit);
    }

    // Identifiers are what enabledBrowsersArray lists and how Opera's quit is known: never shared.
    void identifiersAreDistinct()
    {
        // The set collapses duplicates, so an equal size means no two rows share a bundle
        // identifier.
        QSet<QString> identifiers;
        for (const BrowserRow& row : Browsers::table())
            identifiers.insert(row.bundleIdentifier);
        QCOMPARE(identifiers.size(), qsizetype(Browsers::table().size()));
    }

    void quitsMatchByNameOrOperasIdentifier()
    {
        // "x.y" is an identifier that belongs to no row, so these cases match by name alone.
        QCOMPARE(Browsers::forQuit(QStringLiteral("Chromium"), QStringLiteral("x.y")), Browser::Chromium);
        QCOMPARE(Browsers::forQuit(QStringLiteral("Opera Stable"), QStringLiteral("com.operasoftware.Opera")),
                 Browser::Opera);
        // Opera is known only by its identifier, the others only by their names.
        QCOMPARE(Browsers::forQuit(QStringLiteral("Opera"), QStringLiteral("x.y")), std::nullopt);
        // An identifier alone does not match other browsers: Firefox's identifier under an unknown
        // name gives nothing.
        QCOMPARE(Browsers::forQuit(QStringLiteral("x"), QStringLiteral("org.mozilla.firefox")), std::nullopt);
        QCOMPARE(Browsers::forQuit(QStringLiteral("Brave"), QStringLiteral("x.y")), Browser::Brave);
        QCOMPARE(Browsers::forQuit(QStringLiteral("LibreWolf"), QStringLiteral("x.y")), Browser::LibreWolf);
        QCOMPARE(Browsers::forQuit(QStringLiteral("GNOME Web"), QStringLiteral("x.y")), Browser::GnomeWeb);
    }

    void programsCarryTheirBrowsersNamesAndIdentifiers()
    {
        // Each program's name must parse to a browser, and the program must carry that row's
        // bundle identifier. Each path must be absolute or start with ~/.
        const std::vector<BrowserProgram> programs = Browsers::programs();
        QVERIFY(!programs.empty());
        for (const BrowserProgram& program : programs) {
            const auto browser = Browsers::fromName(program.name);
            QVERIFY(browser);
            QCOMPARE(program.bundleIdentifier, QString(Browsers::row(*browser).bundleIdentifier));
            QVERIFY(program.path.startsWith(QLatin1Char('/')) ||
                    program.path.startsWith(QLatin1String("~/")));
        }
    }

    void familiesHaveWhatTheirStepsNeed()
    {
        for (const BrowserRow& row : Browsers::table()) {
            // Profile stores need a place to be; the WebKit family keeps its own in the home folder.
            if (row.family != BrowserFamily::WebKit)
                QVERIFY2(!row.installs.empty(), row.name.data());
            else
                QVERIFY(row.installs.empty());
            for (const BrowserInstall& install : row.installs) {
                QVERIFY(install.folder.startsWith(QLatin1String("~/")));
                // A Snap row's folder lies below its Snap's "current", its cache outside any revision.
                if (!install.snapFolder.isEmpty()) {
                    QVERIFY(install.snapFolder.startsWith(QLatin1String("~/snap/")));
                    QVERIFY(
                        install.folder.startsWith(QString(install.snapFolder) + QStringLiteral("/current/")));
                    QVERIFY(!install.cacheFolder.contains(QLatin1String("/current/")));
                }
            }
        }
        // The two rows differ here: Firefox's favourites do not come from the password store,
        // Camino's do.
        QVERIFY(!Browsers::row(Browser::Firefox).favouritesFromPasswordStore);
        QVERIFY(Browsers::row(Browser::Camino).favouritesFromPasswordStore);
        // Firefox's relatives are served as Firefox is, Chromium's as Chromium is.
        for (const Browser relative : {Browser::LibreWolf, Browser::Waterfox}) {
            QVERIFY(!Browsers::row(relative).favouritesFromPasswordStore);
            QVERIFY(Browsers::row(relative).holdsParentLock);
            // Only the number of saved-login entries is compared with Firefox's, not their
            // contents.
            QCOMPARE(Browsers::row(relative).savedLogins.size(),
                     Browsers::row(Browser::Firefox).savedLogins.size());
        }
        for (const Browser relative : {Browser::Brave, Browser::Vivaldi, Browser::MicrosoftEdge}) {
            // Brave, Vivaldi and Microsoft Edge must be in the Chrome family and match Chromium's
            // extension storage prefix and flashInProfile value.
            QCOMPARE(Browsers::family(relative), BrowserFamily::Chrome);
            QCOMPARE(Browsers::row(relative).extensionStoragePrefix,
                     Browsers::row(Browser::Chromium).extensionStoragePrefix);
            QVERIFY(Browsers::row(relative).favouritesFromPasswordStore);
            QCOMPARE(Browsers::row(relative).flashInProfile, Browsers::row(Browser::Chromium).flashInProfile);
        }
        // The WholeFolder cache kind lists no separate items.
        QCOMPARE(Browsers::cacheItems(ProfileCaches::WholeFolder), QList<QByteArray>());
        // Only GNOME Web keeps its saved passwords under a schema of its own.
        for (const BrowserRow& row : Browsers::table())
            QCOMPARE(row.passwordSchema.isEmpty(), row.browser != Browser::GnomeWeb);
    }
};

QTEST_GUILESS_MAIN(BrowserTableTest)
#include "BrowserTableTest.moc"
