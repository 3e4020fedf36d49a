/*
 * Builds tab-separated text of each kept site and where it came from: the password-store
 * favourites and each browser's saved logins. The lines are sorted, duplicates are dropped, and
 * each line ends with a newline.
 */
#include "KeptSites.h"

#include "common/Names.h"
#include "worker/PassContext.h"
#include "worker/WorkerAppDelegate.h"

#include <QStringList>

#include <optional>

namespace {

void addLines(QStringList& lines, const std::optional<QStringList>& sites, const QString& source)
{
    if (!sites) {
        // A source that could not be read gives a line with an empty site, which sorts before the
        // others.
        lines.append(QLatin1Char('\t') + source);
        return;
    }
    for (const QString& site : *sites)
        lines.append(site + QLatin1Char('\t') + source);
}

} // namespace

namespace KeptSites {

QByteArray report()
{
    QStringList lines;
    WorkerAppDelegate reader({});
    addLines(lines, reader.getSmartFavouritesArray(), Names::SiteSources::passwordStore);
    for (const BrowserRow& row : Browsers::table()) {
        const PassContext context = PassContext::forBrowser(row.browser, SecureRemoval(false));
        // A browser with no profiles adds no lines.
        if (!context.everyProfile().isEmpty())
            addLines(lines, WorkerAppDelegate::savedLoginFavourites(context), row.name);
    }
    lines.sort();
    lines.removeDuplicates();
    QByteArray text;
    for (const QString& line : lines)
        text += line.toUtf8() + '\n';
    return text;
}

} // namespace KeptSites
