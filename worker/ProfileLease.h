#pragma once

#include "platform/FileLock.h"
#include "worker/PassContext.h"

#include <QElapsedTimer>
#include <QString>

#include <optional>

// The right to edit one store of a profile, asked right before the edit, since a browser may start
// again on the profile while the pass runs. Firefox's ".parentlock" is held until the lease goes:
// a Firefox starting meanwhile waits for it, as it waits for its own previous process to end,
// instead of finding a store busy and setting it aside. A store refused is written to the system
// log, counted as refused in the pass's report, and left for the next quit. A preview's lease only
// asks, and holds no lock.
class ProfileLease
{
public:
    // `store` lies in one of the context's free profiles; a file of no profile is granted.
    ProfileLease(const PassContext& context, const QString& store);
    ProfileLease(const ProfileLease&) = delete;
    ProfileLease& operator=(const ProfileLease&) = delete;

    [[nodiscard]] bool isGranted() const { return m_granted; }
    // The browser has come back since the lease was granted: an edit under way stops and rolls back,
    // and a browser that does not wait for the profile (Chromium) finds its store free. Firefox,
    // kept out by the held lock, never revokes a lease. Asked of the system at most every few
    // milliseconds.
    [[nodiscard]] bool isRevoked();

private:
    const PassContext& m_context;
    const BrowserProfile* m_profile = nullptr;
    QString m_store;
    std::optional<FileLock::Hold> m_hold;
    bool m_granted = true;
    bool m_revoked = false;
    QElapsedTimer m_sinceAsked;

    [[nodiscard]] bool browserIsBack() const;
    void log(const QString& what) const;
};
