#pragma once

#include "platform/FileResult.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Private copies of files that must be read without being touched (a browser's live databases), and
// the size of what a removal would take.
namespace FileCopy {

// The template of a QTemporaryDir for such copies: in the user's runtime folder (the user's own, in
// memory) where there is one, else in the temporary folder.
[[nodiscard]] QString privateFolderTemplate();

// Copies the regular file `name` of the open folder `folderFd` into the new file `to` (created, never
// replacing one, readable by the user only). No link is followed and a FIFO or device is refused;
// the source is opened for reading only, and without updating its access time where the system
// allows it. Done, NothingThere, Refused or Failed.
FileResult copyAt(int folderFd, const QByteArray& name, const QByteArray& to);

// A regular file met while measuring: its size, and a descriptor open for reading it
// (FileReading::readAt), valid during the call only.
struct MeasuredFile
{
    int fd;
    qint64 size;
};
// The bytes of the item `name` of the open folder `folderFd`: a regular file's size, a folder's
// regular files at any depth; links are not followed, and what cannot be read counts as nothing.
// `each`, when given, is handed every regular file that opens for reading (read-only, no link
// followed, a FIFO put in its place never waited on, the access time kept where allowed); a file
// that does not open still counts.
[[nodiscard]] qint64 bytesAt(int folderFd, const QByteArray& name,
                             const std::function<void(const MeasuredFile&)>& each = {});

} // namespace FileCopy
