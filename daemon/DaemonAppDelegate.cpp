#include "DaemonAppDelegate.h"

#include "common/Browser.h"
#include "common/BundleLocator.h"
#include "common/Names.h"
#include "common/NotificationCenter.h"
#include "common/ProcessControl.h"
#include "platform/BrowserPrograms.h"
#include "platform/Bundle.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/SystemLog.h"
#include "platform/SystemRoot.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "platform/Workspace.h"

#include <QDir>

namespace {

// "~/" stands for the home folder, "/" for the system root.
QString located(const QString& folder)
{
    if (folder.startsWith(QLatin1String("~/")))
        return QDir::homePath() + folder.mid(1);
    return QDir::cleanPath(SystemRoot::path(folder));
}

// A quit is acted on this long after its last report: time for a browser's re-executed or
// restarted process to show, which a restart starts within milliseconds.
constexpr int quitSettleMs = 300;
// A browser process started this long before the quitting one was last seen running is taken for it
// started again, by its user or by a restart that was not told as one.
constexpr int relaunchMs = 500;
// The workers' notifications remembered; older ones have long left the desktop.
constexpr qsizetype rememberedNotifications = 32;

// The stream's callback: every batch of file events refreshes the list, synchronously.
void applicationStreamCallback()
{
    NotificationCenter::defaultCenter().postNotificationName(Names::LocalNotifications::browserInstallCheck);
}

} // namespace

DaemonAppDelegate::DaemonAppDelegate() : m_quits(quitSettleMs, relaunchMs)
{
    // The workspace recognises the browsers installed as plain programs by the browser table.
    BrowserPrograms::setKnown(Browsers::programs());
    connect(&m_quits, &SettledQuits::settled, this, &DaemonAppDelegate::startWorker);
}

DaemonAppDelegate::~DaemonAppDelegate()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    DistributedNotificationCenter::defaultCenter().removeObserver(this);
    disconnect(&Workspace::sharedWorkspace(), nullptr, this, nullptr);
    if (m_applicationstream) {
        m_applicationstream->stop();
        m_applicationstream->unscheduleFromRunLoop();
        m_applicationstream->invalidate();
        m_applicationstream.reset();
    }
}

void DaemonAppDelegate::awakeFromNib()
{
    Workspace& workspace = Workspace::sharedWorkspace();
    connect(&workspace, &Workspace::didTerminateApplication, this, &DaemonAppDelegate::appTerminated);
    workspace.startObservingTerminations();
    UserNotificationCenter::observeDefaultActions(this, [this](uint id) { notificationClicked(id); });
    DistributedNotificationCenter::defaultCenter().addObserver(
        Names::Notifications::veltraneNotificationShown, this,
        [this](const QVariantMap& userInfo) { notificationShown(userInfo); });
}

void DaemonAppDelegate::applicationDidFinishLaunching()
{
    UserDefaults::standardUserDefaults().addSuiteNamed(Names::suiteName);
    NotificationCenter::defaultCenter().addObserver(Names::LocalNotifications::browserInstallCheck, this,
                                                    [this] { updateEnabledBrowsers(); });
    watchApplicationsFolder();
    updateEnabledBrowsers();
}

void DaemonAppDelegate::watchApplicationsFolder()
{
    if (m_applicationstream)
        return;
    // Applications are installed as bundles in "/Applications" and as desktop entries, those of
    // Snap and Flatpak (system-wide or for the user alone) in folders of their own.
    QStringList paths;
    for (const QLatin1StringView folder : Browsers::applicationFolders())
        paths.append(located(folder));
    // Without a stream the list is still written once at start.
    set_applicationstream(FileEventStream::create(applicationStreamCallback, paths));
    if (!m_applicationstream)
        return;
    m_applicationstream->scheduleWithRunLoop();
    if (!m_applicationstream->start())
        SystemLog::write(QStringLiteral("Veltrane: cannot watch the applications folders; browsers "
                                        "installed or removed are seen at the next start"));
}

QStringList DaemonAppDelegate::checkForInstalledBrowsers() const
{
    const Workspace& workspace = Workspace::sharedWorkspace();
    QStringList installed;
    for (const Browser browser : Browsers::probeOrder()) {
        const QString identifier = Browsers::row(browser).bundleIdentifier;
        if (!workspace.absolutePathForAppBundleWithIdentifier(identifier).isEmpty())
            installed.append(identifier);
    }
    return installed;
}

void DaemonAppDelegate::updateEnabledBrowsers()
{
    const QStringList installed = checkForInstalledBrowsers();
    Preferences::setValue(Names::Keys::enabledBrowsersArray,
                          QVariantList(installed.cbegin(), installed.cend()), Names::suiteName);
    // A failed write is logged by the preferences; the list is written again at its next change.
    (void)Preferences::synchronize(Names::suiteName);
}

void DaemonAppDelegate::appTerminated(const QString& applicationName, const QString& bundleIdentifier,
                                      qint64 lastRunningDate, bool restarted)
{
    // Any other quit first asks a worker that still runs to end, before any browser test. A worker's
    // own quit does not: the worker still running then is its successor, perhaps too young to hold
    // the request back until its pass is done.
    if (bundleIdentifier != Names::BundleIdentifiers::worker)
        ProcessControl::stop(Names::BundleIdentifiers::worker);

    const auto browser = Browsers::forQuit(applicationName, bundleIdentifier);
    if (!browser)
        return;
    if (restarted)
        m_quits.restart(Browsers::name(*browser), bundleIdentifier, lastRunningDate);
    else
        m_quits.quit(Browsers::name(*browser), bundleIdentifier, lastRunningDate);
}

void DaemonAppDelegate::startWorker(const QString& browser)
{
    // A daemon that runs from no bundle has no sibling worker to start.
    const QString ownBundle = Bundle::mainBundlePath();
    if (ownBundle.isEmpty())
        return;
    const QString workerBundle =
        BundleLocator::siblingBundle(ownBundle, Names::BundlePaths::workerBundleName);
    ProcessControl::start(workerBundle, {browser});
}

void DaemonAppDelegate::notificationShown(const QVariantMap& userInfo)
{
    bool valid = false;
    const uint id = userInfo.value(Names::UserInfo::notificationId).toUInt(&valid);
    if (!valid || m_notifications.contains(id))
        return;
    m_notifications.append(id);
    if (m_notifications.size() > rememberedNotifications)
        m_notifications.removeFirst();
}

void DaemonAppDelegate::notificationClicked(uint id)
{
    // Only a click on a worker's notification: the desktop announces every application's.
    if (!m_notifications.removeOne(id))
        return;
    if (ProcessControl::isRunning(Names::BundleIdentifiers::application)) {
        DistributedNotificationCenter::defaultCenter().postNotificationName(
            Names::Notifications::veltraneOpenedHistory);
        return;
    }
    const QString ownBundle = Bundle::mainBundlePath();
    if (!ownBundle.isEmpty())
        ProcessControl::start(BundleLocator::mainBundleFromDaemon(ownBundle),
                              {Names::Arguments::openedHistory}, LaunchOptions::Default);
}

void DaemonAppDelegate::set_applicationstream(std::unique_ptr<FileEventStream> stream)
{
    m_applicationstream = std::move(stream);
}
