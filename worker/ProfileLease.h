#pragma once

#include "platform/FileLock.h"
#include "worker/PassContext.h"

#include <QString>

#include <optional>

// The right to edit one store of a profile, asked right before the edit, since a browser may start
// again on the profile while the pass runs. Firefox's ".parentlock" is held until the lease goes:
// a Firefox starting meanwhile waits for it, as it waits for its own previous process to end,
// instead of finding a store busy and setting it aside. A store refused is written to the system
// log and left for the next quit.
class ProfileLease
{
public:
    // `store` lies in one of the context's free profiles; a file of no profile is granted.
    ProfileLease(const PassContext& context, const QString& store);
    ProfileLease(const ProfileLease&) = delete;
    ProfileLease& operator=(const ProfileLease&) = delete;

    [[nodiscard]] bool isGranted() const { return m_granted; }

private:
    std::optional<FileLock::Hold> m_hold;
    bool m_granted = true;
};
