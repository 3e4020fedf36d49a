#include "common/HighContrastStyle.h"
#include "common/Translations.h"
#include "menubar/MenuBarAppDelegate.h"
#include "platform/DesktopSession.h"
#include "platform/TerminationRequests.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Without a display the application object would end the process with an abort.
    const QString unavailable = DesktopSession::unavailableReason();
    if (!unavailable.isEmpty()) {
        // The reason names the variables as the system spells them, so it stays as written.
        const QString message =
            Translations::translate("main", "VeltraneMenuBar cannot show its status item: %1.");
        std::fprintf(stderr, "%s\n", qPrintable(message.arg(unavailable)));
        return 1;
    }
    QApplication application(argc, argv);
    HighContrastStyle::install();
    Translations::install();
    // The agent has no window: closing its menu must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    TerminationRequests::quitEventLoopOnRequest();
    // The delegate outlives the event loop, so a quit request tears it down in order.
    MenuBarAppDelegate delegate;
    delegate.awakeFromNib();
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
