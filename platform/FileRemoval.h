#pragma once

#include "platform/FileResult.h"

#include <QByteArray>
#include <QString>

// Deletes an item and, for a folder, everything in it, without following symbolic links: a link
// is removed itself, never its target, and no walk leaves the item's own folder.
namespace FileRemoval {

// Called with each regular file of a removal right before its name goes; false keeps the file.
using FileStep = bool (*)(int folderFd, const QByteArray& name);

// Done when the item was removed, NothingThere when there was none, Refused when a link stands on
// the way to it (or the name is not one plain name), Failed when it or something in it stays.
[[nodiscard]] FileResult removeItem(const QString& path);
[[nodiscard]] FileResult removeItem(const QByteArray& path);
// With `beforeRemoval`, every regular file at or below the item passes it first, in the same walk.
// The first file it keeps ends the walk (Failed): that file, the files not yet reached and the
// folders that hold them stay; no file goes without having passed it.
[[nodiscard]] FileResult removeItemAt(int folderFd, const QByteArray& name, FileStep beforeRemoval = nullptr);

// Renames the entry `from` of the open folder to `to` in the same folder, replacing what `to` names,
// so that a removal that takes long can be recognised under `to` if it is cut short.
[[nodiscard]] FileResult renameAt(int folderFd, const QByteArray& from, const QByteArray& to);

} // namespace FileRemoval
