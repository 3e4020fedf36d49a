#include "app/AppDelegate.h"
#include "common/HighContrastStyle.h"
#include "common/Names.h"
#include "common/Translations.h"
#include "platform/ApplicationInstance.h"
#include "platform/Bundle.h"
#include "platform/DesktopSession.h"
#include "platform/TerminationRequests.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Without a display the application object would end the process with an abort.
    const QString unavailable = DesktopSession::unavailableReason();
    if (!unavailable.isEmpty()) {
        // The reason names the variables as the system spells them, so it stays as written.
        const QString message = Translations::translate("main", "Veltrane cannot open its window: %1.");
        std::fprintf(stderr, "%s\n", qPrintable(message.arg(unavailable)));
        return 1;
    }
    QApplication application(argc, argv);
    HighContrastStyle::install();
    Translations::install();
    QApplication::setApplicationName(QStringLiteral("Veltrane"));
    QApplication::setDesktopFileName(Names::BundleIdentifiers::application);
    // Closing the last window leaves the application running, as the menu-bar agent expects.
    QApplication::setQuitOnLastWindowClosed(false);
    TerminationRequests::quitEventLoopOnRequest();

    ApplicationInstance instance;
    if (instance.claim(Names::BundleIdentifiers::application) == ApplicationInstance::Role::Secondary)
        return 0;

    const QString bundle = Bundle::mainBundlePath();
    AppDelegate::initialize(bundle);
    QApplication::setWindowIcon(QIcon(bundle + QStringLiteral("/Contents/Resources/about.svg")));
    // The delegate outlives the event loop, so a quit request tears it down in order.
    AppDelegate delegate;
    QObject::connect(&instance, &ApplicationInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(delegate.hasVisibleWindows()); });
    delegate.awakeFromNib();
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
