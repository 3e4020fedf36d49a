#pragma once

#include <QHash>
#include <QStringList>

// The site names whose data a pass keeps. When the favourites could not be read, every site
// counts as kept, so that a failed read never signs the user out everywhere: only tracking
// cookies and caches go then.
struct KeepList
{
    QStringList sites;
    bool keepsEverySite = false;
    // Why each site is kept: its saved passwords' stores, the person's list.
    QHash<QString, QStringList> reasons{};

    // Keeps `site` for `reason` too.
    void add(const QString& site, const QString& reason);

    [[nodiscard]] bool keeps(const QString& siteName) const
    {
        return keepsEverySite || sites.contains(siteName);
    }

    // The person's own lists over the favourites: (favourites and always) minus never, each entry reduced to
    // its site name as typed entries are. Every site stays kept while the favourites are unknown. The
    // sites of the first list are kept for the reason "always keep list".
    void applyPersonLists(const QStringList& alwaysKeep, const QStringList& neverKeep);
    // The same with the lists stored in the shared settings; a malformed list counts as empty.
    void applyStoredPersonLists();
};
