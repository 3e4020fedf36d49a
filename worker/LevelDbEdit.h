#pragma once

#include "worker/SecureRemoval.h"

#include <QString>

#include <leveldb/slice.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace leveldb {
class DB;
class WriteBatch;
} // namespace leveldb

// One edit of a browser's LevelDB database (Chromium's format: bytewise keys, Snappy-compressed
// tables), made only while the browser does not hold it: what is selected is deleted, then the
// database is compacted so that the removed values leave its files (overwritten first when secure
// deletion is on).
namespace LevelDbEdit {

struct Deletions
{
    std::vector<std::string> prefixes; // every key under each of these
    std::vector<std::string> keys;
};

// Reads the database once and says what to delete; nullopt leaves the database alone (another
// version, an entry that does not read cleanly).
using Selector = std::function<std::optional<Deletions>(leveldb::DB&)>;

// Opens the database in `folder` and deletes what `select` chose: the keys under the prefixes first,
// then the single keys, so that an edit cut short leaves the single keys (which lead to the rest)
// for the next one. `versionKey` names the entry that the compaction is made to end on. True when
// the whole selection was deleted; false for a folder without a database, a link, a locked or
// unreadable database, an empty selection or a write that failed. A preview's rule selects on a private
// copy of the database and deletes nothing: true when the selection holds something.
bool run(const QString& folder, const std::string& versionKey, const SecureRemoval& removal,
         const Selector& select);

// Deletions written while the database is read, in batches of a bounded size, each applied whole or
// not at all: an edit that holds nothing of the database in memory.
class Batches
{
public:
    explicit Batches(leveldb::DB& db);
    ~Batches();
    Batches(const Batches&) = delete;
    Batches& operator=(const Batches&) = delete;

    void remove(std::string_view key);
    // Marks a place where a batch may end (after a whole unit of the edit, such as all the entries of
    // one record): the batch is written there once it is full. False when a write failed.
    [[nodiscard]] bool mayEnd();
    // Writes what is left. False when this or an earlier write failed.
    [[nodiscard]] bool finish();
    // Whether any deletion was asked for.
    [[nodiscard]] bool any() const { return m_any; }
    // Whether deletions wait for a write; false right after a write.
    [[nodiscard]] bool holdsUnwritten() const;

private:
    leveldb::DB& m_db;
    std::unique_ptr<leveldb::WriteBatch> m_batch;
    bool m_any = false;
    bool m_failed = false;
};

// Reads the database and deletes through `batches` as it reads; false when it left the database
// alone (another version, an entry that does not read cleanly) or a read or write failed part-way
// (what was written then holds whole units only, for the next edit to finish).
using Editor = std::function<bool(leveldb::DB&, Batches& batches)>;

// As run(), for an edit that deletes as it reads. True when the edit deleted something and every
// batch was written; a preview's rule edits a private copy and gives whether it deleted anything.
bool edit(const QString& folder, const std::string& versionKey, const SecureRemoval& removal,
          const Editor& editor);

[[nodiscard]] inline std::string_view view(const leveldb::Slice& slice)
{
    return {slice.data(), slice.size()};
}

// The bytes as text; nullopt when they are not valid UTF-8 (what they name is left alone).
[[nodiscard]] std::optional<QString> utf8Text(std::string_view bytes);

} // namespace LevelDbEdit
