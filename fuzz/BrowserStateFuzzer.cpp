// The per-site state of today's browsers read as text or records: Chromium's service-worker entries
// and HSTS file, Firefox's "serviceworker.txt", session files (mozLz4 JSON), HSTS slots and media device
// keys. Every edit only removes: it never grows the input (slots keep their size), and JSON stays JSON.
#include "worker/ChromeServiceWorkers.h"
#include "worker/ChromeTransportSecurity.h"
#include "worker/FirefoxMediaKeys.h"
#include "worker/FirefoxServiceWorkers.h"
#include "worker/FirefoxSessionStore.h"
#include "worker/FirefoxSiteSecurity.h"
#include "worker/MozLz4.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const KeepList keep{{QStringLiteral("example.com")}, false};

// A text edit drops whole lines or blocks, so it is shorter and says what it removed.
void checkTextEdit(const QByteArray& input, const std::optional<QByteArray>& edited, qint64 removed)
{
    if (edited && (edited->size() >= input.size() || removed <= 0))
        std::abort();
}

void checkJsonEdit(const QByteArray& input, const std::optional<QByteArray>& edited)
{
    if (!edited)
        return;
    QJsonParseError error;
    (void)QJsonDocument::fromJson(*edited, &error);
    if (edited->size() >= input.size() || error.error != QJsonParseError::NoError)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\1');
    const std::string key = bytes.left(split).toStdString();
    (void)ChromeServiceWorkers::registrationOf(key, split < 0 ? std::string()
                                                              : bytes.mid(split + 1).toStdString());
    qint64 removed = 0;
    const QSet<QByteArray> kept{ChromeTransportSecurity::hostHash(QStringLiteral("example.com"))};
    checkJsonEdit(bytes, ChromeTransportSecurity::withoutOthers(bytes, kept, &removed));
    checkJsonEdit(bytes, FirefoxSessionStore::withoutOthers(bytes, keep, &removed));
    checkTextEdit(bytes, FirefoxServiceWorkers::withoutOthers(bytes, keep, &removed), removed);
    checkTextEdit(bytes, FirefoxSiteSecurity::withoutOthersInText(bytes, keep, &removed), removed);
    checkTextEdit(bytes, FirefoxMediaKeys::withoutOthers(bytes, keep, &removed), removed);
    if (const auto edited = FirefoxSiteSecurity::withoutOthers(bytes, keep, &removed);
        edited && (edited->size() != bytes.size() || removed <= 0))
        std::abort();
    if (const auto json = MozLz4::decompressed(bytes, 1 << 20)) {
        const auto again = MozLz4::compressed(*json);
        if (!again || MozLz4::decompressed(*again, 1 << 20) != json)
            std::abort();
    }
    return 0;
}
