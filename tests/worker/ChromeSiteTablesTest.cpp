/*
 * These tests cover ChromeSiteTables, which deletes the rows of sites outside a KeepList from a
 * Chromium profile's SQLite stores. Each test builds the stores inside a Sandbox home with create,
 * runs ChromeSiteTables::clean on the profile folder, and reads the stores back with column. The
 * value clean returns matches the number of rows deleted. A second call that returns 0 shows a
 * clean store is left alone. The tests also cover dictionary bodies in the cache beside their
 * database, stores that keep their rows when one table refuses a delete, and stores of another
 * schema, a file that is no database, or a link.
 */
#include "worker/ChromeSiteTables.h"
#include "Sandbox.h"
#include "worker/SimpleCacheEntries.h"
#include "worker/Sqlite.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The keep list used throughout: only example.com, with the flag false. Subdomains such as
// a.example.com count as kept in the expectations below.
const KeepList keepExample{{QStringLiteral("example.com")}, false};

// The tables as the real Chromium creates them.
const char* const reportingSchema =
    "CREATE TABLE nel_policies (  nik TEXT NOT NULL,  origin_scheme TEXT NOT NULL,  origin_host TEXT NOT "
    "NULL,  "
    "origin_port INTEGER NOT NULL,  received_ip_address TEXT NOT NULL,  group_name TEXT NOT NULL,  "
    "expires_us_since_epoch INTEGER NOT NULL,  success_fraction REAL NOT NULL,  failure_fraction REAL NOT "
    "NULL,  "
    "is_include_subdomains INTEGER NOT NULL,  last_access_us_since_epoch INTEGER NOT NULL,  UNIQUE "
    "(origin_scheme, "
    "origin_host, origin_port, nik));"
    "CREATE TABLE reporting_endpoints (  nik TEXT NOT NULL,  origin_scheme TEXT NOT NULL,  origin_host TEXT "
    "NOT "
    "NULL,  origin_port INTEGER NOT NULL,  group_name TEXT NOT NULL,  url TEXT NOT NULL,  priority INTEGER "
    "NOT "
    "NULL,  weight INTEGER NOT NULL,  UNIQUE (origin_scheme, origin_host, origin_port, group_name, url, "
    "nik));";
// The column order matters because the inserts below give their values by position, 16 per row.
// token_high and token_low are the last two columns, and they are the pair that dictionaryKey
// turns into a cache key.
const char* const dictionarySchema =
    "CREATE TABLE dictionaries(primary_key INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,frame_origin TEXT NOT "
    "NULL,top_frame_site TEXT NOT NULL,host TEXT NOT NULL,match TEXT NOT NULL,match_dest TEXT NOT NULL,id "
    "TEXT "
    "NOT NULL,url TEXT NOT NULL,last_fetch_time INTEGER NOT NULL,res_time INTEGER NOT NULL,exp_time INTEGER "
    "NOT "
    "NULL,last_used_time INTEGER NOT NULL,size INTEGER NOT NULL,sha256 BLOB NOT NULL,token_high INTEGER NOT "
    "NULL,token_low INTEGER NOT NULL);";

// Opens or creates the database at path and runs its statements in order. It returns false at the
// first statement that fails, leaving the earlier ones applied.
bool create(const QString& path, const QString& schema, const QStringList& inserts)
{
    Sqlite database;
    if (!database.open(path))
        return false;
    // The schema is cut at each ';', while the inserts are run whole. So a statement that has ';'
    // inside it, such as a trigger body, must go in inserts. Empty pieces are skipped, so "A;;B"
    // runs A and B only.
    for (const QString& statement : schema.split(QLatin1Char(';'), Qt::SkipEmptyParts) + inserts) {
        if (!database.executeNonQuery(statement))
            return false;
    }
    return true;
}

// Returns the first column of each row as a string.
QStringList column(const QString& path, const QString& query)
{
    QStringList values;
    Sqlite database;
    if (!database.open(path))
        return values;
    // A failed open or a failed query both give an empty list, so an empty result cannot tell a
    // missing table from a table with no rows.
    for (const Sqlite::Row& row : database.executeQuery(query).value_or(Sqlite::Rows()))
        values.append(row.first().toString());
    return values;
}

} // namespace

// Each slot makes its own Sandbox, so every test starts from an empty profile folder.
class ChromeSiteTablesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows of other sites go from each store, in the profile or its "Network" folder; the favourite's
    // rows stay as they were.
    void rowsOfOtherSitesGo()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Network")));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Shared Dictionary")));
        const QString reporting = profile + QStringLiteral("/Network/Reporting and NEL");
        QVERIFY(
            create(reporting, QString::fromLatin1(reportingSchema),
                   {QStringLiteral("INSERT INTO nel_policies VALUES ('[]','https','a.example.com',443,'',"
                                   "'g',1,1.0,1.0,0,1);"),
                    QStringLiteral("INSERT INTO nel_policies VALUES ('[]','https','tracker.com',443,'',"
                                   "'g',1,1.0,1.0,0,1);"),
                    QStringLiteral("INSERT INTO reporting_endpoints VALUES ('[]','https','x1.tracker.com',"
                                   "443,'g','https://x1.tracker.com/r',1,1);")}));
        // The second dictionary row has a tracker.com frame origin under an example.com top-frame
        // site. It is expected to go, so a kept top-frame site does not save a row whose own
        // origin is not kept.
        const QString dictionaries = profile + QStringLiteral("/Shared Dictionary/db");
        QVERIFY(create(dictionaries, QString::fromLatin1(dictionarySchema),
                       {QStringLiteral("INSERT INTO dictionaries VALUES (1,'https://example.com','https://"
                                       "example.com','example.com','/*','','','u',1,1,1,1,1,x'00',1,1);"),
                        QStringLiteral("INSERT INTO dictionaries VALUES (2,'https://tracker.com','https://"
                                       "example.com','tracker.com','/*','','','u',1,1,1,1,1,x'00',1,2);")}));
        // The second salt's storage key starts with tracker.com's origin and names example.com
        // after it. That row is expected to go.
        const QString salts = profile + QStringLiteral("/MediaDeviceSalts");
        QVERIFY(create(
            salts,
            QStringLiteral("CREATE TABLE media_device_salts(storage_key TEXT NOT NULL, creation_time "
                           "INTEGER NOT NULL, salt TEXT NOT NULL, PRIMARY KEY(storage_key))"),
            {QStringLiteral("INSERT INTO media_device_salts VALUES ('https://example.com/', 1, 's1');"),
             QStringLiteral("INSERT INTO media_device_salts VALUES "
                            "('https://tracker.com/^0https://example.com', 1, 's2');")}));
        // The expected count is 2 + 1 + 1. That is two reporting rows (tracker.com's NEL policy
        // and x1.tracker.com's endpoint), one dictionary row, and one salt row.
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(true)), 2 + 1 + 1);
        QCOMPARE(column(reporting, QStringLiteral("SELECT origin_host FROM nel_policies")),
                 QStringList{QStringLiteral("a.example.com")});
        QVERIFY(column(reporting, QStringLiteral("SELECT url FROM reporting_endpoints")).isEmpty());
        // Joining frame_origin with token_low shows that the row left is row 1 (token_low 1) and
        // not just any example.com row.
        QCOMPARE(column(dictionaries, QStringLiteral("SELECT frame_origin || token_low FROM dictionaries")),
                 QStringList{QStringLiteral("https://example.com1")});
        QCOMPARE(column(salts, QStringLiteral("SELECT salt FROM media_device_salts")),
                 QStringList{QStringLiteral("s1")});
        // Every row left belongs to example.com, so a second pass finds nothing to delete.
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(false)), 0);
        // With an empty list and the flag true, these example.com rows are not deleted either.
        QCOMPARE(ChromeSiteTables::clean(profile, KeepList{{}, true}, SecureRemoval(false)), 0);
    }

    // The key-value stores keyed by site or by an issuer and top-level pair, and tables made WITHOUT
    // ROWID: the rows of other sites go, a pair goes when either side is not kept, the favourite's rows
    // stay byte for byte.
    void keyedAndWithoutRowidTablesLoseOtherSites()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Network")));
        // The schema Chromium's sqlite_proto key-value tables are made with: as the Chromium here wrote
        // "Trust Tokens". Device Bound Sessions, Shared Storage and interest groups follow Chromium's
        // source: the Chromium here writes none of them (no binding key provider, Privacy Sandbox off).
        const QString keyValue = QStringLiteral(
            "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
            "CREATE TABLE %1 ( key TEXT, proto BLOB, PRIMARY KEY(key));");
        // The NULL key row has no site to judge it by. The check after clean shows that it stays,
        // with its proto bytes unchanged.
        const QString sessions = profile + QStringLiteral("/Network/Device Bound Sessions");
        QVERIFY(
            create(sessions, keyValue.arg(QStringLiteral("dbsc_session_tbl")),
                   {QStringLiteral("INSERT INTO dbsc_session_tbl VALUES ('https://example.com', x'0a01');"),
                    QStringLiteral("INSERT INTO dbsc_session_tbl VALUES ('https://tracker.com', x'0a02');"),
                    QStringLiteral("INSERT INTO dbsc_session_tbl VALUES (NULL, x'0a03');")}));
        const QString tokens = profile + QStringLiteral("/Trust Tokens");
        // keyValue already ends in ';', so adding ";CREATE TABLE ..." leaves an empty piece
        // between them. create skips that piece.
        QVERIFY(create(
            tokens,
            keyValue.arg(QStringLiteral("trust_tokens_issuer_toplevel_pair_config")) +
                QStringLiteral(
                    ";CREATE TABLE trust_tokens_issuer_config ( key TEXT, proto BLOB, PRIMARY KEY(key))"),
            {QStringLiteral("INSERT INTO trust_tokens_issuer_toplevel_pair_config VALUES "
                            "('https://issuer.example.com https://example.com', x'01');"),
             QStringLiteral("INSERT INTO trust_tokens_issuer_toplevel_pair_config VALUES "
                            "('https://tracker.com https://example.com', x'02');"),
             QStringLiteral("INSERT INTO trust_tokens_issuer_toplevel_pair_config VALUES "
                            "('https://example.com https://tracker.com', x'03');"),
             QStringLiteral(
                 "INSERT INTO trust_tokens_issuer_config VALUES ('https://it''s.tracker.com', x'04');")}));
        // Shared Storage as Chromium creates it: its value tables have no rowid.
        const QString shared = profile + QStringLiteral("/SharedStorage");
        // values_mapping and per_origin_mapping are WITHOUT ROWID, so rows there can only be found
        // by their primary key. budget_mapping is an ordinary rowid table keyed by site.
        QVERIFY(create(
            shared,
            QStringLiteral(
                "CREATE TABLE values_mapping(context_origin TEXT NOT NULL,key BLOB NOT NULL,value BLOB "
                "NOT NULL,last_used_time INTEGER NOT NULL,PRIMARY KEY(context_origin,key)) WITHOUT ROWID;"
                "CREATE TABLE per_origin_mapping(context_origin TEXT NOT NULL PRIMARY KEY,creation_time "
                "INTEGER NOT NULL,num_bytes INTEGER NOT NULL) WITHOUT ROWID;"
                "CREATE TABLE budget_mapping(id INTEGER NOT NULL PRIMARY KEY,context_site TEXT NOT "
                "NULL,time_stamp INTEGER NOT NULL,bits_debit REAL NOT NULL)"),
            {QStringLiteral("INSERT INTO values_mapping VALUES ('https://a.example.com', x'6b', x'01', 1);"),
             QStringLiteral("INSERT INTO values_mapping VALUES ('https://tracker.com', x'6b', x'02', 1);"),
             QStringLiteral("INSERT INTO values_mapping VALUES ('https://tracker.com', x'6c', x'03', 1);"),
             QStringLiteral("INSERT INTO per_origin_mapping VALUES ('https://tracker.com', 1, 2);"),
             QStringLiteral("INSERT INTO budget_mapping VALUES (1, 'https://tracker.com', 1, 1.0);")}));
        // A row here pairs a provider origin with an eligible origin. It is expected to go when
        // either side is not kept, as rows two and three show.
        const QString groups = profile + QStringLiteral("/InterestGroups");
        QVERIFY(create(groups,
                       QStringLiteral("CREATE TABLE view_and_click_events(provider_origin TEXT NOT NULL,"
                                      "eligible_origin TEXT NOT NULL,uncompacted_view_events BLOB NOT NULL,"
                                      "PRIMARY KEY(provider_origin, eligible_origin))"),
                       {QStringLiteral("INSERT INTO view_and_click_events VALUES "
                                       "('https://example.com', 'https://a.example.com', x'01');"),
                        QStringLiteral("INSERT INTO view_and_click_events VALUES "
                                       "('https://example.com', 'https://tracker.com', x'02');"),
                        QStringLiteral("INSERT INTO view_and_click_events VALUES "
                                       "('https://tracker.com', 'https://example.com', x'03');"),
                        // Both sides not kept: one row, counted once.
                        QStringLiteral("INSERT INTO view_and_click_events VALUES "
                                       "('https://tracker.com', 'https://ads.tracker.com', x'04');")}));

        // The counts are 1 for the tracker session, and 3 trust-token rows: two pairs with
        // tracker.com on either side plus the issuer key with an escaped apostrophe. Next are 4
        // Shared Storage rows: two values, one per-origin, one budget. Last are 3 interest-group
        // rows, where the row with both sides not kept counts once.
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(true)), 1 + 3 + 4 + 3);
        // quote() shows the kept key and the NULL key row exactly as stored, which checks that
        // their bytes did not change.
        QCOMPARE(
            column(sessions, QStringLiteral("SELECT quote(key) || quote(proto) FROM dbsc_session_tbl")),
            (QStringList{QStringLiteral("'https://example.com'X'0A01'"), QStringLiteral("NULLX'0A03'")}));
        QCOMPARE(
            column(tokens,
                   QStringLiteral("SELECT key || hex(proto) FROM trust_tokens_issuer_toplevel_pair_config")),
            QStringList{QStringLiteral("https://issuer.example.com https://example.com01")});
        QVERIFY(column(tokens, QStringLiteral("SELECT key FROM trust_tokens_issuer_config")).isEmpty());
        QCOMPARE(column(shared, QStringLiteral("SELECT context_origin || hex(value) FROM values_mapping")),
                 QStringList{QStringLiteral("https://a.example.com01")});
        // column gives an empty list for a failed query too, so this checks only that no row can
        // be read.
        QVERIFY(column(shared, QStringLiteral("SELECT * FROM per_origin_mapping")).isEmpty());
        QVERIFY(column(shared, QStringLiteral("SELECT * FROM budget_mapping")).isEmpty());
        QCOMPARE(
            column(groups, QStringLiteral("SELECT hex(uncompacted_view_events) FROM view_and_click_events")),
            QStringList{QStringLiteral("01")});
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(false)), 0);
    }

    // A dictionary's body goes from the cache beside the database with its row; the favourite's body and
    // the cache's own files stay. Where a kept row's body is not found under the name computed for it,
    // the cache is keyed in another way and nothing goes.
    void dictionaryBodiesGoWithTheirRows()
    {
        // The key is token_high and then token_low, each as 16 hex digits of its 64-bit value. So
        // 1 gives 0000000000000001, and -4 in two's complement gives FFFFFFFFFFFFFFFC.
        QCOMPARE(ChromeSiteTables::dictionaryKey(1, -4), QByteArray("0000000000000001FFFFFFFFFFFFFFFC"));
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        const QString cache = profile + QStringLiteral("/Shared Dictionary/cache");
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/index-dir")));
        QVERIFY(create(profile + QStringLiteral("/Shared Dictionary/db"),
                       QString::fromLatin1(dictionarySchema),
                       {QStringLiteral("INSERT INTO dictionaries VALUES (1,'https://example.com','https://"
                                       "example.com','example.com','/*','','','u',1,1,1,1,1,x'00',1,-4);"),
                        QStringLiteral("INSERT INTO dictionaries VALUES (2,'https://tracker.com','https://"
                                       "example.com','tracker.com','/*','','','u',1,1,1,1,1,x'00',7,8);")}));
        // The entry names are worked out the same way the code under test works them out, from
        // each row's token pair. The kept row's key is from (1, -4) and the tracker row's from (7,
        // 8).
        const QByteArray kept = SimpleCacheEntries::entryStem(ChromeSiteTables::dictionaryKey(1, -4));
        const QByteArray gone = SimpleCacheEntries::entryStem(ChromeSiteTables::dictionaryKey(7, 8));
        // Two bodies for each key, plus an index file that belongs to the cache itself and must
        // outlive every pass.
        const QStringList files{QString::fromLatin1(kept + "_0"), QString::fromLatin1(kept + "_1"),
                                QString::fromLatin1(gone + "_0"), QString::fromLatin1(gone + "_s"),
                                QStringLiteral("index")};
        for (const QString& name : files)
            QVERIFY(sandbox.writeFile(QStringLiteral("Default/Shared Dictionary/cache/") + name, "body"));
        // Lists only regular files, sorted by name, so the index-dir folder never shows up in the
        // comparisons.
        const auto names = [&cache] { return QDir(cache).entryList(QDir::Files, QDir::Name); };
        // Removing the kept row's first body makes the cache look keyed in some other way.
        QVERIFY(QFile::remove(cache + QLatin1Char('/') + files.first()));
        // The tracker row is still deleted and counted, but no cache file is touched. The size
        // check below confirms all four remaining files are still there.
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(false)), 1);
        QCOMPARE(names().size(), 4); // the kept body is missing: nothing is taken for an orphan
        QVERIFY(
            sandbox.writeFile(QStringLiteral("Default/Shared Dictionary/cache/") + files.first(), "body"));
        // The row is already gone, so the count is 0. Now that the kept body is found under its
        // computed name, the tracker's two bodies are removed on this pass, and that removal adds
        // nothing to the count.
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(true)), 0);
        QCOMPARE(names(), (QStringList{files.at(0), files.at(1), QStringLiteral("index")}));
    }

    // A store is one edit: when one of its tables cannot lose its rows, its other tables keep theirs.
    void storeIsEditedWhole()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/Network")));
        const QString reporting = profile + QStringLiteral("/Network/Reporting and NEL");
        // The trigger makes any delete from reporting_endpoints fail, so one table of the store
        // cannot lose its rows.
        const QString refuse = QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON reporting_endpoints "
                                              "BEGIN SELECT RAISE(ABORT, 'no'); END");
        // The trigger body holds a ';', so it is passed with the inserts, which create runs whole,
        // rather than with the schema.
        QVERIFY(create(reporting, QString::fromLatin1(reportingSchema),
                       {refuse,
                        QStringLiteral("INSERT INTO nel_policies VALUES ('[]','https','tracker.com',443,'',"
                                       "'g',1,1.0,1.0,0,1);"),
                        QStringLiteral("INSERT INTO reporting_endpoints VALUES ('[]','https','tracker.com',"
                                       "443,'g','https://tracker.com/r',1,1);")}));
        // Nothing is counted, and the nel_policies row that would otherwise go is still there. So
        // the delete in the other table was undone with it.
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(false)), 0);
        QCOMPARE(column(reporting, QStringLiteral("SELECT origin_host FROM nel_policies")),
                 QStringList{QStringLiteral("tracker.com")});
        // Reuses create to run one statement on the existing database.
        QVERIFY(create(reporting, QStringLiteral("DROP TRIGGER refuse"), {}));
        // Once the trigger is gone, both tracker rows go in one pass.
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(true)), 2);
        QVERIFY(column(reporting, QStringLiteral("SELECT origin_host FROM nel_policies")).isEmpty());
    }

    // A store of another schema, or that is no database, stays as it is.
    void otherSchemasStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        QVERIFY(QDir().mkpath(profile));
        const QString tokens = profile + QStringLiteral("/Trust Tokens");
        // Same table name as the real store, but the column is issuer, not key, so the store is
        // not the expected schema.
        QVERIFY(create(
            tokens, QStringLiteral("CREATE TABLE trust_tokens_issuer_config (issuer TEXT, proto BLOB)"),
            {QStringLiteral(
                "INSERT INTO trust_tokens_issuer_config VALUES ('https://tracker.com', x'01');")}));
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(false)), 0);
        QCOMPARE(column(tokens, QStringLiteral("SELECT issuer FROM trust_tokens_issuer_config")),
                 QStringList{QStringLiteral("https://tracker.com")});
        // A file with the store's name that is not a database yields 0 rather than a failure.
        QVERIFY(sandbox.writeFile(QStringLiteral("Default/InterestGroups"), "not a database"));
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(false)), 0);
        // SharedStorage becomes a link to the Trust Tokens database.
        QVERIFY(QFile::link(tokens, profile + QStringLiteral("/SharedStorage")));
        // A table description that does match the issuer column. It lets cleanStore be tried on
        // the link and on the real file with the same tables.
        const QList<ChromeSiteTables::Table> issuers{{QStringLiteral("trust_tokens_issuer_config"),
                                                      QStringLiteral("issuer"),
                                                      ChromeSiteTables::Names::Origin}};
        // Through the link nothing goes, even with tables that match.
        QCOMPARE(ChromeSiteTables::cleanStore(profile + QStringLiteral("/SharedStorage"), issuers,
                                              keepExample, SecureRemoval(false)),
                 0);
        // The same call on the real path deletes the tracker row. So the 0 above is due to the
        // link, not to the table description.
        QCOMPARE(ChromeSiteTables::cleanStore(tokens, issuers, keepExample, SecureRemoval(false)), 1);
    }
};

// Runs the tests without a GUI application, since none of them needs one.
QTEST_GUILESS_MAIN(ChromeSiteTablesTest)
#include "ChromeSiteTablesTest.moc"
