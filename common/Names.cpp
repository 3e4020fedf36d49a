/*
 * Gathers all six broadcast names of Notifications into one list, in declaration order.
 */
#include "Names.h"

namespace Names {

QStringList Notifications::all()
{
    return {toggleVeltraneRunStatus,     updateVeltraneRunStatus,   veltraneOpenedFromMenu,
            veltraneOpenedAboutFromMenu, veltraneNotificationShown, veltraneOpenedHistory};
}

} // namespace Names
