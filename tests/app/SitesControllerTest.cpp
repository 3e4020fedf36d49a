/*
 * Drives the sites window against a sandboxed home. It seeds saved logins in a password store and
 * in two browsers' files, waits for the worker to report the kept sites, then edits the "Always
 * keep" and "Never keep" lists through typed entries and the Delete key. After each change it
 * checks both the window and the defaults written to disk. Each slot adds the suite to the
 * standard defaults before a controller reads them, and waits for reads through keptSitesRead: up
 * to 60 seconds for the built worker, 10 for a missing one.
 */
#include "app/SitesController.h"
#include "Sandbox.h"
#include "TestKeyring.h"
#include "app/AppDelegate.h"
#include "app/PrefsController.h"
#include "common/Names.h"
#include "platform/UserDefaults.h"
#include "worker/Sqlite.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace {

// Keys of the two lists in the defaults file. The slots read them back through
// sandbox.readDefaults() after synchronize(), so what is compared is what reached the disk.
const QString always = QStringLiteral("alwaysKeepSites");
const QString never = QStringLiteral("neverKeepSites");

// Path of the built worker executable that the controller is given to read the saved passwords;
// slots using it wait up to a minute for its answer.
QString worker()
{
    return BuiltSuite::executable(BuiltSuite::workerBundle());
}

// Row texts in display order, so a list widget can be compared with a QStringList in one QCOMPARE.
QStringList texts(const QListWidget* list)
{
    QStringList found;
    for (int row = 0; row < list->count(); ++row)
        found.append(list->item(row)->text());
    return found;
}

// Site -> where its password was found, as the window shows them.
QMap<QString, QString> keptRows(const QTreeWidget* tree)
{
    // Keyed by site, so the comparison ignores row order; if a site appeared twice, only its last
    // row would be kept.
    QMap<QString, QString> rows;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        rows.insert(tree->topLevelItem(row)->text(0), tree->topLevelItem(row)->text(1));
    return rows;
}

// Types as a user would: focus first, since key clicks go to the focused entry, then the old text
// cleared, then Return to submit. A refused entry keeps its text, which a slot reads back.
void type(QLineEdit* entry, const QString& text)
{
    entry->setFocus();
    entry->clear();
    QTest::keyClicks(entry, text);
    QTest::keyClick(entry, Qt::Key_Return);
}

// Favourites in three stores of the sandbox home: the password store, Chromium's own saved logins
// (one of them also in the password store) and Firefox's.
bool saveFavourites(const Sandbox& sandbox, TestKeyring& keyring)
{
    if (!keyring.storeInternetPassword(QStringLiteral("bank.example"), QStringLiteral("form"),
                                       QStringLiteral("alice")) ||
        !keyring.storeInternetPassword(QStringLiteral("www.shop.example"), QStringLiteral("form"),
                                       QStringLiteral("alice")))
        return false;
    const QString chromium = QStringLiteral("Library/Application Support/Chromium");
    // A Local State naming the Default profile, next to that profile's folder holding the login
    // database made below.
    if (!sandbox.writeFile(chromium + QStringLiteral("/Local State"),
                           R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}}}})"))
        return false;
    if (!QDir().mkpath(sandbox.homePath(chromium + QStringLiteral("/Default"))))
        return false;
    {
        Sqlite logins;
        // The logins table has only the columns these rows fill; each row gets scheme 0,
        // blacklisted 0 and no federation URL.
        if (!logins.open(sandbox.homePath(chromium + QStringLiteral("/Default/Login Data"))) ||
            !logins.executeNonQuery(
                QStringLiteral("CREATE TABLE logins (origin_url TEXT, signon_realm TEXT, scheme INTEGER, "
                               "blacklisted_by_user INTEGER, federation_url TEXT);")))
            return false;
        // Expected as "example.com" and "shop.example": the accounts subdomain collapses to its
        // site.
        for (const QString& url :
             {QStringLiteral("https://accounts.example.com/"), QStringLiteral("https://shop.example/")}) {
            if (!logins.executeNonQuery(QStringLiteral("INSERT INTO logins VALUES (?, ?, 0, 0, NULL);"),
                                        {url, url}))
                return false;
        }
    }
    return sandbox.writeFile(
        QStringLiteral("Library/Application Support/Firefox/Profiles/abcd.default/logins.json"),
        R"({"nextId":2,"logins":[{"id":1,"hostname":"https://www.video.example","httpRealm":null,)"
        R"("formSubmitURL":"","usernameField":"u","passwordField":"p","encryptedUsername":"",)"
        R"("encryptedPassword":"","guid":"{1}","encType":1}],"version":3})");
}

} // namespace

class SitesControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One controller taken through reading, typing into both entries and moving a site between the
    // lists, with the defaults file checked after each change.
    void listsTheFavouritesAndEditsTheOwnLists()
    {
        Sandbox sandbox;
        TestKeyring keyring(sandbox);
        QVERIFY(keyring.isRunning());
        QVERIFY(saveFavourites(sandbox, keyring));
        // The suite is added before the controller exists, so the lists it edits are the ones
        // synchronize() then writes into the sandbox.
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.addSuiteNamed(QString(Names::suiteName));

        SitesController controller(worker());
        // The spy exists before showWindow(), so an answer that arrives at once is still counted.
        QSignalSpy read(&controller, &SitesController::keptSitesRead);
        controller.showWindow();
        // The window is there before the stores are read.
        QVERIFY(controller.window()->isVisible());
        QVERIFY(!controller.hasReadKeptSites());
        QCOMPARE(controller.keptStatus()->text(), QStringLiteral("Reading saved passwords…"));
        // Waits up to 60 seconds, as the built worker reads three stores.
        QVERIFY(read.wait(60000));
        QCOMPARE(keptRows(controller.keptList()),
                 (QMap<QString, QString>{
                     {QStringLiteral("bank.example"), QStringLiteral("the password store")},
                     {QStringLiteral("example.com"), QStringLiteral("Chromium’s saved logins")},
                     {QStringLiteral("shop.example"),
                      QStringLiteral("Chromium’s saved logins, the password store")},
                     {QStringLiteral("video.example"), QStringLiteral("Firefox’s saved logins")}}));
        // Once the stores are read, the status line is cleared.
        QVERIFY(controller.keptStatus()->text().isEmpty());

        // A whole address is stored as the site the worker compares.
        type(controller.alwaysEntry(), QStringLiteral("https://www.YouTube.com/watch?v=1"));
        QCOMPARE(texts(controller.alwaysList()), QStringList{QStringLiteral("youtube.com")});
        QVERIFY(controller.message()->text().contains(QStringLiteral("youtube.com")));
        // Flushes the defaults so readDefaults() sees the change on disk.
        QVERIFY(defaults.synchronize());
        QCOMPARE(sandbox.readDefaults().value(always).toStringList(),
                 QStringList{QStringLiteral("youtube.com")});

        // Refused, with the reason, and nothing stored.
        type(controller.neverEntry(), QStringLiteral("my bank"));
        QVERIFY(controller.message()->text().contains(QStringLiteral("is not a web site")));
        QVERIFY(controller.neverList()->count() == 0);
        // The refused text stays in the entry for the user to correct.
        QCOMPARE(controller.neverEntry()->text(), QStringLiteral("my bank"));
        type(controller.neverEntry(), QStringLiteral("www."));
        QVERIFY(controller.message()->text().contains(QStringLiteral("no site name")));
        QVERIFY(defaults.synchronize());
        // Neither refusal wrote the key: it is absent, not an empty list.
        QVERIFY(!sandbox.readDefaults().contains(never));

        // A kept site moved to "Never keep" with the keyboard, and back.
        QTreeWidget* kept = controller.keptList();
        auto* neverKeep = controller.window()->findChild<QPushButton*>(QStringLiteral("neverKeepButton"));
        // Disabled until a kept row is current.
        QVERIFY(!neverKeep->isEnabled());
        kept->setFocus();
        kept->setCurrentItem(kept->findItems(QStringLiteral("example.com"), Qt::MatchExactly).value(0));
        QVERIFY(neverKeep->isEnabled());
        // Delete on the kept tree does what the button does: the site goes to "Never keep" and
        // leaves the kept rows.
        QTest::keyClick(kept, Qt::Key_Delete);
        QCOMPARE(texts(controller.neverList()), QStringList{QStringLiteral("example.com")});
        QVERIFY(!keptRows(kept).contains(QStringLiteral("example.com")));
        QVERIFY(defaults.synchronize());
        QCOMPARE(sandbox.readDefaults().value(never).toStringList(),
                 QStringList{QStringLiteral("example.com")});

        // Delete on the never-list row puts the site back among the kept rows, since it is still
        // among the saved logins.
        controller.neverList()->setFocus();
        controller.neverList()->setCurrentRow(0);
        QTest::keyClick(controller.neverList(), Qt::Key_Delete);
        QVERIFY(controller.neverList()->count() == 0);
        QVERIFY(keptRows(kept).contains(QStringLiteral("example.com")));

        // A site added to one list leaves the other.
        type(controller.neverEntry(), QStringLiteral("youtube.com"));
        // Adding youtube.com to "Never keep" takes it out of "Always keep", and the always key is
        // written as an empty list rather than left stale.
        QCOMPARE(texts(controller.neverList()), QStringList{QStringLiteral("youtube.com")});
        QVERIFY(controller.alwaysList()->count() == 0);
        QVERIFY(defaults.synchronize());
        QCOMPARE(sandbox.readDefaults().value(always).toStringList(), QStringList());
        QCOMPARE(sandbox.readDefaults().value(never).toStringList(),
                 QStringList{QStringLiteral("youtube.com")});
    }

    // The preferences window makes the sites controller only on the first click and reuses it
    // afterwards.
    void thePreferencesWindowOpensIt()
    {
        Sandbox sandbox;
        UserDefaults::standardUserDefaults().addSuiteNamed(QString(Names::suiteName));
        AppDelegate::initialize(BuiltSuite::bundle());
        // A truncated JSON document, so that one store cannot be read.
        QVERIFY(sandbox.writeFile(
            QStringLiteral("Library/Application Support/Firefox/Profiles/abcd.default/logins.json"),
            "{\"logins\": ["));
        PrefsController prefs;
        prefs.showWindow();
        QVERIFY(!prefs.sitesController());
        QTest::mouseClick(prefs.sitesButton(), Qt::LeftButton);
        QVERIFY(prefs.sitesController());
        QVERIFY(prefs.sitesController()->window()->isVisible());
        // The built worker answers for the empty home.
        QSignalSpy read(prefs.sitesController(), &SitesController::keptSitesRead);
        // hasReadKeptSites() covers an answer that came before the spy was made.
        QVERIFY(prefs.sitesController()->hasReadKeptSites() || read.wait(60000));
        QCOMPARE(prefs.sitesController()->keptList()->topLevelItemCount(), 0);
        // A store that cannot be read is said, with what a pass does then.
        QCOMPARE(prefs.sitesController()->keptStatus()->text(),
                 QStringLiteral("Firefox’s saved logins could not be read: every site but those under “Never "
                                "keep” stays signed in, in Firefox."));
        // Asked again, the same window comes to the front.
        SitesController* first = prefs.sitesController();
        // A second click must not replace the controller; the same pointer comes back.
        QTest::mouseClick(prefs.sitesButton(), Qt::LeftButton);
        QCOMPARE(prefs.sitesController(), first);
    }

    void aMalformedListIsShownAsSuchAndKeptUntilEdited()
    {
        Sandbox sandbox;
        // "Always keep" holds a string and the integer 7, so it is not a string list; "Never keep"
        // is well formed.
        QVERIFY(sandbox.writeDefaults({{always, QVariantList{QStringLiteral("a.example"), 7}},
                                       {never, QStringList{QStringLiteral("b.example")}}}));
        auto& defaults = UserDefaults::standardUserDefaults();
        defaults.addSuiteNamed(QString(Names::suiteName));
        // No worker here: the window says the passwords could not be read.
        SitesController controller(sandbox.homePath(QStringLiteral("missing-worker")));
        QSignalSpy read(&controller, &SitesController::keptSitesRead);
        controller.showWindow();
        QVERIFY(read.wait(10000));
        QCOMPARE(controller.keptStatus()->text(), QStringLiteral("The saved passwords could not be read."));
        // With "Remove everything" on, the window says the lists do not count.
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("removeAll"));
        controller.showWindow();
        QVERIFY(read.wait(10000));
        QVERIFY(controller.keptStatus()->text().startsWith(QStringLiteral("“Remove everything” is on")));
        UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("removeAll"));
        // The malformed list shows no rows, and the message names it.
        QVERIFY(controller.alwaysList()->count() == 0);
        QCOMPARE(texts(controller.neverList()), QStringList{QStringLiteral("b.example")});
        QVERIFY(controller.message()->text().contains(QStringLiteral("Always keep")));

        // Editing the other list leaves the malformed one as it is; editing it replaces it.
        type(controller.neverEntry(), QStringLiteral("c.example"));
        QVERIFY(defaults.synchronize());
        // Still two items: the string and the 7 are kept as they were.
        QCOMPARE(sandbox.readDefaults().value(always).toList().size(), 2);
        type(controller.alwaysEntry(), QStringLiteral("d.example"));
        QVERIFY(defaults.synchronize());
        // Editing the malformed list replaces it with a proper string list.
        QCOMPARE(sandbox.readDefaults().value(always).toStringList(),
                 QStringList{QStringLiteral("d.example")});
    }
};

QTEST_MAIN(SitesControllerTest)
#include "SitesControllerTest.moc"
