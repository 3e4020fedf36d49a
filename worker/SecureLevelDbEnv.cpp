/*
 * Gives LevelDB an Env that forwards to the default one except for two calls. Removing a file goes
 * through the SecureRemoval rule when secure deletion is on. Random-access files are opened with
 * FileReading and read by position.
 */
#include "SecureLevelDbEnv.h"

#include "platform/FileReading.h"

#include <QByteArray>

#include <utility>

namespace {

class PreadFile : public leveldb::RandomAccessFile
{
public:
    PreadFile(std::string name, FileDescriptor file) : m_name(std::move(name)), m_file(std::move(file)) {}

    leveldb::Status Read(uint64_t offset, size_t n, leveldb::Slice* result, char* scratch) const override
    {
        // The end of the file gives fewer bytes: LevelDB checks the length itself.
        const auto count = FileReading::readAt(m_file.get(), qint64(offset), scratch, qint64(n));
        *result = leveldb::Slice(scratch, count ? size_t(*count) : 0);
        // A failed read leaves an empty slice beside the IOError.
        return count ? leveldb::Status::OK() : leveldb::Status::IOError(m_name, "could not be read");
    }

private:
    std::string m_name;
    FileDescriptor m_file;
};

} // namespace

SecureLevelDbEnv::SecureLevelDbEnv(SecureRemoval removal)
    : leveldb::EnvWrapper(leveldb::Env::Default()), m_removal(removal)
{
}

leveldb::Status SecureLevelDbEnv::RemoveFile(const std::string& fname)
{
    if (!m_removal.secureDelete())
        return target()->RemoveFile(fname);
    // Any result that isSettled does not accept is reported to LevelDB as an IOError for that
    // file.
    if (!isSettled(m_removal.remove(QByteArray::fromStdString(fname))))
        return leveldb::Status::IOError(fname, "could not be overwritten and removed");
    return leveldb::Status::OK();
}

leveldb::Status SecureLevelDbEnv::NewRandomAccessFile(const std::string& fname,
                                                      leveldb::RandomAccessFile** result)
{
    *result = nullptr;
    FileDescriptor file = FileReading::open(QByteArray::fromStdString(fname));
    // NothingThere becomes NotFound so LevelDB can tell a missing file from one it could not open;
    // *result stays null on either error.
    if (!file.isOpen())
        return file.result() == FileResult::NothingThere
                   ? leveldb::Status::NotFound(fname, "no such file")
                   : leveldb::Status::IOError(fname, "could not be opened");
    *result = new PreadFile(fname, std::move(file));
    return leveldb::Status::OK();
}
