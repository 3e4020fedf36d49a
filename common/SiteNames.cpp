/*
 * Reduces hosts, cookie domains and typed web addresses to a lower-case site name, so browser data
 * can be compared with a person's lists. siteWithDomainName does the reduction. fromUserText
 * parses typed text as an http or https address and passes its ASCII host on. reduced runs
 * fromUserText over stored entries and drops refused and repeated ones.
 */
#include "SiteNames.h"

#include <QSet>
#include <QUrl>

namespace SiteNames {

std::optional<QString> siteWithDomainName(const QString& domainName)
{
    if (domainName.isNull())
        return std::nullopt;
    QString name = domainName.toLower();
    if (name.contains(QLatin1String("file:///")))
        return std::nullopt;
    if (name.size() >= 2 && name.startsWith(QLatin1Char('^')))
        return std::nullopt;
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.startsWith(QLatin1String("www.")))
        name.remove(0, 4);

    const QStringList labels = name.split(QLatin1Char('.'));
    if (labels.size() == 1)
        return name;
    const QString& last = labels.last();
    qsizetype digitsFrom = 0;
    while (digitsFrom < last.size() && last.at(digitsFrom).isDigit())
        ++digitsFrom;
    // Digits at both ends leave nothing: an empty or all-digit label, as in an IPv4 address.
    if (digitsFrom == last.size())
        return name;
    const qsizetype count = labels.size();
    // A three-letter last label keeps two labels ("a.b.example.com" gives "example.com").
    // Otherwise three are kept ("a.shop.co.uk" gives "shop.co.uk"), and a two-label name stays
    // whole.
    if (last.size() == 3)
        return labels.at(count - 2) + QLatin1Char('.') + last;
    if (count < 3)
        return name;
    return labels.at(count - 3) + QLatin1Char('.') + labels.at(count - 2) + QLatin1Char('.') + last;
}

Entry fromUserText(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {QString(), Refusal::Empty};
    for (const QChar c : typed) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return {QString(), Refusal::NotAWebAddress};
    }
    // A bare site or host is read as the host of a web address.
    const bool hasScheme = typed.contains(QLatin1String("://"));
    // StrictMode makes malformed text invalid rather than corrected, so such text is refused just
    // below.
    const QUrl url(hasScheme ? typed : QStringLiteral("http://") + typed, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {QString(), Refusal::NotAWebAddress};
    // Browsers store hosts in their ASCII form ("xn--..."), and the sites compared are made from those.
    const QString host = url.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return {QString(), Refusal::NotAWebAddress};
    const auto site = siteWithDomainName(host);
    // A host such as "x." has an empty last label and comes back unchanged, trailing dot included,
    // so it is refused here.
    if (!site || site->isEmpty() || site->startsWith(QLatin1Char('.')) || site->endsWith(QLatin1Char('.')))
        return {QString(), Refusal::NoSiteName};
    return {*site, Refusal::None};
}

QString storedForm(const QString& site)
{
    return site.startsWith(QLatin1String("www.")) ? QStringLiteral("www.") + site : site;
}

QStringList reduced(const QStringList& entries)
{
    QStringList sites;
    QSet<QString> seen;
    for (const QString& entry : entries) {
        const Entry reduction = fromUserText(entry);
        if (reduction.refusal != Refusal::None || seen.contains(reduction.site))
            continue;
        seen.insert(reduction.site);
        sites.append(reduction.site);
    }
    return sites;
}

} // namespace SiteNames
