// Site names and the parsers of origin identifiers, local-storage file names and storage scopes:
// every text they see comes from a browser's files or a folder listing; and the person's own entries
// of sites to keep or clean, typed or read from the settings.
#include "common/SiteNames.h"
#include "worker/WorkerAppDelegate.h"
#include "worker/WorkerExtras.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    const auto site = WorkerExtras::siteWithDomainName(text);

    // An entry is a site or refused with a reason, never both.
    const SiteNames::Entry entry = SiteNames::fromUserText(text);
    if (entry.site.isEmpty() != (entry.refusal != SiteNames::Refusal::None))
        std::abort();
    if (SiteNames::reduced({text, text}).size() > 1)
        std::abort();

    const KeepList nothingKept;
    const KeepList keepsItsOwnSite{
        {site.value_or(QStringLiteral("example.com")), QStringLiteral("example.com")}};
    for (const KeepList* keep : {&nothingKept, &keepsItsOwnSite}) {
        // A selection is a sub-list of its input.
        if (WorkerAppDelegate::databaseArray({text, text}, *keep).size() > 2)
            std::abort();
        if (WorkerAppDelegate::mozillaLocalStorage({text}, *keep).size() > 1)
            std::abort();
        for (const Browser browser : {Browser::Safari, Browser::GoogleChrome, Browser::Opera}) {
            const auto selected = WorkerAppDelegate::localStorageArray({bytes}, browser, *keep);
            if (selected.size() > 1 || (selected.size() == 1 && selected.first() != bytes))
                std::abort();
        }
    }
    return 0;
}
