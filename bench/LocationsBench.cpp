// Times a Chromium pass over a home with three profiles of 20,000 cookies each (15,000 of them of
// sites not kept), laid out once as the suite's first layout and once where Chromium lives on this
// system ("~/.config/chromium", "~/.cache/chromium"). Each layout runs several times on a fresh
// home; the medians stand side by side with their ratio. The pass is the worker's own: the context
// (locations, profiles, the running-browser guard), cookies, web storage, Flash and caches.
// Then the pass context of every browser of the table, on a home with today's browsers only and on
// one that also has each browser added since (Chrome's beta, the Snaps of Brave and Vivaldi and GNOME
// Web among them); the sum for today's seven browsers on the first home compares builds with and without
// rows.
#include "BenchCookies.h"
#include "worker/WorkerAppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int cookieCount = 20000;
constexpr int goneCount = 15000;
constexpr int repeats = 15;
const QStringList profiles{QStringLiteral("Default"), QStringLiteral("Profile 1"),
                           QStringLiteral("Profile 2")};

struct Layout
{
    const char* name;
    QString folder;
    QString cache;
};

bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// One fresh home with the layout's three profiles, built from a template database by copying.
bool buildHome(const QString& home, const Layout& layout, const QString& templateDatabase)
{
    QByteArray entries;
    for (const QString& profile : profiles)
        entries += (entries.isEmpty() ? "" : ",") + ("\"" + profile.toUtf8() + "\":{\"name\":\"n\"}");
    if (!writeFile(home + layout.folder + QStringLiteral("/Local State"),
                   "{\"profile\":{\"info_cache\":{" + entries + "}}}"))
        return false;
    for (const QString& profile : profiles) {
        const QString folder = home + layout.folder + QLatin1Char('/') + profile;
        if (!QDir().mkpath(folder) || !QFile::copy(templateDatabase, folder + QStringLiteral("/Cookies")) ||
            !writeFile(folder + QStringLiteral("/Local Storage/http_gone.test_0.localstorage"), "x") ||
            !writeFile(home + layout.cache + QLatin1Char('/') + profile +
                           QStringLiteral("/Cache/Cache_Data/data"),
                       QByteArray(4096, 'c')))
            return false;
    }
    return true;
}

// The browsers added beside today's, each at its distribution package's place: Chrome-family ones
// with the three profiles, Mozilla-family ones with two profiles in "profiles.ini".
bool addRelatives(const QString& home, const QString& templateDatabase)
{
    const QList<Layout> chromeRelatives{
        {"Brave", QStringLiteral("/.config/BraveSoftware/Brave-Browser"),
         QStringLiteral("/.cache/BraveSoftware/Brave-Browser")},
        {"Vivaldi", QStringLiteral("/.config/vivaldi"), QStringLiteral("/.cache/vivaldi")},
        {"Microsoft Edge", QStringLiteral("/.config/microsoft-edge"),
         QStringLiteral("/.cache/microsoft-edge")},
        {"Google Chrome beta", QStringLiteral("/.config/google-chrome-beta"),
         QStringLiteral("/.cache/google-chrome-beta")},
    };
    for (const Layout& layout : chromeRelatives) {
        if (!buildHome(home, layout, templateDatabase))
            return false;
    }
    // Brave's and Vivaldi's Snaps: a profile in the revision their "current" link names.
    const QList<Layout> snaps{
        {"Brave Snap", QStringLiteral("/snap/brave/x1/.config/BraveSoftware/Brave-Browser"),
         QStringLiteral("/snap/brave/common/.cache/BraveSoftware/Brave-Browser")},
        {"Vivaldi Snap", QStringLiteral("/snap/vivaldi/x1/.config/vivaldi"),
         QStringLiteral("/snap/vivaldi/common/.cache/vivaldi")},
    };
    for (const Layout& layout : snaps) {
        const QString snap = home + layout.folder.section(QLatin1Char('/'), 0, 2);
        if (!buildHome(home, layout, templateDatabase) ||
            !QFile::link(QStringLiteral("x1"), snap + QStringLiteral("/current")))
            return false;
    }
    // GNOME Web: its profile with the files its guard asks (the context opens no database), and caches.
    const QString gnomeWeb = home + QStringLiteral("/.local/share/epiphany");
    if (!writeFile(gnomeWeb + QStringLiteral("/cookies.sqlite"), "") ||
        !writeFile(gnomeWeb + QStringLiteral("/ephy-history.db-shm"), "") ||
        !writeFile(gnomeWeb + QStringLiteral("/itp/observations.db-shm"), "") ||
        !writeFile(home + QStringLiteral("/.cache/epiphany/WebKitCache/Version 16/Blobs/b"), "x"))
        return false;
    for (const QString& folder : {QStringLiteral("/.librewolf"), QStringLiteral("/.waterfox")}) {
        if (!writeFile(home + folder + QStringLiteral("/profiles.ini"),
                       "[Profile0]\nIsRelative=1\nPath=a.default\n[Profile1]\nIsRelative=1\nPath=b.work\n") ||
            !writeFile(home + folder + QStringLiteral("/a.default/.parentlock"), "") ||
            !writeFile(home + folder + QStringLiteral("/b.work/.parentlock"), ""))
            return false;
    }
    return true;
}

// The median time in microseconds of the pass context of `browser` on the current home.
double contextMicroseconds(Browser browser, int rounds)
{
    QList<double> contextTimes;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const PassContext context = PassContext::forBrowser(browser, SecureRemoval(false));
        contextTimes.append(double(clock.nsecsElapsed()) / 1e3);
    }
    return BenchCookies::median(contextTimes);
}

// This process's CPU time in milliseconds: less disturbed than wall time by other work on the machine.
double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTemporaryDir scratch;
    const QString templateDatabase = scratch.path() + QStringLiteral("/template/Cookies");
    if (!CookieStores::writeChrome(templateDatabase, BenchCookies::generated(cookieCount, goneCount))) {
        std::fprintf(stderr, "cannot write the template database\n");
        return 1;
    }
    const QList<Layout> layouts{
        {"first layout", QStringLiteral("/Library/Application Support/Chromium"),
         QStringLiteral("/Library/Caches/Chromium")},
        {"Linux layout", QStringLiteral("/.config/chromium"), QStringLiteral("/.cache/chromium")},
    };
    const KeepList keep{{QStringLiteral("kept.com")}, false};
    QList<QList<double>> times(layouts.size());
    QList<QList<double>> cpuTimes(layouts.size());
    QList<qint64> removed(layouts.size());
    // The layouts take turns, each going first every other round, so that a slower phase of the
    // machine and the order of the runs hit both alike.
    for (int round = 0; round < repeats; ++round) {
        for (qsizetype turn = 0; turn < layouts.size(); ++turn) {
            const qsizetype index = round % 2 == 0 ? turn : layouts.size() - 1 - turn;
            const QString home = scratch.path() + QStringLiteral("/home-%1-%2").arg(index).arg(round);
            if (!buildHome(home, layouts.at(index), templateDatabase)) {
                std::fprintf(stderr, "cannot build the home\n");
                return 1;
            }
            qputenv("HOME", QFile::encodeName(home));
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = cpuMilliseconds();
            PassContext context = PassContext::forBrowser(Browser::Chromium, SecureRemoval(false));
            context.keep = keep;
            const QList<qint64> counts = WorkerAppDelegate::removeCookies(context);
            (void)WorkerAppDelegate::removeNonFavLocalStorage(context);
            (void)WorkerAppDelegate::removeFlash(context);
            WorkerAppDelegate::removeBrowserCache(context);
            times[index].append(double(clock.nsecsElapsed()) / 1e6);
            cpuTimes[index].append(cpuMilliseconds() - cpuStart);
            removed[index] = counts.value(0);
            QDir(home).removeRecursively();
        }
    }
    std::printf("Chromium pass, 3 profiles x %d cookies (%d removed each), median of %d runs\n", cookieCount,
                goneCount, repeats);
    for (qsizetype index = 0; index < layouts.size(); ++index) {
        std::printf("  %-13s wall %8.1f ms   CPU %8.1f ms   cookies removed %lld\n", layouts.at(index).name,
                    BenchCookies::median(times.at(index)), BenchCookies::median(cpuTimes.at(index)),
                    static_cast<long long>(removed.at(index)));
    }
    std::printf("  ratio Linux / first layout: wall %.3f   CPU %.3f\n",
                BenchCookies::median(times.at(1)) / BenchCookies::median(times.at(0)),
                BenchCookies::median(cpuTimes.at(1)) / BenchCookies::median(cpuTimes.at(0)));

    // What differs between the layouts is only how the pass finds its profiles: the context alone.
    constexpr int contextRounds = 200;
    std::printf("Pass context alone (locations, profiles, running-browser guard), median of %d\n",
                contextRounds);
    for (qsizetype index = 0; index < layouts.size(); ++index) {
        const QString home = scratch.path() + QStringLiteral("/context-%1").arg(index);
        if (!buildHome(home, layouts.at(index), templateDatabase))
            return 1;
        qputenv("HOME", QFile::encodeName(home));
        QList<double> contextTimes;
        for (int round = 0; round < contextRounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            const PassContext context = PassContext::forBrowser(Browser::Chromium, SecureRemoval(false));
            contextTimes.append(double(clock.nsecsElapsed()) / 1e3);
            if (context.profiles.size() != profiles.size())
                return 1;
        }
        std::printf("  %-13s %8.1f us\n", layouts.at(index).name, BenchCookies::median(contextTimes));
    }

    // A home with today's browsers (Chromium, Firefox) and one that has every browser added since too.
    const QString todays = scratch.path() + QStringLiteral("/todays");
    const QString every = scratch.path() + QStringLiteral("/every");
    for (const QString& home : {todays, every}) {
        if (!buildHome(home, layouts.at(1), templateDatabase) ||
            !writeFile(home + QStringLiteral("/.mozilla/firefox/profiles.ini"),
                       "[Profile0]\nIsRelative=1\nPath=a.default\n") ||
            !writeFile(home + QStringLiteral("/.mozilla/firefox/a.default/.parentlock"), ""))
            return 1;
    }
    if (!addRelatives(every, templateDatabase))
        return 1;
    std::printf(
        "Pass context per browser, median of %d: home with today's browsers / home with every browser\n",
        contextRounds);
    double todaysTotal = 0;
    double everyTotalWithout = 0;
    double everyTotalWith = 0;
    for (const BrowserRow& row : Browsers::table()) {
        qputenv("HOME", QFile::encodeName(todays));
        const double withoutRelatives = contextMicroseconds(row.browser, contextRounds);
        qputenv("HOME", QFile::encodeName(every));
        const double withRelatives = contextMicroseconds(row.browser, contextRounds);
        std::printf("  %-15s %8.1f us  %8.1f us\n", row.name.data(), withoutRelatives, withRelatives);
        // Today's browsers on a home without the others: what a build with more rows must not slow.
        if (row.browser <= Browser::Opera)
            todaysTotal += withoutRelatives;
        everyTotalWithout += withoutRelatives;
        everyTotalWith += withRelatives;
    }
    std::printf("  today's seven browsers on the home with today's browsers, sum of medians: %.1f us\n",
                todaysTotal);
    std::printf("  every browser of the table, sum of medians: %.1f us / %.1f us (ratio %.2f)\n",
                everyTotalWithout, everyTotalWith, everyTotalWith / everyTotalWithout);
    return 0;
}
