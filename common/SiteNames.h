#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Site names: the lower-case registrable part of a host by which the worker compares what browsers
// store with the sites it keeps, and the person's own lists of sites to keep or to clean.
namespace SiteNames {

// The site of a host, cookie domain or URL text; nullopt for a null string, for local files and for
// names starting with "^".
[[nodiscard]] std::optional<QString> siteWithDomainName(const QString& domainName);

// Why a typed entry is no site.
enum class Refusal
{
    None,
    Empty,
    NotAWebAddress, // another scheme, spaces, text no address parses from
    NoSiteName,     // a host that reduces to nothing
};

struct Entry
{
    QString site; // empty when refused
    Refusal refusal = Refusal::None;
};

// A site, a host or a whole web address as a person types or pastes it, reduced to the site name.
[[nodiscard]] Entry fromUserText(const QString& text);

// How a site is written in a stored list, so that reducing it again gives the same site: a site that
// itself starts with "www." (that of the host "www.www.x") keeps its host's "www.".
[[nodiscard]] QString storedForm(const QString& site);

// Stored entries reduced the same way, each site once, in order; entries that are no site are left out.
[[nodiscard]] QStringList reduced(const QStringList& entries);

} // namespace SiteNames
