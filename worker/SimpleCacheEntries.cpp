/*
 * Names the files of simple-cache entries by hashing their keys. It removes the entry files of a
 * folder whose stem no given key produces, but only after checking that every given key's first
 * stream file exists.
 */
#include "SimpleCacheEntries.h"

#include "platform/DirectoryListing.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QtEndian>

namespace SimpleCacheEntries {

namespace {

bool isEntryFile(const QByteArray& name)
{
    // "<16 hex digits>_0", "_1" (the entry's streams) and "_s" (its sparse data).
    if (name.size() != 18 || name.at(16) != '_' || !QByteArrayView("01s").contains(name.at(17)))
        return false;
    for (qsizetype i = 0; i < 16; ++i) {
        // Only lowercase digits, as QByteArray::number writes them in base 16.
        if (!QByteArrayView("0123456789abcdef").contains(name.at(i)))
            return false;
    }
    return true;
}

} // namespace

QByteArray entryStem(QByteArrayView key)
{
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    return QByteArray::number(qFromLittleEndian<quint64>(digest.constData()), 16).rightJustified(16, '0');
}

void removeUnnamed(const QString& folder, const QList<QByteArray>& namedKeys, const SecureRemoval& removal)
{
    const FileDescriptor cache = DirectoryListing::openFolder(QFile::encodeName(folder));
    if (!cache.isOpen())
        return;
    const auto entries = DirectoryListing::list(cache.get());
    if (!entries)
        return;
    QSet<QByteArray> stems;
    for (const QByteArray& key : namedKeys) {
        const QByteArray stem = entryStem(key);
        // One missing or non-file "_0" among the named keys ends the call before anything is
        // removed; with no named keys, every entry file in the folder goes.
        if (DirectoryListing::typeAt(cache.get(), stem + "_0") != DirectoryEntry::Type::File)
            return;
        stems.insert(stem);
    }
    for (const DirectoryEntry& entry : *entries) {
        // The "_1" and "_s" files of a named entry share its stem and stay with it.
        if (entry.type == DirectoryEntry::Type::File && isEntryFile(entry.name) &&
            !stems.contains(entry.name.left(16)))
            removal.removeAt(cache.get(), entry.name);
    }
}

} // namespace SimpleCacheEntries
