#include "common/Browser.h"
#include "common/Names.h"

#include <QSet>
#include <QTest>

class BrowserTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesParseExactlyAndOnce()
    {
        QSet<QString> names;
        for (const BrowserRow& row : Browsers::table()) {
            QCOMPARE(Browsers::fromName(QString(row.name)), row.browser);
            QCOMPARE(&Browsers::row(row.browser), &row);
            names.insert(row.name);
        }
        QCOMPARE(names, (QSet<QString>{Names::Browsers::safari, Names::Browsers::webKit,
                                       Names::Browsers::googleChrome, Names::Browsers::chromium,
                                       Names::Browsers::camino, Names::Browsers::firefox,
                                       Names::Browsers::opera, Names::Browsers::gnomeWeb}));
        QCOMPARE(Browsers::fromName(u"safari"), std::nullopt);
        QCOMPARE(Browsers::fromName(u"Chromium "), std::nullopt);
        QCOMPARE(Browsers::fromName(u"Quit"), std::nullopt);
    }

    void quitsMatchByNameOrOperasIdentifier()
    {
        QCOMPARE(Browsers::forQuit(QStringLiteral("Chromium"), QStringLiteral("x.y")), Browser::Chromium);
        QCOMPARE(Browsers::forQuit(QStringLiteral("Opera Stable"), QStringLiteral("com.operasoftware.Opera")),
                 Browser::Opera);
        // Opera is known only by its identifier, the others only by their names.
        QCOMPARE(Browsers::forQuit(QStringLiteral("Opera"), QStringLiteral("x.y")), std::nullopt);
        QCOMPARE(Browsers::forQuit(QStringLiteral("x"), QStringLiteral("org.mozilla.firefox")), std::nullopt);
        QCOMPARE(Browsers::forQuit(QStringLiteral("GNOME Web"), QStringLiteral("x.y")), Browser::GnomeWeb);
    }

    void programsCarryTheirBrowsersNamesAndIdentifiers()
    {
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
            for (const BrowserInstall& install : row.installs)
                QVERIFY(install.folder.startsWith(QLatin1String("~/")));
        }
        QVERIFY(!Browsers::row(Browser::Firefox).favouritesFromPasswordStore);
        QVERIFY(Browsers::row(Browser::Camino).favouritesFromPasswordStore);
        QCOMPARE(Browsers::cacheItems(ProfileCaches::WholeFolder), QList<QByteArray>());
        // Only GNOME Web keeps its saved passwords under a schema of its own.
        for (const BrowserRow& row : Browsers::table())
            QCOMPARE(row.passwordSchema.isEmpty(), row.browser != Browser::GnomeWeb);
    }
};

QTEST_GUILESS_MAIN(BrowserTableTest)
#include "BrowserTableTest.moc"
