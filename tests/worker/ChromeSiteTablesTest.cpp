#include "worker/ChromeSiteTables.h"
#include "Sandbox.h"
#include "worker/Sqlite.h"

#include <QDir>
#include <QTest>

namespace {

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
const char* const dictionarySchema =
    "CREATE TABLE dictionaries(primary_key INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,frame_origin TEXT NOT "
    "NULL,top_frame_site TEXT NOT NULL,host TEXT NOT NULL,match TEXT NOT NULL,match_dest TEXT NOT NULL,id "
    "TEXT "
    "NOT NULL,url TEXT NOT NULL,last_fetch_time INTEGER NOT NULL,res_time INTEGER NOT NULL,exp_time INTEGER "
    "NOT "
    "NULL,last_used_time INTEGER NOT NULL,size INTEGER NOT NULL,sha256 BLOB NOT NULL,token_high INTEGER NOT "
    "NULL,token_low INTEGER NOT NULL);";

bool create(const QString& path, const QString& schema, const QStringList& inserts)
{
    Sqlite database;
    if (!database.open(path))
        return false;
    for (const QString& statement : schema.split(QLatin1Char(';'), Qt::SkipEmptyParts) + inserts) {
        if (!database.executeNonQuery(statement))
            return false;
    }
    return true;
}

QStringList column(const QString& path, const QString& query)
{
    QStringList values;
    Sqlite database;
    if (!database.open(path))
        return values;
    for (const Sqlite::Row& row : database.executeQuery(query).value_or(Sqlite::Rows()))
        values.append(row.first().toString());
    return values;
}

} // namespace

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
        const QString dictionaries = profile + QStringLiteral("/Shared Dictionary/db");
        QVERIFY(create(dictionaries, QString::fromLatin1(dictionarySchema),
                       {QStringLiteral("INSERT INTO dictionaries VALUES (1,'https://example.com','https://"
                                       "example.com','example.com','/*','','','u',1,1,1,1,1,x'00',1,1);"),
                        QStringLiteral("INSERT INTO dictionaries VALUES (2,'https://tracker.com','https://"
                                       "example.com','tracker.com','/*','','','u',1,1,1,1,1,x'00',1,2);")}));
        const QString salts = profile + QStringLiteral("/MediaDeviceSalts");
        QVERIFY(create(
            salts,
            QStringLiteral("CREATE TABLE media_device_salts(storage_key TEXT NOT NULL, creation_time "
                           "INTEGER NOT NULL, salt TEXT NOT NULL, PRIMARY KEY(storage_key))"),
            {QStringLiteral("INSERT INTO media_device_salts VALUES ('https://example.com/', 1, 's1');"),
             QStringLiteral("INSERT INTO media_device_salts VALUES "
                            "('https://tracker.com/^0https://example.com', 1, 's2');")}));
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(true)), 2 + 1 + 1);
        QCOMPARE(column(reporting, QStringLiteral("SELECT origin_host FROM nel_policies")),
                 QStringList{QStringLiteral("a.example.com")});
        QVERIFY(column(reporting, QStringLiteral("SELECT url FROM reporting_endpoints")).isEmpty());
        QCOMPARE(column(dictionaries, QStringLiteral("SELECT frame_origin || token_low FROM dictionaries")),
                 QStringList{QStringLiteral("https://example.com1")});
        QCOMPARE(column(salts, QStringLiteral("SELECT salt FROM media_device_salts")),
                 QStringList{QStringLiteral("s1")});
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(false)), 0);
        QCOMPARE(ChromeSiteTables::clean(profile, KeepList{{}, true}, SecureRemoval(false)), 0);
    }

    // A store of another schema, or that is no database, stays as it is.
    void otherSchemasStay()
    {
        Sandbox sandbox;
        const QString profile = sandbox.homePath(QStringLiteral("Default"));
        QVERIFY(QDir().mkpath(profile));
        const QString tokens = profile + QStringLiteral("/Trust Tokens");
        QVERIFY(create(
            tokens, QStringLiteral("CREATE TABLE trust_tokens_issuer_config (issuer TEXT, proto BLOB)"),
            {QStringLiteral(
                "INSERT INTO trust_tokens_issuer_config VALUES ('https://tracker.com', x'01');")}));
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(false)), 0);
        QCOMPARE(column(tokens, QStringLiteral("SELECT issuer FROM trust_tokens_issuer_config")),
                 QStringList{QStringLiteral("https://tracker.com")});
        QVERIFY(sandbox.writeFile(QStringLiteral("Default/Interest Groups"), "not a database"));
        QCOMPARE(ChromeSiteTables::clean(profile, keepExample, SecureRemoval(false)), 0);
        QVERIFY(QFile::link(tokens, profile + QStringLiteral("/Shared Storage")));
        QCOMPARE(ChromeSiteTables::cleanTable(profile + QStringLiteral("/Shared Storage"),
                                              QStringLiteral("trust_tokens_issuer_config"),
                                              QStringLiteral("issuer"), ChromeSiteTables::Names::Origin,
                                              keepExample, SecureRemoval(false)),
                 0);
        QCOMPARE(ChromeSiteTables::cleanTable(tokens, QStringLiteral("trust_tokens_issuer_config"),
                                              QStringLiteral("issuer"), ChromeSiteTables::Names::Origin,
                                              keepExample, SecureRemoval(false)),
                 1);
    }
};

QTEST_GUILESS_MAIN(ChromeSiteTablesTest)
#include "ChromeSiteTablesTest.moc"
