/*
 * Adds kept sites with the reasons they are kept, and lays the person's always and never lists
 * over the favourites. `reasons` holds, for each site in `sites`, why it is kept;
 * applyStoredPersonLists reads both lists from the user defaults and applies them.
 */
#include "KeepList.h"

#include "common/Names.h"
#include "common/SiteNames.h"
#include "platform/UserDefaults.h"

#include <QSet>

void KeepList::add(const QString& site, const QString& reason)
{
    auto found = reasons.find(site);
    if (found == reasons.end()) {
        // A site may already be in `sites` without any reasons, so it is not appended twice.
        if (!sites.contains(site))
            sites.append(site);
        found = reasons.insert(site, {});
    }
    if (!found->contains(reason))
        found->append(reason);
}

void KeepList::applyPersonLists(const QStringList& alwaysKeep, const QStringList& neverKeep)
{
    const QStringList never = SiteNames::reduced(neverKeep);
    // When every site is kept, the always list adds nothing, and the never list becomes the
    // exceptions.
    if (keepsEverySite) {
        exceptSites = never;
        return;
    }
    QSet<QString> present(sites.cbegin(), sites.cend());
    for (const QString& site : SiteNames::reduced(alwaysKeep)) {
        if (!present.contains(site)) {
            present.insert(site);
            sites.append(site);
        }
        QStringList& why = reasons[site];
        if (!why.contains(QLatin1String("always keep list")))
            why.append(QStringLiteral("always keep list"));
    }
    const QSet<QString> removed(never.cbegin(), never.cend());
    // The never list is applied last, so a site on both lists goes.
    sites.removeIf([&removed](const QString& site) { return removed.contains(site); });
    for (const QString& site : removed)
        reasons.remove(site);
}

void KeepList::applyStoredPersonLists()
{
    const auto& defaults = UserDefaults::standardUserDefaults();
    applyPersonLists(defaults.stringArrayForKey(Names::Keys::alwaysKeepSites),
                     defaults.stringArrayForKey(Names::Keys::neverKeepSites));
}
