#pragma once

#include "platform/FileResult.h"
#include "worker/CacheBytes.h"
#include "worker/NamedHosts.h"
#include "worker/SiteTally.h"
#include "worker/Sqlite.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

// The items a removal rule could not remove, by why; shared by every copy of the rule, so that a
// pass sees what each of its steps left.
struct RemovalTally
{
    qint64 refused = 0;
    qint64 failed = 0;
};

// The one rule by which every cleaning step removes an item: with secure deletion on, the item is
// overwritten first and deleted only if that succeeded; with it off, it is deleted at once. A
// preview's rule removes nothing: it answers as a removal would, so that the steps select and count
// exactly as in a pass, and every edit of a store is made on a private copy or not at all.
class SecureRemoval
{
public:
    explicit SecureRemoval(bool secureDelete)
        : m_secureDelete(secureDelete), m_tally(std::make_shared<Counters>())
    {
    }
    // Reads the secureDeleteData setting.
    [[nodiscard]] static SecureRemoval fromSettings();
    // The rule of a preview.
    [[nodiscard]] static SecureRemoval preview();

    [[nodiscard]] bool secureDelete() const { return m_secureDelete; }
    [[nodiscard]] bool isPreview() const { return m_preview; }
    // How a step opens a browser database it deletes rows from.
    [[nodiscard]] Sqlite::Deletion databaseDeletion() const
    {
        if (m_preview)
            return Sqlite::Deletion::PrivateCopy;
        return m_secureDelete ? Sqlite::Deletion::Secure : Sqlite::Deletion::Ordinary;
    }
    // How a step opens a browser database it only reads.
    [[nodiscard]] Sqlite::Deletion databaseReading() const
    {
        return m_preview ? Sqlite::Deletion::PrivateCopy : Sqlite::Deletion::Ordinary;
    }
    // A copy whose removals also add the bytes of what they remove to cacheBytes(), and those of the
    // cache entries that name their site to that site in sites().
    [[nodiscard]] SecureRemoval countingBytes() const;

    // How the removal ended (FileRemoval); Failed also when the overwrite did, and then the item
    // stays as it is.
    FileResult remove(const QString& path) const;
    FileResult remove(const QByteArray& path) const;
    FileResult removeAt(int folderFd, const QByteArray& name) const;

    // A store a step leaves on purpose, untouched (its browser came back), counts as refused.
    void countRefused() const { ++m_tally->refused; }
    // An edit of a store that did not happen (its transaction could not begin or rolled back)
    // counts as failed; the store stays whole for the next pass.
    void countFailed() const { ++m_tally->failed; }

    // What every removal through this rule or its copies could not remove so far.
    [[nodiscard]] RemovalTally tally() const { return {m_tally->refused, m_tally->failed}; }
    // What the steps removed through this rule or its copies, by site.
    [[nodiscard]] SiteTally& sites() const { return m_tally->sites; }
    // The hosts of the origins the steps' site stores named, kept or not.
    [[nodiscard]] NamedHosts& namedHosts() const { return m_tally->namedHosts; }
    // The bytes removed through the copies made by countingBytes().
    [[nodiscard]] qint64 cacheBytes() const { return m_tally->cacheBytes; }

private:
    // LevelDB removes files through the rule from its own threads too.
    struct Counters
    {
        std::atomic<qint64> refused{0};
        std::atomic<qint64> failed{0};
        std::atomic<qint64> cacheBytes{0};
        SiteTally sites;
        NamedHosts namedHosts;
    };

    FileResult counted(FileResult result) const;
    // In a preview: what a removal of the item would meet, without removing it.
    FileResult previewAt(int folderFd, const QByteArray& name) const;
    [[nodiscard]] CacheBytes bytesToCount(int folderFd, const QByteArray& name) const;

    bool m_secureDelete;
    bool m_preview = false;
    bool m_countsBytes = false;
    std::shared_ptr<Counters> m_tally;
};
