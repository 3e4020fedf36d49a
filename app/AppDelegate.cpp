/*
 * Keeps a watcher daemon, a menu-bar agent and a login item in step with the shared user defaults,
 * and opens the preferences window and the About panel when asked. The static initialize must run
 * first: it stores the bundle path that every helper and resource path below is resolved against,
 * and it registers the bundled defaults. The constructor builds the application menu. awakeFromNib
 * then subscribes to default changes and to broadcasts from the agent, acts on the launch
 * arguments and applies the daemon setting. applicationDidFinishLaunching creates the login
 * controller and applies the login and menu-bar settings. Failures of the login item and of the
 * tray search are kept as two messages and shown together in the preferences window.
 */
#include "app/AppDelegate.h"

#include "app/AboutPanel.h"
#include "app/PrefsController.h"
#include "app/StartAtLoginController.h"
#include "common/BundleLocator.h"
#include "common/Names.h"
#include "common/NotificationCenter.h"
#include "common/ProcessControl.h"
#include "platform/Bundle.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/LoginItems.h"
#include "platform/PropertyList.h"
#include "platform/StatusTrayWatch.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTimer>
#include <QUrl>

namespace {

// Empty until initialize sets it; pathInBundle, version and bundlePath all read it, so none of
// them is meaningful before then.
QString s_bundlePath;

constexpr QLatin1StringView aboutImage{"Contents/Resources/about.svg"};
// How long the bus and the X server may take to tell of a panel tray.
constexpr int trayAnswerMs = 2000;
// Opened by sendEmail, and written into the log line when no program takes it.
const QString feedbackUrl = QStringLiteral("mailto:feedback@orvando.com?&subject=Veltrane%20feedback");

QString pathInBundle(QLatin1StringView relativePath)
{
    return BundleLocator::insideMainBundle(s_bundlePath, relativePath);
}

// A broadcast's "enabled": a boolean or a number; anything else, or nothing, reads false.
bool requestedState(const QVariantMap& userInfo)
{
    // Only numeric and boolean types go through toBool, so a string such as "true" reads false. A
    // Double of 0.5 reads true and an Int of 0 reads false. A missing key gives an invalid
    // variant, which falls to the default case.
    const QVariant enabled = userInfo.value(Names::UserInfo::enabled);
    switch (enabled.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return enabled.toBool();
    default:
        return false;
    }
}

} // namespace

// The path is stored before the defaults are read, because pathInBundle depends on it. The
// defaults are registered only when the file reads cleanly and its top level is a dictionary; a
// top-level array registers nothing.
void AppDelegate::initialize(const QString& bundlePath)
{
    s_bundlePath = bundlePath;
    const auto defaults = PropertyList::readFile(pathInBundle(Names::BundlePaths::defaultsResource));
    if (defaults.status == PropertyList::ReadStatus::Ok && defaults.value.typeId() == QMetaType::QVariantMap)
        UserDefaults::standardUserDefaults().registerDefaults(defaults.value.toMap());
}

QString AppDelegate::version()
{
    return Bundle::infoDictionary(s_bundlePath)
        .value(QStringLiteral("CFBundleShortVersionString"))
        .toString();
}

QString AppDelegate::bundlePath()
{
    return s_bundlePath;
}

// Every item in the menu lives as long as the delegate. The quit action is kept in a field so that
// the About panel can carry it as well.
AppDelegate::AppDelegate() : m_applicationMenu(std::make_unique<QMenu>(tr("&Veltrane")))
{
    // The application owns the shared domain: its standard defaults are the domain itself.
    UserDefaults::standardUserDefaults().addSuiteNamed(Names::suiteName);

    QMenu* menu = m_applicationMenu.get();
    menu->addAction(tr("&About Veltrane"), this, &AppDelegate::about)
        ->setObjectName(QStringLiteral("aboutAction"));
    menu->addAction(tr("Send &Feedback…"), this, &AppDelegate::sendEmail)
        ->setObjectName(QStringLiteral("sendFeedbackAction"));
    menu->addSeparator();
    m_quitAction = menu->addAction(tr("&Quit Veltrane"), qApp, &QCoreApplication::quit);
    m_quitAction->setObjectName(QStringLiteral("quitAction"));
    // Spelled out: not every desktop theme binds the standard Quit key.
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // An application-wide context lets Ctrl+Q fire from any window of the program, not only from
    // the one showing this menu.
    m_quitAction->setShortcutContext(Qt::ApplicationShortcut);
    // The menu asks validateMenuItem again each time it opens, so the enabled state of an item is
    // never stale.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        const QList<QAction*> items = menu->actions();
        for (QAction* item : items)
            item->setEnabled(validateMenuItem(item));
    });
}

// The observers are removed before the windows are deleted, so no broadcast or default change can
// reach the delegate while it is being destroyed. Deleting a QPointer whose window is already gone
// deletes null and does nothing.
AppDelegate::~AppDelegate()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    DistributedNotificationCenter::defaultCenter().removeObserver(this);
    disconnect(&UserDefaults::standardUserDefaults(), nullptr, this, nullptr);
    delete m_prefsController;
    delete m_aboutPanel;
}

PrefsController* AppDelegate::prefsController() const
{
    return m_prefsController;
}

AboutPanel* AppDelegate::aboutPanel() const
{
    return m_aboutPanel;
}

// Observers come first so that a change made while handling the launch arguments is already seen.
// The daemon is then set from the stored flag.
void AppDelegate::awakeFromNib()
{
    NotificationCenter::defaultCenter().addObserver(Names::LocalNotifications::releaseWindow, this,
                                                    [this] { releaseWindow(); });
    connect(&UserDefaults::standardUserDefaults(), &UserDefaults::valueChanged, this,
            [this](const QString& key) { observeValueForKeyPath(key); });

    auto& center = DistributedNotificationCenter::defaultCenter();
    center.addObserver(Names::Notifications::veltraneOpenedFromMenu, this,
                       [this](const QVariantMap&) { showPrefs(); });
    center.addObserver(Names::Notifications::veltraneOpenedAboutFromMenu, this,
                       [this](const QVariantMap&) { openedAboutFromMenu(); });
    center.addObserver(Names::Notifications::veltraneOpenedHistory, this,
                       [this](const QVariantMap&) { showHistory(); });
    center.addObserver(Names::Notifications::toggleVeltraneRunStatus, this,
                       [this](const QVariantMap& userInfo) { toggleVeltraneRunStatus(userInfo); });

    // A plain launch with no recognised argument opens the preferences window.
    if (!startupCheck())
        showPrefs();
    enableDaemon(UserDefaults::standardUserDefaults().boolForKey(Names::Keys::isRunning));
}

// Arguments are scanned in order, and the first match wins. With the arguments openedHistory
// followed by openedFromMenu, only showHistory runs. Argument 0, the program path, never matches.
bool AppDelegate::startupCheck()
{
    const QStringList arguments = QCoreApplication::arguments();
    for (const QString& argument : arguments) {
        if (argument == Names::Arguments::openedAboutFromMenu) {
            openedAboutFromMenu();
            return true;
        }
        if (argument == Names::Arguments::openedFromMenu) {
            showPrefs();
            return true;
        }
        if (argument == Names::Arguments::openedHistory) {
            showHistory();
            return true;
        }
    }
    return false;
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Created here rather than in the constructor. Until this point updateLogin returns early, so
    // a change to the login key made before launch finishes is applied only by the call below.
    m_loginController = std::make_unique<StartAtLoginController>();
    m_loginController->setBundle(pathInBundle(Names::BundlePaths::loginHelper));
    updateLogin();
    updateMenuBar();
}

// A reopen always counts as handled. With windows on screen, the most relevant one is raised
// instead of opening the preferences window again.
bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows)
        showPrefs();
    else
        activateIgnoringOtherApps();
    return true;
}

bool AppDelegate::hasVisibleWindows() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget* window) {
        // Open menus (popups) and minimized windows do not count as visible.
        return window->isVisible() && window->windowType() != Qt::Popup && !window->isMinimized();
    });
}

void AppDelegate::observeValueForKeyPath(const QString& keyPath)
{
    // Changes to any other key are ignored.
    if (keyPath == Names::Keys::openAtLogin)
        updateLogin();
    else if (keyPath == Names::Keys::showInMenuBar)
        updateMenuBar();
    else if (keyPath == Names::Keys::isRunning)
        updateVeltraneRunStatus();
}

void AppDelegate::toggleVeltraneRunStatus(const QVariantMap& userInfo)
{
    const bool enabled = requestedState(userInfo);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Storing runs the change observer (updateVeltraneRunStatus) before this returns.
    defaults.setBool(enabled, Names::Keys::isRunning);
    // A failed write is logged by the preferences and tried again at the next change and at quit.
    (void)defaults.synchronize();
    // enableDaemon acts only when the process state differs from the flag. The observer has
    // usually applied it already, so this call then changes nothing.
    enableDaemon(enabled);
}

// The broadcast lets the agent's display follow the new state, after the daemon has been started
// or stopped.
void AppDelegate::updateVeltraneRunStatus()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Reads the other programs' changes; a failed write of ours is logged where it happens.
    (void)defaults.synchronize();
    enableDaemon(defaults.boolForKey(Names::Keys::isRunning));
    DistributedNotificationCenter::defaultCenter().postNotificationName(
        Names::Notifications::updateVeltraneRunStatus);
}

void AppDelegate::updateLogin()
{
    // Before the launch has created the controller there is nothing to apply yet.
    if (!m_loginController)
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Reads the other programs' changes; a failed write of ours is logged where it happens.
    (void)defaults.synchronize();
    const bool wanted = defaults.boolForKey(Names::Keys::openAtLogin);
    m_loginController->setStartAtLogin(wanted);
    // Trace of a failure: with wanted true, the controller reports that it is not enabled. The
    // message is set and false is stored. Storing false runs updateLogin again with wanted false,
    // which reaches neither branch, so the failure message stays on screen. When the item is both
    // wanted and enabled, the login message is cleared. When it is not wanted, the messages are
    // left unchanged.
    if (wanted && !m_loginController->enabled()) {
        // The box shows what really happened; storing the change runs this again to switch off.
        setStartupMessages(tr("Veltrane cannot start when you log in: its entry could not be written to "
                              "the folder “%1”.")
                               .arg(LoginItems::userFolder()),
                           m_trayMessage);
        defaults.setBool(false, Names::Keys::openAtLogin);
    } else if (wanted) {
        setStartupMessages(QString(), m_trayMessage);
    }
}

QString AppDelegate::startupMessage() const
{
    QStringList messages;
    // Empty messages are skipped. A login message "A" and an empty tray message give "A"; both
    // messages set give "A\nB".
    for (const QString& message : {m_loginMessage, m_trayMessage}) {
        if (!message.isEmpty())
            messages.append(message);
    }
    return messages.join(QLatin1Char('\n'));
}

// Both messages are replaced on every call, so callers pass the current value of the one they
// keep. The text is pushed only to a preferences window that already exists; showPrefs hands it
// over when it creates one.
void AppDelegate::setStartupMessages(const QString& login, const QString& tray)
{
    m_loginMessage = login;
    m_trayMessage = tray;
    if (m_prefsController)
        m_prefsController->showStartupMessage(startupMessage());
}

void AppDelegate::watchForTray(bool showInMenuBar)
{
    // Resetting the watcher also cancels the pending timeout below, because the watcher is that
    // timer's context object. Without this, the lambda could dereference a null watcher.
    if (!showInMenuBar) {
        m_trayWatch.reset();
        setStartupMessages(m_loginMessage, QString());
        return;
    }
    // An existing watcher is kept, so that a repeated call does not restart the search or its
    // timeout.
    if (m_trayWatch)
        return;
    m_trayWatch = std::make_unique<StatusTrayWatch>();
    // A tray that appears at any time, even after the timeout has set the missing-tray message,
    // clears that message.
    connect(m_trayWatch.get(), &StatusTrayWatch::trayAvailable, this,
            [this] { setStartupMessages(m_loginMessage, QString()); });
    m_trayWatch->start(QGuiApplication::platformName());
    // The bus answers late: a tray not found in this time is said to be missing, until one appears.
    QTimer::singleShot(trayAnswerMs, m_trayWatch.get(), [this] {
        if (!m_trayWatch->isTrayAvailable())
            setStartupMessages(m_loginMessage,
                               tr("No panel tray was found on this desktop, so the status icon cannot be "
                                  "shown. It appears once the panel has one (on GNOME, with the "
                                  "AppIndicator extension)."));
    });
}

void AppDelegate::updateMenuBar()
{
    const bool showInMenuBar = UserDefaults::standardUserDefaults().boolForKey(Names::Keys::showInMenuBar);
    // The agent's state is read before the tray watch changes, and is used only to avoid a second
    // launch.
    const bool running = ProcessControl::isRunning(Names::BundleIdentifiers::menuBar);
    watchForTray(showInMenuBar);
    if (!showInMenuBar) {
        ProcessControl::stop(Names::BundleIdentifiers::menuBar);
        return;
    }
    if (!running)
        ProcessControl::start(pathInBundle(Names::BundlePaths::menuBar), {},
                              LaunchOptions::WithoutActivation);
}

// Acts only on a mismatch. With flag true and the daemon already running, nothing happens; with
// flag false and the daemon not running, nothing happens either.
void AppDelegate::enableDaemon(bool flag)
{
    const bool running = ProcessControl::isRunning(Names::BundleIdentifiers::daemon);
    if (flag && !running)
        ProcessControl::start(pathInBundle(Names::BundlePaths::daemon), {}, LaunchOptions::WithoutActivation);
    else if (!flag && running)
        ProcessControl::stop(Names::BundleIdentifiers::daemon);
}

void AppDelegate::about()
{
    // Created once and then reused. When the panel is destroyed, the QPointer turns null and the
    // next call creates a new one.
    if (!m_aboutPanel) {
        m_aboutPanel = new AboutPanel(QStringLiteral("Veltrane"), pathInBundle(aboutImage), version());
        // Quit works from the panel too when it is the only window.
        m_aboutPanel->addAction(m_quitAction);
    }
    m_aboutPanel->show();
    // The panel is visible now, so activateIgnoringOtherApps picks it over the preferences window.
    activateIgnoringOtherApps();
}

void AppDelegate::openedAboutFromMenu()
{
    about();
}

void AppDelegate::showPrefs()
{
    if (!m_prefsController) {
        // The startup messages are handed over only at creation; later changes reach the window
        // through setStartupMessages.
        m_prefsController = new PrefsController(m_applicationMenu.get());
        m_prefsController->showStartupMessage(startupMessage());
    }
    // Asked for, it comes to the front, above the About panel too.
    m_prefsController->showWindow();
}

void AppDelegate::showHistory()
{
    showPrefs();
    // showPrefs has just made sure that the controller exists.
    m_prefsController->showHistory();
}

void AppDelegate::sendEmail()
{
    if (!QDesktopServices::openUrl(QUrl(feedbackUrl)))
        SystemLog::write(QStringLiteral("Veltrane: no program opens %1").arg(feedbackUrl));
}

// Runs on the local releaseWindow notification. The controller is forgotten without being deleted,
// and the next showPrefs creates a new one.
void AppDelegate::releaseWindow()
{
    m_prefsController = nullptr;
}

bool AppDelegate::validateMenuItem(const QAction*) const
{
    return true;
}

void AppDelegate::activateIgnoringOtherApps()
{
    // The window most recently asked for comes to the front; the About panel sits above the preferences.
    QWidget* front = m_aboutPanel && m_aboutPanel->isVisible() ? static_cast<QWidget*>(m_aboutPanel)
                     : m_prefsController                       ? m_prefsController->prefsView()
                                                               : nullptr;
    if (!front || !front->isVisible())
        return;
    front->raise();
    front->activateWindow();
}
