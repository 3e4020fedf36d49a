#include "WorkerAppDelegate.h"

#include "common/Names.h"
#include "common/PassHistory.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "worker/BrowserLocations.h"
#include "worker/CacheStep.h"
#include "worker/CookieStep.h"
#include "worker/FlashStep.h"
#include "worker/KeptSites.h"
#include "worker/SilverlightStep.h"
#include "worker/SiteStorageStep.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>

#include <array>
#include <cstdio>
#include <utility>

WorkerAppDelegate::WorkerAppDelegate(QStringList arguments)
    : m_arguments(std::move(arguments)), m_command(WorkerCommandLine::parse(m_arguments))
{
}

void WorkerAppDelegate::awakeFromNib()
{
    UserDefaults::standardUserDefaults().addSuiteNamed(Names::suiteName);
}

namespace {

void print(const QByteArray& text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

} // namespace

void WorkerAppDelegate::applicationDidFinishLaunching()
{
    switch (m_command.action) {
    case WorkerCommandLine::Action::KeptSites:
        print(KeptSites::report());
        return;
    case WorkerCommandLine::Action::Installed: {
        QByteArray names;
        for (const BrowserRow& row : Browsers::table()) {
            if (!BrowserLocations::existing(row.browser).isEmpty())
                names += QString(row.name).toUtf8() + '\n';
        }
        print(names);
        return;
    }
    case WorkerCommandLine::Action::Pass:
        break;
    default:
        return;
    }
    // The browser's name was read once, by the command line; from here on the pass asks its row.
    const SecureRemoval removal = m_command.dryRun ? SecureRemoval::preview() : SecureRemoval::fromSettings();
    const PassReport report = pass(*m_command.browser, removal);
    if (m_command.json)
        print(QJsonDocument(report.toJson()).toJson(QJsonDocument::Compact) + '\n');
    else if (m_command.dryRun)
        print(report.text().toUtf8());
}

QString WorkerAppDelegate::startupCheck() const
{
    for (const QString& argument : m_arguments) {
        if (Browsers::fromName(argument))
            return argument;
    }
    return QStringLiteral("Quit");
}

void WorkerAppDelegate::clearData(Browser browser)
{
    (void)pass(browser, SecureRemoval::fromSettings()); // its report went to the log and the history
}

PassReport WorkerAppDelegate::pass(Browser browser, const SecureRemoval& removal)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    PassContext context = PassContext::forBrowser(browser, removal);
    if (!removal.isPreview()) {
        for (const BrowserProfile& profile : context.profilesInUse)
            SystemLog::write(QStringLiteral("Veltrane: %1 uses %2; it is left for the next quit")
                                 .arg(Browsers::name(browser), profile.folder));
    }
    if (!defaults.boolForKey(Names::Keys::removeAll)) {
        // Favourites are the password store's, where the browser uses it, together with the logins
        // the browser keeps itself.
        const auto stored = Browsers::row(browser).favouritesFromPasswordStore
                                ? getSmartFavouritesArray()
                                : std::optional<QStringList>(QStringList());
        const auto saved = savedLoginFavourites(context);
        if (stored && saved) {
            for (const QString& site : *stored)
                context.keep.add(site, QStringLiteral("saved password (password store)"));
            const QString own = QStringLiteral("saved password (%1)").arg(Browsers::name(browser));
            for (const QString& site : *saved)
                context.keep.add(site, own);
        } else {
            context.keep.keepsEverySite = true;
        }
        context.keep.applyStoredPersonLists();
    }

    const PassReport report = runSteps(context);
    if (removal.isPreview())
        return report;
    // What the pass did, and what it could not do, stays findable after the notification is gone.
    SystemLog::write(report.logLine());
    (void)PassHistory::append(report.toJson()); // a record it cannot write, it logs itself
    if (defaults.boolForKey(Names::Keys::displayNotifications))
        displayNotificationWithTitle(QStringLiteral("Veltrane"), report.notificationText());
    return report;
}

PassReport WorkerAppDelegate::runSteps(const PassContext& context)
{
    using Step = StepReport (*)(const PassContext&);
    // In this order: cookies first, caches last.
    constexpr std::array<Step, 5> steps{CookieStep::run, SiteStorageStep::run, FlashStep::run,
                                        SilverlightStep::run, CacheStep::run};
    PassReport report{context.browser, {}, QDateTime::currentDateTimeUtc(), 0};
    QElapsedTimer clock;
    clock.start();
    for (const Step step : steps) {
        const RemovalTally before = context.removal.tally();
        StepReport stepReport = step(context);
        const RemovalTally after = context.removal.tally();
        stepReport.refused += after.refused - before.refused;
        stepReport.failed += after.failed - before.failed;
        report.steps.append(stepReport);
    }
    report.durationMs = clock.elapsed();
    report.dryRun = context.removal.isPreview();
    report.sites = context.removal.sites().sites();
    report.cacheBytes = context.removal.cacheBytes();
    report.keptEverySite = context.keep.keepsEverySite;
    for (const QString& site : context.keep.sites)
        report.kept.append({site, context.keep.reasons.value(site)});
    return report;
}

QString WorkerAppDelegate::resultMessage(qint64 cookies, qint64 trackingCookies, qint64 databases,
                                         qint64 flash, qint64 silverlight, const QString& browser)
{
    //: The notification after a clean-up. Each "%@" takes the next value in turn: the numbers of
    //: cookies, tracking cookies, databases, Flash and Silverlight stores, then the browser's name.
    const QString format = QCoreApplication::translate(
        "WorkerAppDelegate", "%@ Cookies (%@ Tracking Cookies), %@ Databases, %@ Flash, %@ Silverlight, "
                             "and Cache removed from %@");
    const QStringList values{QString::number(cookies),     QString::number(trackingCookies),
                             QString::number(databases),   QString::number(flash),
                             QString::number(silverlight), browser};
    // Each "%@" takes the next value in turn; the values themselves are never scanned again.
    QString text;
    qsizetype next = 0;
    qsizetype from = 0;
    for (qsizetype at = format.indexOf(QLatin1String("%@")); at >= 0;
         at = format.indexOf(QLatin1String("%@"), from)) {
        text += format.mid(from, at - from);
        text += values.value(next++);
        from = at + 2;
    }
    text += format.mid(from);
    return text;
}

void WorkerAppDelegate::displayNotificationWithTitle(const QString& title, const QString& text)
{
    if (!UserDefaults::standardUserDefaults().boolForKey(Names::Keys::displayNotifications))
        return;
    if (!UserNotificationCenter::isAvailable())
        return;
    //: The action of a clean-up's notification: clicking it opens the window of that name.
    const QString history = QCoreApplication::translate("WorkerAppDelegate", "Recent clean-ups");
    const auto id = UserNotificationCenter::scheduleNotification(title, text, history);
    // This process ends now: the daemon, which stays, opens the window when the person clicks.
    if (id)
        DistributedNotificationCenter::defaultCenter().postNotificationName(
            Names::Notifications::veltraneNotificationShown, {{Names::UserInfo::notificationId, *id}});
}
