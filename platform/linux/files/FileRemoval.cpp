#include "platform/FileRemoval.h"

#include "files/SystemErrors.h"
#include "platform/DirectoryListing.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

FileResult unlinked(int folderFd, const QByteArray& name, int flags)
{
    if (unlinkat(folderFd, name.constData(), flags) == 0)
        return FileResult::Done;
    return errno == ENOENT ? FileResult::NothingThere : FileResult::Failed;
}

// One walk, depth first: a folder's items go before the folder. A failure to remove one item leaves
// the others to be tried; a file `beforeRemoval` keeps sets `kept` and ends the walk.
FileResult removeWalking(int folderFd, const QByteArray& name, FileRemoval::FileStep beforeRemoval,
                         bool* kept)
{
    if (!DirectoryListing::isPlainName(name))
        return FileResult::Refused; // "." or ".." would take the folder itself or its parent
    const DirectoryListing::ItemLookup item = DirectoryListing::lookupAt(folderFd, name);
    if (item.result != FileResult::Done)
        return item.result;
    if (item.type != DirectoryEntry::Type::Directory) {
        if (item.type == DirectoryEntry::Type::File && beforeRemoval && !beforeRemoval(folderFd, name)) {
            *kept = true;
            return FileResult::Failed;
        }
        return unlinked(folderFd, name, 0);
    }
    {
        const FileDescriptor folder = DirectoryListing::openFolderAt(folderFd, name);
        if (folder.isOpen()) {
            const auto entries = DirectoryListing::list(folder.get());
            for (const DirectoryEntry& entry : entries.value_or(QList<DirectoryEntry>())) {
                // Each item's own failure shows again below as this folder's failure to go.
                (void)removeWalking(folder.get(), entry.name, beforeRemoval, kept);
                if (*kept)
                    return FileResult::Failed;
            }
        }
    }
    return unlinked(folderFd, name, AT_REMOVEDIR);
}

} // namespace

namespace FileRemoval {

FileResult removeItem(const QString& path)
{
    return removeItem(QFile::encodeName(path));
}

FileResult removeItem(const QByteArray& path)
{
    QByteArray leaf;
    const FileDescriptor parent = DirectoryListing::openParent(path, &leaf);
    if (!parent.isOpen())
        return parent.result();
    return removeItemAt(parent.get(), leaf);
}

FileResult removeItemAt(int folderFd, const QByteArray& name, FileStep beforeRemoval)
{
    bool kept = false;
    return removeWalking(folderFd, name, beforeRemoval, &kept);
}

FileResult renameAt(int folderFd, const QByteArray& from, const QByteArray& to)
{
    if (renameat(folderFd, from.constData(), folderFd, to.constData()) == 0)
        return FileResult::Done;
    return resultOfError(errno);
}

} // namespace FileRemoval
