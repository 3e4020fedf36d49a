#pragma once

#include <QString>

// The right to bring a window to the front where the desktop asks for one (Wayland's xdg-activation;
// X11 asks for none). A token is good for one activation, by whichever program it is handed to.
namespace WindowActivation {

// Takes the token for the user's latest action in this process: the one the panel handed over with a
// click on this process's status item, else one asked of the compositor now (waiting a second at
// most). Empty where there is none: no Wayland compositor, or one without xdg-activation. This
// process holds no token afterwards.
[[nodiscard]] QString takeToken();

} // namespace WindowActivation
