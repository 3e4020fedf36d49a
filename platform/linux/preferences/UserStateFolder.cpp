/*
 * Gives the user's state folder as the XDG state base directory.
 */
#include "platform/UserStateFolder.h"

#include "preferences/XdgBaseDirs.h"

namespace UserStateFolder {

QString path()
{
    return XdgBaseDirs::stateHome();
}

} // namespace UserStateFolder
