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

namespace {

// How often a granted lease asks again whether the browser is back.
constexpr qint64 revocationCheckMs = 3;

} // namespace

ProfileLease::ProfileLease(const PassContext& context, const QString& store)
    : m_context(context), m_profile(profileHolding(context, store)), m_store(store)
{
    if (!m_profile || m_profile->location < 0 || m_profile->location >= context.locations.size()) {
        m_profile = nullptr;
        return;
    }
    const QString parentLock = BrowserFolders::entry(m_profile->browser, BrowserFolder::ParentLock);
    if (!parentLock.isEmpty()) {
        const QString path = BrowserFolders::appending(m_profile->folder, parentLock);
        // A preview only asks: a starting Firefox must never find the lock taken by it.
        if (!context.removal.isPreview())
            m_hold = FileLock::Hold::take(path);
        // A profile that never had the lock file is not Firefox's yet; any other refusal is.
        if (!m_hold && FileLock::state(path) != LockState::Free)
            m_granted = false;
    }
    if (m_granted && browserIsBack())
        m_granted = false;
    m_sinceAsked.start();
    if (m_granted)
        return;
    m_hold.reset();
    m_context.removal.countRefused();
    log(QStringLiteral("is left for the next pass"));
}

bool ProfileLease::isRevoked()
{
    if (m_revoked || !m_granted || !m_profile || m_hold || m_sinceAsked.elapsed() < revocationCheckMs)
        return m_revoked;
    m_sinceAsked.restart();
    m_revoked = browserIsBack();
    if (m_revoked) {
        m_context.removal.countRefused();
        log(QStringLiteral("is left as it was for the next pass"));
    }
    return m_revoked;
}

bool ProfileLease::browserIsBack() const
{
    return RunningBrowserGuard::isInUse(m_context.locations.at(m_profile->location), *m_profile);
}

void ProfileLease::log(const QString& what) const
{
    SystemLog::write(QStringLiteral("Veltrane: %1 uses %2 again; %3 %4")
                         .arg(Browsers::name(m_context.browser), m_profile->folder, m_store, what));
}
