#pragma once

#include "platform/FileResult.h"

#include <QByteArray>
#include <QString>

// Deletes an item and, for a folder, everything in it, without following symbolic links: a link
// is removed itself, never its target, and no walk leaves the item's own folder.
namespace FileRemoval {

// Done when the item was removed, NothingThere when there was none, Refused when a link stands on
// the way to it (or the name is not one plain name), Failed when it or something in it stays.
[[nodiscard]] FileResult removeItem(const QString& path);
[[nodiscard]] FileResult removeItem(const QByteArray& path);
[[nodiscard]] FileResult removeItemAt(int folderFd, const QByteArray& name);

// Renames the entry `from` of the open folder to `to` in the same folder, replacing what `to` names,
// so that a removal that takes long can be recognised under `to` if it is cut short.
[[nodiscard]] FileResult renameAt(int folderFd, const QByteArray& from, const QByteArray& to);

} // namespace FileRemoval
