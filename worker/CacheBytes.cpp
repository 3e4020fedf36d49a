/*
 * Measures a cache item before it is removed. FileCopy::bytesAt gives the total and calls back
 * once per file. Each file's own descriptor feeds CacheEntryKey::read, and a file whose key yields
 * a top-level host adds its size to that host.
 */
#include "CacheBytes.h"

#include "platform/FileCopy.h"
#include "platform/FileReading.h"
#include "worker/CacheEntryKey.h"

CacheBytes CacheBytes::measureAt(int folderFd, const QByteArray& name)
{
    CacheBytes measured;
    measured.total = FileCopy::bytesAt(folderFd, name, [&measured](const FileCopy::MeasuredFile& file) {
        const auto reader = [&file](qint64 offset, qint64 size) {
            QByteArray bytes(qsizetype(size), Qt::Uninitialized);
            const auto count = FileReading::readAt(file.fd, offset, bytes.data(), size);
            // A failed read leaves no bytes and a short read keeps only what was read, so the key
            // readers see a size mismatch and reject the file.
            bytes.truncate(qsizetype(count.value_or(0)));
            return bytes;
        };
        const auto entry = CacheEntryKey::read(file.size, reader);
        if (!entry)
            return;
        if (const auto host = CacheEntryKey::topLevelHost(*entry))
            measured.byHost[*host] += file.size;
    });
    return measured;
}
