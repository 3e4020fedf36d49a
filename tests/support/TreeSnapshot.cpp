#include "TreeSnapshot.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace TreeSnapshot {

QMap<QString, QString> of(const QString& folder)
{
    QMap<QString, QString> items;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QByteArray hash;
        QString type = QStringLiteral("file");
        if (info.isSymLink()) {
            type = QStringLiteral("link");
        } else if (info.isDir()) {
            type = QStringLiteral("dir");
        } else {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        }
        items.insert(info.filePath().mid(folder.size()),
                     QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(type)
                         .arg(info.isDir() ? 0 : info.size())
                         .arg(QString::fromLatin1(hash))
                         .arg(info.lastModified().toMSecsSinceEpoch())
                         .arg(info.metadataChangeTime().toMSecsSinceEpoch()));
    }
    return items;
}

} // namespace TreeSnapshot
