#include "RunningBrowserGuard.h"

#include "platform/FileLock.h"
#include "platform/LocalProcesses.h"
#include "worker/BrowserFolders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Chromium's "SingletonLock" is a link whose target, which never exists, reads "<host>-<pid>".
// Anything else (a regular file, a target that does not parse) names no running browser.
bool singletonLockIsHeld(const BrowserLocation& location)
{
    const QString name = BrowserFolders::entry(location.browser, BrowserFolder::SingletonLock);
    if (name.isEmpty())
        return false;
    const QFileInfo lock(BrowserFolders::appending(location.folder, name));
    if (!lock.isSymLink())
        return false;
    const QString target = lock.symLinkTarget().section(QLatin1Char('/'), -1);
    const qsizetype dash = target.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0)
        return false;
    bool isNumber = false;
    const qint64 pid = target.mid(dash + 1).toLongLong(&isNumber);
    if (!isNumber)
        return false;
    // A browser of another machine that shares this home cannot be asked: it may run.
    if (target.left(dash) != LocalProcesses::hostName())
        return true;
    return LocalProcesses::isAlive(pid);
}

bool isLockHeld(const BrowserProfile& profile, BrowserFolder lock)
{
    const QString name = BrowserFolders::entry(profile.browser, lock);
    return !name.isEmpty() &&
           FileLock::isHeldByAnotherProcess(BrowserFolders::appending(profile.folder, name));
}

// The locks the browser's own processes hold while it runs.
bool browserHoldsIt(const BrowserLocation& location, const BrowserProfile& profile)
{
    // The lock on the local-storage database works across process namespaces (Flatpak), where
    // the process number of "SingletonLock" means nothing here.
    if (singletonLockIsHeld(location))
        return true;
    for (const BrowserFolder lock :
         {BrowserFolder::LocalStorageLock, BrowserFolder::ParentLock, BrowserFolder::HistoryLock}) {
        if (isLockHeld(profile, lock))
            return true;
    }
    return false;
}

// How often a profile being left is asked again.
constexpr unsigned long leftCheckMs = 20;

} // namespace

namespace RunningBrowserGuard {

bool isInUse(const BrowserLocation& location, const BrowserProfile& profile)
{
    return browserHoldsIt(location, profile) || isLockHeld(profile, BrowserFolder::NetworkLock);
}

bool isBeingLeft(const BrowserLocation& location, const BrowserProfile& profile)
{
    return isLockHeld(profile, BrowserFolder::NetworkLock) && !browserHoldsIt(location, profile);
}

bool isInUseOnceLeft(const BrowserLocation& location, const BrowserProfile& profile, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (isBeingLeft(location, profile) && clock.elapsed() < timeoutMs)
        QThread::msleep(leftCheckMs);
    return isInUse(location, profile);
}

} // namespace RunningBrowserGuard
