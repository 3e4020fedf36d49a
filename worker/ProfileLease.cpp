#include "ProfileLease.h"

#include "platform/SystemLog.h"
#include "worker/BrowserFolders.h"
#include "worker/RunningBrowserGuard.h"

namespace {

// The free profile whose folder holds `store`, the innermost one.
const BrowserProfile* profileHolding(const PassContext& context, const QString& store)
{
    const BrowserProfile* holding = nullptr;
    for (const BrowserProfile& profile : context.profiles) {
        const bool inside = store == profile.folder || store.startsWith(profile.folder + QLatin1Char('/'));
        if (inside && (!holding || profile.folder.size() > holding->folder.size()))
            holding = &profile;
    }
    return holding;
}

} // namespace

ProfileLease::ProfileLease(const PassContext& context, const QString& store)
{
    const BrowserProfile* profile = profileHolding(context, store);
    if (!profile || profile->location < 0 || profile->location >= context.locations.size())
        return;
    const QString parentLock = BrowserFolders::entry(profile->browser, BrowserFolder::ParentLock);
    if (!parentLock.isEmpty()) {
        const QString path = BrowserFolders::appending(profile->folder, parentLock);
        m_hold = FileLock::Hold::take(path);
        // A profile that never had the lock file is not Firefox's yet; any other refusal is.
        if (!m_hold && FileLock::state(path) != LockState::Free)
            m_granted = false;
    }
    if (m_granted && RunningBrowserGuard::isInUse(context.locations.at(profile->location), *profile))
        m_granted = false;
    if (m_granted)
        return;
    m_hold.reset();
    SystemLog::write(QStringLiteral("Veltrane: %1 uses %2 again; %3 is left for the next pass")
                         .arg(context.browser, profile->folder, store));
}
