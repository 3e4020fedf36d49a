/*
 * Carries out one whole-file edit: run() opens the file's parent folder, clears a former copy an
 * earlier edit left, reads the file, lets the editor change it, and hands the result to
 * FileReplacement. withoutLines() is a ready editor body that drops whole lines a predicate picks.
 */
#include "StoreFileEdit.h"

#include "platform/DirectoryListing.h"
#include "platform/FileReplacement.h"
#include "platform/SmallFile.h"

#include <QFile>

namespace StoreFileEdit {

qint64 run(const QString& path, qint64 limit, const SecureRemoval& removal, const Editor& edit)
{
    QByteArray name;
    const FileDescriptor folder = DirectoryListing::openParent(QFile::encodeName(path), &name);
    if (!folder.isOpen() || !DirectoryListing::isPlainName(name))
        return 0;
    const QByteArray former = FileReplacement::formerName(name);
    // A former copy left by an edit that stopped midway is removed under the removal rule before
    // this edit starts.
    if (DirectoryListing::typeAt(folder.get(), former))
        removal.removeAt(folder.get(), former);
    const auto content = SmallFile::readAt(folder.get(), name, limit);
    qint64 removed = 0;
    const auto edited = content ? edit(*content, &removed) : std::nullopt;
    if (!edited || *edited == *content)
        return 0;
    // A preview counts what the new content would no longer hold.
    if (removal.isPreview())
        return removed;
    // With secure deletion the replaced content is kept under its former name, so the removal rule
    // can overwrite it after the swap; otherwise FileReplacement discards it.
    const auto keep =
        removal.secureDelete() ? FileReplacement::Former::Keep : FileReplacement::Former::Discard;
    if (FileReplacement::replaceAt(folder.get(), name, *edited, keep) != FileResult::Done)
        return 0;
    if (keep == FileReplacement::Former::Keep)
        removal.removeAt(folder.get(), former);
    return removed;
}

std::optional<QByteArray> withoutLines(const QByteArray& text,
                                       const std::function<bool(QByteArrayView line)>& isRemoved,
                                       qint64* removed)
{
    *removed = 0;
    QByteArray kept;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype end = text.indexOf('\n', at);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        // The view stops before the newline, so the predicate never sees it, while a kept line is
        // copied through next, newline included; a last line without one is kept as it is.
        const QByteArrayView line = QByteArrayView(text).sliced(at, (end < 0 ? text.size() : end) - at);
        if (isRemoved(line))
            ++*removed;
        else
            kept.append(QByteArrayView(text).sliced(at, next - at));
        at = next;
    }
    if (*removed == 0)
        return std::nullopt;
    return kept;
}

} // namespace StoreFileEdit
