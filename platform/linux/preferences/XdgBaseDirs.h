#pragma once

#include <QString>

// The freedesktop base directories of the current user.
namespace XdgBaseDirs {

// $XDG_CONFIG_HOME when it is an absolute path (relative ones are invalid and ignored), else
// "~/.config".
[[nodiscard]] QString configHome();
// $XDG_STATE_HOME when absolute, else "~/.local/state".
[[nodiscard]] QString stateHome();

} // namespace XdgBaseDirs
