#pragma once

#include "platform/FileResult.h"

#include <QByteArray>
#include <QByteArrayView>

// Replaces a file's content whole, so that a kill at any moment leaves either the old content or the
// new one under its name: the new content is written to a file that gets a name only once it is
// complete and synced, with the old file's permissions, and then renamed over the old one.
namespace FileReplacement {

enum class Former
{
    Discard, // the replaced file goes with the rename
    Keep     // the replaced file stays under formerName() for the caller to remove
};

// The name under which a kept former file stays; one a replacement left there is the caller's to remove.
[[nodiscard]] QByteArray formerName(const QByteArray& name);

// Removes the staging file that a replacement of `name` killed before its rename left (replaceAt()
// does so itself; this is for a caller that may not replace at all).
void discardStaging(int folderFd, const QByteArray& name);

// Gives the regular file `name` of the open folder `folderFd` the content `bytes`. A staging file a
// killed replacement left is removed first. Done when the new content is in place (and synced);
// NothingThere when there was no file; Refused for a link or anything but a regular file with one
// name, or a name that leaves its folder; Failed when a write, the sync or the rename failed (the old
// content then stays).
[[nodiscard]] FileResult replaceAt(int folderFd, const QByteArray& name, QByteArrayView bytes, Former former);

} // namespace FileReplacement
