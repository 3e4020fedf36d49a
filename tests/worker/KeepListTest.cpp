#include "worker/KeepList.h"
#include "Sandbox.h"
#include "SiteDataSupport.h"
#include "TestKeyring.h"
#include "common/Browser.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Profile roots relative to the sandbox home; prepare unpacks into them and sitesLeft reads from
// them.
const QString chromium = QStringLiteral("Library/Application Support/Chromium");
const QString firefoxProfile =
    QStringLiteral("Library/Application Support/Firefox/Profiles/abcd.default-esr");

// The loopback sites whose stores the real browsers wrote, as they remain after a pass.
QStringList sitesLeft(const Sandbox& sandbox, const QString& browser)
{
    QStringList sites;
    if (Browsers::fromName(browser) == Browser::Chromium) {
        const QStringList names = QDir(sandbox.homePath(chromium + QStringLiteral("/Default/IndexedDB")))
                                      .entryList({QStringLiteral("http_*.indexeddb.leveldb")}, QDir::Dirs);
        for (const QString& name : names)
            sites.append(name.section(QLatin1Char('_'), 1, 1));
    } else {
        const QStringList names = QDir(sandbox.homePath(firefoxProfile + QStringLiteral("/storage/default")))
                                      .entryList({QStringLiteral("http+++*")}, QDir::Dirs);
        for (const QString& name : names)
            sites.append(name.section(QLatin1Char('+'), 3, 3));
    }
    // A partitioned store counts with its own site.
    sites.sort();
    // Sorting makes the result independent of directory order, so it compares directly with the
    // expected lists, which are written in sorted order.
    sites.removeDuplicates();
    return sites;
}

// The browser's profile as the real browser wrote it, with one password saved for 127.0.0.1: in the
// password store for Chromium, in Firefox's own logins.
bool prepare(const Sandbox& sandbox, const QString& browser, TestKeyring& keyring)
{
    // Each branch short-circuits, so the first failed unpack, write or keyring call makes prepare
    // return false for the caller's QVERIFY.
    if (Browsers::fromName(browser) == Browser::Chromium) {
        return SiteDataSupport::unpack(QStringLiteral("chromium.tar.gz"), sandbox.homePath(chromium)) &&
               sandbox.writeFile(chromium + QStringLiteral("/Local State"),
                                 R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}}}})") &&
               keyring.storeInternetPassword(QStringLiteral("127.0.0.1"), QStringLiteral("form"),
                                             QStringLiteral("alice"));
    }
    return SiteDataSupport::unpack(QStringLiteral("firefox.tar.gz"), sandbox.homePath(firefoxProfile)) &&
           sandbox.writeFile(firefoxProfile + QStringLiteral("/logins.json"),
                             R"({"nextId":2,"logins":[{"id":1,"hostname":"http://127.0.0.1:8601",)"
                             R"("httpRealm":null,"formSubmitURL":"","usernameField":"u","passwordField":"p",)"
                             R"("encryptedUsername":"","encryptedPassword":"","guid":"{1}","encType":1}],)"
                             R"("version":3})");
}

} // namespace

// A Qt Test object: each private slot runs as a test, and a slot ending in _data supplies the rows
// for the slot of the same name.
class KeepListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void personListsOverTheFavourites()
    {
        // Favourites bank.example and mail.example are known here, since the false second argument
        // leaves keepsAll off, unlike the unknown list further down.
        KeepList keep{{QStringLiteral("bank.example"), QStringLiteral("mail.example")}, false};
        // Traced: mail.example goes through the never entry despite its case, video.example is
        // added from the URL and then removed by never, "not a site" adds nothing, and
        // bank.example stays.
        keep.applyPersonLists({QStringLiteral("https://www.video.example/watch"),
                               QStringLiteral("bank.example"), QStringLiteral("not a site")},
                              {QStringLiteral("MAIL.example"), QStringLiteral("video.example")});
        // Never wins over always and over a saved password; entries are compared as reduced.
        QCOMPARE(keep.sites, QStringList{QStringLiteral("bank.example")});

        // Each kept site says why; one the never list drops says nothing.
        KeepList reasoned;
        // A site may gather several reasons; they stay in the order they were added, and the
        // always list appends its own reason after them.
        reasoned.add(QStringLiteral("bank.example"), QStringLiteral("saved password (password store)"));
        reasoned.add(QStringLiteral("bank.example"), QStringLiteral("saved password (Chromium)"));
        reasoned.add(QStringLiteral("mail.example"), QStringLiteral("saved password (Chromium)"));
        // mail.example is a favourite and also in never, so it loses both its place in sites and
        // its reasons.
        reasoned.applyPersonLists({QStringLiteral("bank.example"), QStringLiteral("video.example")},
                                  {QStringLiteral("mail.example")});
        QCOMPARE(reasoned.sites,
                 (QStringList{QStringLiteral("bank.example"), QStringLiteral("video.example")}));
        QCOMPARE(
            reasoned.reasons.value(QStringLiteral("bank.example")),
            (QStringList{QStringLiteral("saved password (password store)"),
                         QStringLiteral("saved password (Chromium)"), QStringLiteral("always keep list")}));
        QCOMPARE(reasoned.reasons.value(QStringLiteral("video.example")),
                 QStringList{QStringLiteral("always keep list")});
        // Dropping a site removes its key from reasons altogether, rather than leaving an empty
        // list.
        QVERIFY(!reasoned.reasons.contains(QStringLiteral("mail.example")));

        // Unknown favourites keep every site but those the person never keeps, and hosts of no site.
        KeepList unknown{{}, true};
        QVERIFY(unknown.keepsAll());
        unknown.applyPersonLists({}, {QStringLiteral("www.Bank.example")});
        QVERIFY(!unknown.keepsAll());
        QVERIFY(!unknown.keeps(QStringLiteral("bank.example")));
        QVERIFY(unknown.removes(QStringLiteral("bank.example")));
        QVERIFY(!unknown.removes(QStringLiteral("mail.example")));
        // With unknown favourites a host that maps to no site is kept, while the known list built
        // at the top removes it.
        QVERIFY(!unknown.removes(std::nullopt));
        QVERIFY(keep.removes(std::nullopt));
    }

    // The built worker over the stores the real browsers wrote for 127.0.0.1, .2 and .3, with a password
    // saved for 127.0.0.1.
    void theWorkerKeepsByTheFormula_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QStringList>("left");
        // Settings keys the worker reads from the sandbox defaults.
        const QString always = QStringLiteral("alwaysKeepSites");
        const QString never = QStringLiteral("neverKeepSites");
        for (const QString& browser : {QStringLiteral("Chromium"), QStringLiteral("Firefox")}) {
            // Returns the row so that each call can continue the << chain with the settings and
            // the expected sites; the browser prefix keeps row names unique across both loop
            // passes.
            const auto row = [&browser](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", qPrintable(browser), name) << browser;
            };
            row("favourites only") << QVariantMap() << QStringList{QStringLiteral("127.0.0.1")};
            row("always adds, never removes a favourite")
                << QVariantMap{{always, QStringList{QStringLiteral("http://127.0.0.2:8602/page")}},
                               {never, QStringList{QStringLiteral("127.0.0.1")}}}
                << QStringList{QStringLiteral("127.0.0.2")};
            // Both .2 and .3 are asked for, but .3 is also in never, so the favourite and .2 stay.
            row("never wins over always")
                << QVariantMap{{always,
                                QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}},
                               {never, QStringList{QStringLiteral("127.0.0.3")}}}
                << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")};
            // The always list holds a number, and never is a single string rather than a list;
            // both are dropped whole, so the result equals favourites only.
            row("malformed lists are ignored whole")
                << QVariantMap{{always, QVariantList{QStringLiteral("127.0.0.2"), 3}},
                               {never, QStringLiteral("127.0.0.1")}}
                << QStringList{QStringLiteral("127.0.0.1")};
            // unreadable is a test-only marker taken out before the settings are written; with the
            // favourites unknown, everything but the never site stays, .3 included, though it has
            // no password.
            row("unreadable favourites keep all but never")
                << QVariantMap{{QStringLiteral("unreadable"), true},
                               {never, QStringList{QStringLiteral("127.0.0.2")}}}
                << QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.3")};
            // removeAll outweighs both the favourite and the always list, so no loopback store
            // survives.
            row("remove everything") << QVariantMap{{QStringLiteral("removeAll"), true},
                                                    {always, QStringList{QStringLiteral("127.0.0.1"),
                                                                         QStringLiteral("127.0.0.2")}}}
                                     << QStringList();
        }
    }

    void theWorkerKeepsByTheFormula()
    {
        QFETCH(QString, browser);
        QFETCH(QVariantMap, settings);
        QFETCH(QStringList, left);
        Sandbox sandbox;
        TestKeyring keyring(sandbox);
        // The keyring must be running before prepare stores the password in it.
        QVERIFY(keyring.isRunning());
        QVERIFY(prepare(sandbox, browser, keyring));
        // Guards the starting point: all three sites must have stores, or a store that was never
        // there would pass as removed.
        QCOMPARE(sitesLeft(sandbox, browser),
                 (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
                              QStringLiteral("127.0.0.3")}));
        // A saved-login store that cannot be read leaves the favourites unknown.
        if (settings.take(QStringLiteral("unreadable")).toBool())
            QVERIFY(sandbox.writeFile(Browsers::fromName(browser) == Browser::Chromium
                                          ? chromium + QStringLiteral("/Default/Login Data")
                                          : firefoxProfile + QStringLiteral("/logins.json"),
                                      QByteArray(4096, 'x')));
        // The take above removed the marker, so only real settings reach the defaults; for that
        // row, the saved-login store was replaced by 4096 bytes of filler first.
        QVERIFY(sandbox.writeDefaults(settings));
        const auto run =
            BuiltSuite::runProgram(BuiltSuite::executable(BuiltSuite::workerBundle()), {browser}, sandbox);
        // The worker's output becomes the failure message when it crashes, times out or exits with
        // a nonzero status.
        QVERIFY2(run.finished && run.exitCode == 0, run.output.constData());
        QCOMPARE(sitesLeft(sandbox, browser), left);
        // The worker never writes the person's lists.
        QCOMPARE(sandbox.readDefaults().value(QStringLiteral("alwaysKeepSites")).toStringList(),
                 settings.value(QStringLiteral("alwaysKeepSites")).toStringList());
    }
};

// Runs the slots without creating a GUI application object.
QTEST_GUILESS_MAIN(KeepListTest)
#include "KeepListTest.moc"
