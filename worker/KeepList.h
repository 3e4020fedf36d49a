#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The site names whose data a pass keeps. When the favourites could not be read, every site
// counts as kept, so that a failed read never signs the user out everywhere: only tracking
// cookies, caches and the sites the person listed under "Never keep" go then.
struct KeepList
{
    QStringList sites;
    bool keepsEverySite = false;
    // The sites that go although every site is kept.
    QStringList exceptSites = {};

    // Why each site is kept: its saved passwords' stores, the person's list.
    QHash<QString, QStringList> reasons{};

    // Keeps `site` for `reason` too.
    void add(const QString& site, const QString& reason);

    [[nodiscard]] bool keeps(const QString& siteName) const
    {
        return keepsEverySite ? !exceptSites.contains(siteName) : sites.contains(siteName);
    }

    // Whether the data of a host of this site goes. A host that names no site goes too, unless every
    // site is kept.
    [[nodiscard]] bool removes(const std::optional<QString>& siteName) const
    {
        return siteName ? !keeps(*siteName) : !keepsEverySite;
    }

    // True when no site's data goes at all.
    [[nodiscard]] bool keepsAll() const { return keepsEverySite && exceptSites.isEmpty(); }

    // The person's own lists over the favourites: (favourites and always) minus never, each entry reduced to
    // its site name as typed entries are. While the favourites are unknown, every site but the never
    // list's stays kept. The sites of the first list are kept for the reason "always keep list".
    void applyPersonLists(const QStringList& alwaysKeep, const QStringList& neverKeep);
    // The same with the lists stored in the shared settings; a malformed list counts as empty.
    void applyStoredPersonLists();
};
