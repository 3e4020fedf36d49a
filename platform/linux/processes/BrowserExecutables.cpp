/*
 * Matches process executables and Flatpak application identifiers against the browser table that
 * BrowserPrograms::setKnown installs. Every lookup walks that table in order, resolving each
 * entry's path (home-relative or under the system root) before comparing, so the first matching
 * entry wins. Program entries may hold "*" components. Flatpak entries are matched by the last
 * component of their launcher path.
 */
#include "processes/BrowserExecutables.h"

#include "platform/BrowserPrograms.h"
#include "platform/SystemRoot.h"

#include <QDir>

#include <utility>

namespace BrowserExecutables {

namespace {

using Kind = BrowserProgram::Kind;
using Entry = BrowserProgram;

// A function-local static, so the table exists on first use; it is empty until setKnown is called,
// and every lookup then finds nothing.
std::vector<BrowserProgram>& knownPrograms()
{
    static std::vector<BrowserProgram> programs;
    return programs;
}

// Example: "~/bin/x" becomes the home folder followed by "/bin/x"; any other text goes through
// SystemRoot::path.
QString located(const QString& text)
{
    if (text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return SystemRoot::path(text);
}

// True when `path` is the pattern with each "*" standing for one component.
bool matches(const QString& pattern, const QString& path)
{
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    if (want.size() != have.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i] == QLatin1String("*") ? have[i].isEmpty() || have[i] == QLatin1String("..")
                                          : want[i] != have[i])
            return false;
    }
    return true;
}

Browser browser(const Entry& entry, const QString& executablePath)
{
    return {executablePath, entry.name, entry.bundleIdentifier, entry.kind == Kind::Flatpak};
}

bool isUserInstall(const Entry& entry)
{
    return entry.path.startsWith(QLatin1Char('~'));
}

} // namespace

std::optional<Browser> forExecutable(const QString& executablePath)
{
    for (const Entry& entry : knownPrograms()) {
        if (entry.kind == Kind::Program && matches(located(entry.path), executablePath))
            return browser(entry, executablePath);
    }
    return std::nullopt;
}

std::optional<Browser> forFlatpak(const QString& application, const QString& appPath)
{
    // The trailing slash keeps a sibling folder whose name merely begins with the home folder's
    // name from counting as inside it.
    const bool userInstall = appPath.startsWith(QDir::homePath() + QLatin1Char('/'));
    std::optional<Browser> found;
    for (const Entry& entry : knownPrograms()) {
        const QString path = located(entry.path);
        if (entry.kind != Kind::Flatpak || path.section(QLatin1Char('/'), -1) != application)
            continue;
        // An entry installed the same way as the instance (user or system) wins at once; otherwise
        // the first entry installed the other way is kept as the fallback.
        if (isUserInstall(entry) == userInstall)
            return browser(entry, path);
        if (!found)
            found = browser(entry, path);
    }
    return found;
}

std::optional<Browser> forApplicationPath(const QString& applicationPath)
{
    for (const Entry& entry : knownPrograms()) {
        const QString path = located(entry.path);
        if ((entry.kind == Kind::Program && matches(path, applicationPath)) ||
            (entry.kind == Kind::Flatpak && path == applicationPath))
            return browser(entry, applicationPath);
    }
    return std::nullopt;
}

std::vector<Browser> withIdentifier(const QString& bundleIdentifier)
{
    std::vector<Browser> browsers;
    for (const Entry& entry : knownPrograms()) {
        const QString path = located(entry.path);
        // A pattern names no one program; the install it stands for also has a launcher.
        if (bundleIdentifier == entry.bundleIdentifier && !path.contains(QLatin1Char('*')))
            browsers.push_back(browser(entry, path));
    }
    return browsers;
}

} // namespace BrowserExecutables

namespace BrowserPrograms {

void setKnown(std::vector<BrowserProgram> programs)
{
    BrowserExecutables::knownPrograms() = std::move(programs);
}

const std::vector<BrowserProgram>& known()
{
    return BrowserExecutables::knownPrograms();
}

} // namespace BrowserPrograms
