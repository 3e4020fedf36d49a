/*
 * Tests SiteNames, which turns typed text or stored entries into site names: a lowercase
 * registrable domain, an IP address, or punycode for an international name, or else a refusal
 * saying why not. Each table row pairs typed text with the expected site and refusal, and every
 * accepted name must reduce to itself again once stored.
 */
#include "common/SiteNames.h"

#include <QTest>

// Lets the refusal enum serve as a QTest column.
Q_DECLARE_METATYPE(SiteNames::Refusal)

class SiteNamesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedEntriesAreReducedLikeTheWorkersSites_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("site");
        QTest::addColumn<SiteNames::Refusal>("refusal");
        using enum SiteNames::Refusal;
        const auto row = [](const char* name, const QString& typed, const char* site,
                            SiteNames::Refusal refusal) {
            QTest::newRow(name) << typed << QString::fromUtf8(site) << refusal;
        };
        row("site", QStringLiteral("example.com"), "example.com", None);
        // Surrounding spaces and the newline are trimmed, case is folded, and subdomains are
        // dropped down to the name just above the two-part suffix.
        row("host", QStringLiteral("  Accounts.Example.co.uk \n"), "example.co.uk", None);
        // Scheme, path, query and fragment are dropped along with the leading www, and case is
        // folded.
        row("address", QStringLiteral("https://www.Video.example/watch?v=1#t"), "video.example", None);
        row("address with port and user", QStringLiteral("http://a@login.example.com:8080/"), "example.com",
            None);
        row("host and path", QStringLiteral("mail.example.com/inbox"), "example.com", None);
        // The port is dropped and the address kept as it is.
        row("IPv4", QStringLiteral("127.0.0.2:8602"), "127.0.0.2", None);
        // A non-ASCII name comes out in punycode.
        row("international", QStringLiteral("www.bücher.de"), "xn--bcher-kva.de", None);
        row("empty", QStringLiteral("   "), "", Empty);
        row("other scheme", QStringLiteral("ftp://example.com"), "", NotAWebAddress);
        row("file", QStringLiteral("file:///home/me"), "", NotAWebAddress);
        row("spaces", QStringLiteral("my bank"), "", NotAWebAddress);
        row("control character", QStringLiteral("exa\tmple.com"), "", NotAWebAddress);
        row("no host", QStringLiteral("https:///path"), "", NotAWebAddress);
        row("dot", QStringLiteral("."), "", NotAWebAddress);
        // www alone leaves no name, which is a refusal of its own, unlike text that is no address
        // at all.
        row("www only", QStringLiteral("www."), "", NoSiteName);
        row("doubled www", QStringLiteral("www.www.ab"), "www.ab", None);
    }

    void typedEntriesAreReducedLikeTheWorkersSites()
    {
        QFETCH(QString, typed);
        QFETCH(QString, site);
        QFETCH(SiteNames::Refusal, refusal);
        const SiteNames::Entry entry = SiteNames::fromUserText(typed);
        QCOMPARE(entry.refusal, refusal);
        QCOMPARE(entry.site, site);
        // A stored site name reduces to itself when the worker reads it back.
        if (refusal == SiteNames::Refusal::None)
            QCOMPARE(SiteNames::reduced({SiteNames::storedForm(entry.site)}), QStringList{site});
    }

    void storedListsAreReducedOnceEachAndLoseOnlyTheirBadEntries()
    {
        // Two spellings of example.com collapse to one, the text with a space and the empty entry
        // are dropped, and the order follows first appearance.
        QCOMPARE(SiteNames::reduced({QStringLiteral("https://www.example.com/a"), QStringLiteral("my bank"),
                                     QStringLiteral("EXAMPLE.com"), QStringLiteral("other.example.org"),
                                     QString()}),
                 (QStringList{QStringLiteral("example.com"), QStringLiteral("example.org")}));
    }
};

QTEST_GUILESS_MAIN(SiteNamesTest)
#include "SiteNamesTest.moc"
