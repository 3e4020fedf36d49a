/*
 * Builds and runs the preferences window. The constructor loads the generated interface into a
 * main window and calls awakeFromNib. That call styles the window, ties each check box to a
 * preference key through bind, wires the popover, Sites and History buttons, and puts the window
 * back where it was. The Sites and History controllers are made on first use, and both take the
 * worker executable found inside the main bundle. A close is caught by eventFilter and passed on
 * to windowWillClose, which saves the position, posts releaseWindow and has the event loop destroy
 * this controller.
 */
#include "app/PrefsController.h"

#include "app/AppDelegate.h"
#include "common/Contrast.h"
#include "app/HistoryController.h"
#include "app/Popover.h"
#include "app/SitesController.h"
#include "common/BundleLocator.h"
#include "common/Names.h"
#include "common/NotificationCenter.h"
#include "common/PassHistory.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "ui_Prefs.h"

#include <QAction>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// The window keeps its own dark look in light and dark desktop themes alike; its popovers follow the
// desktop's theme.
QPalette windowPalette(QPalette palette)
{
    // The incoming palette is the starting point. Only the roles set below change; every other
    // role keeps the caller's colour.
    const QColor text(0xf2, 0xf2, 0xf2);
    const QColor secondary(0xb8, 0xb8, 0xb8);
    // Active and Inactive get the same colours, so the window looks the same whether or not it has
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        palette.setColor(group, QPalette::Window, QColor(0x40, 0x40, 0x40));
        palette.setColor(group, QPalette::Button, QColor(0x4a, 0x4a, 0x4a));
        // Check boxes: a mid-grey well that stands out from the background, with a light mark.
        palette.setColor(group, QPalette::Base, QColor(0x5e, 0x5e, 0x5e));
        palette.setColor(group, QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    // The Disabled group only gets grey text in these three roles. Disabled backgrounds keep
    // whatever the passed-in palette had.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return palette;
}

} // namespace

PrefsController::PrefsController(QMenu* applicationMenu)
    : m_prefsView(std::make_unique<QMainWindow>()), m_ui(std::make_unique<Ui::Prefs>())
{
    // setupUi creates every child widget inside m_prefsView. Each m_ui pointer is valid only from
    // here on, and only as long as that window lives.
    m_ui->setupUi(m_prefsView.get());
    // With a null menu the menu bar is left as the interface file built it.
    if (applicationMenu)
        m_ui->menuBar->addMenu(applicationMenu);
    // Must come after setupUi, because it styles and connects the widgets just created.
    awakeFromNib();
}

// Defined here, where Ui::Prefs and both child controllers are complete types. Members are
// destroyed in reverse order, so m_history and m_sites go before m_ui and the window they were
// given as parent.
PrefsController::~PrefsController() = default;

QLabel* PrefsController::versionLabel() const
{
    return m_ui->versionLabel;
}

QAbstractButton* PrefsController::prefsEnabledButton() const
{
    return m_ui->prefsEnabledButton;
}

QAbstractButton* PrefsController::removeAllButton() const
{
    return m_ui->removeAllButton;
}

Popover* PrefsController::popover() const
{
    return m_ui->popover;
}

Popover* PrefsController::prefsPopover() const
{
    return m_ui->prefsPopover;
}

QAbstractButton* PrefsController::prefsPopoverButton() const
{
    return m_ui->prefsPopoverButton;
}

QAbstractButton* PrefsController::sitesButton() const
{
    return m_ui->sitesButton;
}

QLabel* PrefsController::startupMessage() const
{
    return m_ui->startupMessageLabel;
}

void PrefsController::showStartupMessage(const QString& text)
{
    QLabel* label = m_ui->startupMessageLabel;
    // Worked out before setText replaces the old text. Passing the same message again, or an empty
    // one, never counts as new.
    const bool isNew = !text.isEmpty() && text != label->text();
    label->setText(text);
    // An empty text hides the label altogether.
    label->setVisible(!text.isEmpty());
    // The popover is resized to fit the new or removed text before it is shown.
    m_ui->prefsPopover->adjustSize();
    // Opens only for a new message while the window is on screen and the popover is closed, so a
    // hidden window never shows a popover.
    if (isNew && m_prefsView->isVisible() && !m_ui->prefsPopover->isShown())
        togglePrefsPopover(m_ui->prefsPopoverButton);
}

void PrefsController::showSites()
{
    // Created on the first call only. Later calls reuse the same controller and window, which has
    // the preferences window as parent.
    if (!m_sites) {
        const QString worker =
            BundleLocator::insideMainBundle(AppDelegate::bundlePath(), Names::BundlePaths::worker);
        // The worker is located as a bundle inside the main bundle, and its executable path is
        // what SitesController launches.
        m_sites = std::make_unique<SitesController>(Bundle::executablePath(worker), m_prefsView.get());
    }
    m_sites->showWindow();
}

QAbstractButton* PrefsController::historyButton() const
{
    return m_ui->historyButton;
}

void PrefsController::showHistory()
{
    // Made on first use, like the Sites controller, from the same worker executable, and also
    // given the pass history file to read.
    if (!m_history) {
        const QString worker =
            BundleLocator::insideMainBundle(AppDelegate::bundlePath(), Names::BundlePaths::worker);
        m_history = std::make_unique<HistoryController>(Bundle::executablePath(worker),
                                                        PassHistory::filePath(), m_prefsView.get());
    }
    m_history->showWindow();
}

void PrefsController::awakeFromNib()
{
    m_prefsView->setObjectName(QStringLiteral("prefsWindow"));
    // Under a high-contrast desktop theme the window keeps the theme's colours, not its own dark look.
    if (Contrast::isHighContrast(m_ui->prefsBackground->palette())) {
        m_ui->prefsBackground->setStartingColor({});
        m_ui->prefsBackground->setEndingColor({});
    } else {
        // Built from the background's current palette, so any colour windowPalette does not set
        // stays the desktop's.
        m_ui->prefsBackground->setPalette(windowPalette(m_ui->prefsBackground->palette()));
        QPalette detail = m_ui->enabledDetailLabel->palette();
        // The detail text uses the palette's placeholder colour, so it reads as secondary to the
        // check box labels.
        detail.setColor(QPalette::WindowText, detail.color(QPalette::PlaceholderText));
        m_ui->enabledDetailLabel->setPalette(detail);
    }
    QFont title = m_ui->titleLabel->font();
    title.setBold(true);
    // Scales whatever size the interface gave the title: for example, 10 points becomes 15.
    title.setPointSizeF(title.pointSizeF() * 1.5);
    m_ui->titleLabel->setFont(title);

    // Each bind reads the key's current value into the check box, then writes every toggle back to
    // the same key.
    bind(m_ui->prefsEnabledButton, Names::Keys::isRunning);
    bind(m_ui->removeAllButton, Names::Keys::removeAll);
    bind(m_ui->displayNotificationsButton, Names::Keys::displayNotifications);
    bind(m_ui->secureDeleteDataButton, Names::Keys::secureDeleteData);
    bind(m_ui->showInMenuBarButton, Names::Keys::showInMenuBar);
    bind(m_ui->openAtLoginButton, Names::Keys::openAtLogin);
    // The lambdas pass the clicked button as sender, so each popover is anchored to its own
    // button.
    connect(m_ui->popoverButton, &QAbstractButton::clicked, this,
            [this] { togglePopover(m_ui->popoverButton); });
    connect(m_ui->prefsPopoverButton, &QAbstractButton::clicked, this,
            [this] { togglePrefsPopover(m_ui->prefsPopoverButton); });
    connect(m_ui->sitesButton, &QAbstractButton::clicked, this, &PrefsController::showSites);
    connect(m_ui->historyButton, &QAbstractButton::clicked, this, &PrefsController::showHistory);

    // The action is owned by the window and added to it, so the standard Close shortcut works
    // while the window has focus.
    auto* closeWindow = new QAction(tr("Close Window"), m_prefsView.get());
    closeWindow->setShortcut(QKeySequence::Close);
    connect(closeWindow, &QAction::triggered, m_prefsView.get(), &QWidget::close);
    m_prefsView->addAction(closeWindow);
    // Lets eventFilter see the window's Close events, which lead to windowWillClose.
    m_prefsView->installEventFilter(this);
    // Runs before the size is fixed below, so the version label's new font is included in the size
    // hint.
    startupCheck();
    // The width is at least 500 and the height is the size hint's. For example, a hint of 420×300
    // gives a fixed 500×300.
    m_prefsView->setFixedSize(m_prefsView->sizeHint().expandedTo(QSize(500, 0)));
    // Comes after the size is fixed, because restorePosition checks the frame at the window's real
    // size.
    restorePosition();
}

void PrefsController::restorePosition()
{
    // windowWillClose stores the position as a two-element list [x, y].
    const QVariantList stored =
        UserDefaults::standardUserDefaults().objectForKey(Names::Keys::prefsWindowPosition).toList();
    // A missing value, a list of another length, or a non-numeric element leaves the window where
    // the system places it.
    if (stored.size() != 2 || !stored.at(0).canConvert<int>() || !stored.at(1).canConvert<int>())
        return;
    const QRect frame(QPoint(stored.at(0).toInt(), stored.at(1).toInt()), m_prefsView->size());
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The saved top-left corner must lie in some screen's available area. For example, (2500, 100)
    // with one 1920×1080 screen fails, and the window keeps its default place.
    const bool onScreen = std::any_of(screens.cbegin(), screens.cend(), [&frame](const QScreen* screen) {
        return screen->availableGeometry().contains(frame.topLeft()) &&
               screen->availableGeometry().intersects(frame);
    });
    if (onScreen)
        m_prefsView->move(frame.topLeft());
}

void PrefsController::bind(QAbstractButton* control, QLatin1StringView key)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Set before the toggled connection below exists, so loading the stored value does not write
    // it back.
    control->setChecked(defaults.boolForKey(key));
    // Every change made by the user, by click, key or drag, is stored at once.
    connect(control, &QAbstractButton::toggled, this,
            [key](bool checked) { UserDefaults::standardUserDefaults().setBool(checked, key); });
    // A change stored elsewhere in the application (the menu-bar agent's toggle) shows at once and is
    // not stored again.
    connect(&defaults, &UserDefaults::valueChanged, control, [control, key](const QString& changed) {
        // valueChanged is sent for every key, so only changes to this control's key are acted on.
        if (changed != key)
            return;
        const QSignalBlocker quiet(control);
        control->setChecked(UserDefaults::standardUserDefaults().boolForKey(key));
        // Forces a repaint, because the blocked signals stop the usual follow-up for the new
        // state.
        control->update();
    });
}

void PrefsController::startupCheck()
{
    QLabel* label = m_ui->versionLabel;
    // The shadow effect is parented to the label and replaces any effect it had before.
    auto* shadow = new QGraphicsDropShadowEffect(label);
    shadow->setColor(QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.3f));
    shadow->setOffset(1.0, 1.1);
    shadow->setBlurRadius(1.0);
    label->setGraphicsEffect(shadow);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A 12-pixel bold face: 9 points at the desktop's usual 96 dots per inch.
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(9.0);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(Qt::lightGray));
    label->setPalette(palette);
    //: The version in the window's corner, short: "v1.0.0".
    label->setText(tr("v%1").arg(AppDelegate::version()));
    // Screen readers get the longer wording, not the short "v" form shown on screen.
    label->setAccessibleName(tr("Version %1").arg(AppDelegate::version()));

    // Turns the two main controls on here, whatever state the interface file gave them.
    m_ui->prefsEnabledButton->setEnabled(true);
    m_ui->removeAllButton->setEnabled(true);
}

void PrefsController::showWindow()
{
    // A minimized window must be restored with showNormal; show alone would leave it minimized.
    if (m_prefsView->isMinimized())
        m_prefsView->showNormal();
    else
        m_prefsView->show();
    m_prefsView->raise();
    // Raising and activating bring an already-shown window to the front and give it keyboard
    // focus.
    m_prefsView->activateWindow();
}

void PrefsController::togglePopover(QWidget* sender)
{
    Popover* panel = m_ui->popover;
    // A second click on the same button closes the popover that is open.
    if (panel->isShown())
        panel->close();
    else
        panel->showRelativeToRect(sender ? sender->rect() : QRect(), sender, Popover::Edge::MaxX);
}

void PrefsController::togglePrefsPopover(QWidget* sender)
{
    Popover* panel = m_ui->prefsPopover;
    if (panel->isShown())
        panel->close();
    else
        panel->showRelativeToRect(sender ? sender->rect() : QRect(), sender, Popover::Edge::MaxY);
}

bool PrefsController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_prefsView.get() && event->type() == QEvent::Close) {
        // Runs after the window has accepted the close, so a refused close announces nothing.
        QTimer::singleShot(0, this, [this] {
            // A window that refused the close is still visible, so nothing is saved or announced.
            if (!m_prefsView->isVisible())
                windowWillClose();
        });
    }
    // Never consumes the event, so the window handles its close as usual.
    return QObject::eventFilter(watched, event);
}

void PrefsController::windowWillClose()
{
    // pos() is read before the controller is deleted. restorePosition reads this value back the
    // next time a window is made.
    const QPoint position = m_prefsView->pos();
    UserDefaults::standardUserDefaults().setObject(QVariantList{position.x(), position.y()},
                                                   Names::Keys::prefsWindowPosition);
    NotificationCenter::defaultCenter().postNotificationName(Names::LocalNotifications::releaseWindow);
    // Deletion waits until control returns to the event loop. That destroys the window and any
    // Sites and History windows along with it.
    deleteLater();
}
