#include "KeepList.h"

#include "common/Names.h"
#include "common/SiteNames.h"
#include "platform/UserDefaults.h"

#include <QSet>

void KeepList::applyPersonLists(const QStringList& alwaysKeep, const QStringList& neverKeep)
{
    const QStringList never = SiteNames::reduced(neverKeep);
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
    }
    const QSet<QString> removed(never.cbegin(), never.cend());
    sites.removeIf([&removed](const QString& site) { return removed.contains(site); });
}

void KeepList::applyStoredPersonLists()
{
    const auto& defaults = UserDefaults::standardUserDefaults();
    applyPersonLists(defaults.stringArrayForKey(Names::Keys::alwaysKeepSites),
                     defaults.stringArrayForKey(Names::Keys::neverKeepSites));
}
