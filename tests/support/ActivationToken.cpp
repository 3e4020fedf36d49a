// Asks the Wayland compositor for a window-activation token and prints it, as a desktop's launcher hands
// one to the program it starts (XDG_ACTIVATION_TOKEN).
#include "platform/WindowActivation.h"

#include <cstdio>

int main()
{
    // Only a new one: never a token this program was given.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    const QString token = WindowActivation::takeToken();
    if (token.isEmpty()) {
        std::fprintf(stderr, "the compositor gave no activation token\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(token));
    return 0;
}
