#pragma once

#include "platform/FileResult.h"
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
// overwritten first and deleted only if that succeeded; with it off, it is deleted at once.
class SecureRemoval
{
public:
    explicit SecureRemoval(bool secureDelete)
        : m_secureDelete(secureDelete), m_tally(std::make_shared<Counters>())
    {
    }
    // Reads the secureDeleteData setting.
    [[nodiscard]] static SecureRemoval fromSettings();

    [[nodiscard]] bool secureDelete() const { return m_secureDelete; }
    // How a step opens a browser database it deletes rows from.
    [[nodiscard]] Sqlite::Deletion databaseDeletion() const
    {
        return m_secureDelete ? Sqlite::Deletion::Secure : Sqlite::Deletion::Ordinary;
    }

    // How the removal ended (FileRemoval); Failed also when the overwrite did, and then the item
    // stays as it is.
    FileResult remove(const QString& path) const;
    FileResult remove(const QByteArray& path) const;
    FileResult removeAt(int folderFd, const QByteArray& name) const;

    // A store a step leaves on purpose, untouched (its browser came back), counts as refused.
    void countRefused() const { ++m_tally->refused; }

    // What every removal through this rule or its copies could not remove so far.
    [[nodiscard]] RemovalTally tally() const { return {m_tally->refused, m_tally->failed}; }

private:
    // LevelDB removes files through the rule from its own threads too.
    struct Counters
    {
        std::atomic<qint64> refused{0};
        std::atomic<qint64> failed{0};
    };

    FileResult counted(FileResult result) const;

    bool m_secureDelete;
    std::shared_ptr<Counters> m_tally;
};
