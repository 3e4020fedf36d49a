#include "SecureRemoval.h"

#include "common/Names.h"
#include "platform/FileRemoval.h"
#include "platform/UserDefaults.h"
#include "worker/SecureDelete.h"

#include <QFile>

SecureRemoval SecureRemoval::fromSettings()
{
    return SecureRemoval(UserDefaults::standardUserDefaults().boolForKey(Names::Keys::secureDeleteData));
}

FileResult SecureRemoval::remove(const QString& path) const
{
    return remove(QFile::encodeName(path));
}

FileResult SecureRemoval::remove(const QByteArray& path) const
{
    if (m_secureDelete && !SecureDelete::wipe(path))
        return counted(FileResult::Failed);
    return counted(FileRemoval::removeItem(path));
}

FileResult SecureRemoval::removeAt(int folderFd, const QByteArray& name) const
{
    if (m_secureDelete && !SecureDelete::wipeAt(folderFd, name))
        return counted(FileResult::Failed);
    return counted(FileRemoval::removeItemAt(folderFd, name));
}

FileResult SecureRemoval::counted(FileResult result) const
{
    if (result == FileResult::Refused)
        ++m_tally->refused;
    else if (result == FileResult::Failed)
        ++m_tally->failed;
    return result;
}
