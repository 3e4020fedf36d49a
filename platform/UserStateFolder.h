#pragma once

#include <QString>

// Where the current user's programs keep what they record about themselves (their history).
namespace UserStateFolder {

// "$XDG_STATE_HOME" when it is an absolute path, else "~/.local/state".
[[nodiscard]] QString path();

} // namespace UserStateFolder
