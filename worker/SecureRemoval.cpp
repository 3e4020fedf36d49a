/*
 * Builds the removal rule from the setting or for a preview. It removes each item by name inside
 * an open folder, measuring its bytes first when asked. It adds the outcome to the counters that
 * every copy of the rule shares.
 */
#include "SecureRemoval.h"

#include "common/Names.h"
#include "platform/DirectoryListing.h"
#include "platform/FileRemoval.h"
#include "platform/UserDefaults.h"
#include "worker/CacheBytes.h"
#include "worker/SecureDelete.h"

#include <QFile>

SecureRemoval SecureRemoval::fromSettings()
{
    return SecureRemoval(UserDefaults::standardUserDefaults().boolForKey(Names::Keys::secureDeleteData));
}

SecureRemoval SecureRemoval::preview()
{
    SecureRemoval rule(false);
    // With m_preview set, removeAt only looks items up and database steps get private copies.
    rule.m_preview = true;
    return rule;
}

SecureRemoval SecureRemoval::countingBytes() const
{
    // The copy shares m_tally with this rule, so what it counts shows in the original's totals.
    SecureRemoval copy = *this;
    copy.m_countsBytes = true;
    return copy;
}

FileResult SecureRemoval::remove(const QString& path) const
{
    return remove(QFile::encodeName(path));
}

FileResult SecureRemoval::remove(const QByteArray& path) const
{
    QByteArray leaf;
    // The leaf name comes back in `leaf`; a parent that cannot be opened is counted by its own
    // result.
    const FileDescriptor parent = DirectoryListing::openParent(path, &leaf);
    if (!parent.isOpen())
        return counted(parent.result());
    return removeAt(parent.get(), leaf);
}

FileResult SecureRemoval::removeAt(int folderFd, const QByteArray& name) const
{
    // Measured before the removal, since nothing is left to measure after it; the bytes are added
    // only on Done, which in a preview is what the lookup answers.
    const CacheBytes bytes = bytesToCount(folderFd, name);
    // With secure deletion, each file is overwritten in the removal's own walk, right before it goes.
    const FileResult result =
        m_preview
            ? previewAt(folderFd, name)
            : FileRemoval::removeItemAt(folderFd, name, m_secureDelete ? &SecureDelete::wipeFileAt : nullptr);
    if (result == FileResult::Done) {
        m_tally->cacheBytes += bytes.total;
        for (auto host = bytes.byHost.cbegin(); host != bytes.byHost.cend(); ++host)
            m_tally->sites.addHost(host.key(), SiteTally::Kind::CacheBytes, host.value());
    }
    return counted(result);
}

FileResult SecureRemoval::previewAt(int folderFd, const QByteArray& name) const
{
    if (!DirectoryListing::isPlainName(name))
        return FileResult::Refused;
    return DirectoryListing::lookupAt(folderFd, name).result;
}

CacheBytes SecureRemoval::bytesToCount(int folderFd, const QByteArray& name) const
{
    if (!m_countsBytes || !DirectoryListing::isPlainName(name))
        return {};
    return CacheBytes::measureAt(folderFd, name);
}

FileResult SecureRemoval::counted(FileResult result) const
{
    // Only Refused and Failed are counted; every other result leaves the tally as it is.
    if (result == FileResult::Refused)
        ++m_tally->refused;
    else if (result == FileResult::Failed)
        ++m_tally->failed;
    return result;
}
