// Renders the preferences window (cleaning off and on, each popover open, the startup options
// message) and the About panel.
//   veltrane-shots-prefs <folder>     (VELTRANE_BUNDLE: the built Veltrane.app)
#include "ShotWriter.h"
#include "app/AboutPanel.h"
#include "app/AppDelegate.h"
#include "app/Popover.h"
#include "app/PrefsController.h"
#include "common/Names.h"
#include "common/Translations.h"
#include "platform/UserDefaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The window with one popover open: the part of the screen that holds both, as the user sees it.
// A Wayland client cannot read the screen: there both are drawn where the compositor placed them.
QPixmap windowWithPopover(QMainWindow& window, Popover& popover)
{
    QApplication::processEvents();
    (void)QTest::qWaitForWindowExposed(&popover, 2000);
    QTest::qWait(100);
    const QRect area = window.frameGeometry().united(popover.frameGeometry()).adjusted(-8, -8, 8, 8);
    QPixmap screen = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!screen.isNull())
        return screen;
    const QRect drawn = window.geometry().united(popover.geometry()).adjusted(-8, -8, 8, 8);
    const qreal ratio = window.devicePixelRatioF();
    QPixmap composed(drawn.size() * ratio);
    composed.setDevicePixelRatio(ratio);
    composed.fill(Qt::transparent);
    QPainter painter(&composed);
    painter.drawPixmap(window.geometry().topLeft() - drawn.topLeft(), window.grab());
    painter.drawPixmap(popover.geometry().topLeft() - drawn.topLeft(), popover.grab());
    painter.end();
    return composed;
}

} // namespace

int main(int argc, char* argv[])
{
    // The settings the window shows live in a home of its own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    if (argc < 2 || !home.isValid()) {
        std::fprintf(stderr, "usage: veltrane-shots-prefs <folder>\n");
        return 2;
    }
    Translations::install();
    ShotWriter writer(application, QString::fromLocal8Bit(argv[1]));
    AppDelegate::initialize(qEnvironmentVariable("VELTRANE_BUNDLE"));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.addSuiteNamed(Names::suiteName);

    QMenu menu(QCoreApplication::translate("AppDelegate", "&Veltrane"));
    menu.addAction(QCoreApplication::translate("AppDelegate", "&About Veltrane"));
    PrefsController controller(&menu);
    QMainWindow& window = *controller.prefsView();
    window.move(40, 40);
    writer.save(QStringLiteral("prefs-off"), window);
    defaults.setBool(true, Names::Keys::isRunning);
    QTest::qWait(400); // the switch may slide to its new place
    writer.save(QStringLiteral("prefs-on"), window);

    controller.togglePopover(
        controller.popover()->parentWidget()->findChild<QAbstractButton*>(QStringLiteral("popoverButton")));
    writer.save(QStringLiteral("prefs-popover"), windowWithPopover(window, *controller.popover()));
    controller.popover()->close();
    controller.togglePrefsPopover(controller.prefsPopoverButton());
    writer.save(QStringLiteral("prefs-startup-popover"),
                windowWithPopover(window, *controller.prefsPopover()));
    controller.prefsPopover()->close();
    // What the startup options could not do opens the popover with the reason.
    controller.showStartupMessage(QStringLiteral(
        "Veltrane cannot start when you log in: its entry could not be written to the folder "
        "“/home/you/.config/autostart”.\nNo panel tray was found on this desktop, so the status icon cannot "
        "be shown. It appears once the panel has one (on GNOME, with the AppIndicator extension)."));
    writer.save(QStringLiteral("prefs-startup-message"),
                windowWithPopover(window, *controller.prefsPopover()));
    controller.prefsPopover()->close();

    AboutPanel about(QStringLiteral("Veltrane"),
                     AppDelegate::bundlePath() + QStringLiteral("/Contents/Resources/about.svg"),
                     AppDelegate::version());
    writer.save(QStringLiteral("about"), about);
    return writer.allWritten() ? 0 : 1;
}
