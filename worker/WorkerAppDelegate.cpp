#include "WorkerAppDelegate.h"

#include "common/Names.h"
#include "common/PassHistory.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"
#include "worker/CacheStep.h"
#include "worker/CookieStep.h"
#include "worker/FlashStep.h"
#include "worker/KeptSites.h"
#include "worker/SilverlightStep.h"
#include "worker/SiteStorageStep.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <array>
#include <cstdio>
#include <utility>

WorkerAppDelegate::WorkerAppDelegate(QStringList arguments) : m_arguments(std::move(arguments)) {}

void WorkerAppDelegate::awakeFromNib()
{
    UserDefaults::standardUserDefaults().addSuiteNamed(Names::suiteName);
}

void WorkerAppDelegate::applicationDidFinishLaunching()
{
    if (m_arguments.contains(Names::Arguments::keptSites)) {
        const QByteArray report = KeptSites::report();
        std::fwrite(report.constData(), 1, size_t(report.size()), stdout);
        std::fflush(stdout);
        return;
    }
    // The one place where the browser's name is read; from here on the pass asks its row.
    if (const auto browser = Browsers::fromName(startupCheck()))
        clearData(*browser);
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
    auto& defaults = UserDefaults::standardUserDefaults();
    PassContext context = PassContext::forBrowser(browser, SecureRemoval::fromSettings());
    if (!defaults.boolForKey(Names::Keys::removeAll)) {
        // Favourites are the password store's, where the browser uses it, together with the logins
        // the browser keeps itself.
        const auto stored = Browsers::row(browser).favouritesFromPasswordStore
                                ? getSmartFavouritesArray()
                                : std::optional<QStringList>(QStringList());
        const auto saved = savedLoginFavourites(context);
        if (stored && saved) {
            context.keep.sites.append(*stored);
            for (const QString& site : *saved) {
                if (!context.keep.sites.contains(site))
                    context.keep.sites.append(site);
            }
        } else {
            context.keep.keepsEverySite = true;
        }
        context.keep.applyStoredPersonLists();
    }

    const PassReport report = runSteps(context);
    // What the pass did, and what it could not do, stays findable after the notification is gone.
    SystemLog::write(report.logLine());
    (void)PassHistory::append(report.toJson());
    if (defaults.boolForKey(Names::Keys::displayNotifications))
        displayNotificationWithTitle(QStringLiteral("Veltrane"), report.notificationText());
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
    (void)UserNotificationCenter::scheduleNotification(title, text);
}
