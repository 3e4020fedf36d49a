/*
 * Reads profiles from the browser's first location only.
 */
#include "WorkerAppDelegate.h"

#include "worker/BrowserLocations.h"

QMap<QString, QString> WorkerAppDelegate::userProfiles(Browser browser)
{
    const auto location = BrowserLocations::first(browser);
    // No location, or any layout other than LocalState, gives an empty map.
    if (!location || location->layout != ProfileLayout::LocalState)
        return {};
    return BrowserLocations::localStateProfiles(location->folder);
}

QMap<QString, QString> WorkerAppDelegate::profileMap(Browser browser)
{
    const auto location = BrowserLocations::first(browser);
    if (location && location->layout == ProfileLayout::LocalState)
        return userProfiles(browser);
    // One entry with an empty key, so a step appending the key still visits the browser's own
    // folder.
    return {{QString(), Browsers::name(browser)}};
}

QStringList WorkerAppDelegate::firefoxProfileFolders()
{
    QStringList folders;
    const auto location = BrowserLocations::first(Browser::Firefox);
    for (const BrowserProfile& profile : BrowserLocations::profiles(*location))
        folders.append(profile.folder);
    return folders;
}
