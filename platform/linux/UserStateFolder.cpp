/*
 * Hands back the state folder that XdgBaseDirs::stateHome works out.
 */
#include "platform/UserStateFolder.h"

#include "platform/linux/XdgBaseDirs.h"

namespace UserStateFolder {

QString path()
{
    return XdgBaseDirs::stateHome();
}

} // namespace UserStateFolder
