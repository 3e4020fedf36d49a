/*
 * Puts the folder named by VELTRANE_ROOT in front of absolute system paths; a value that is unset,
 * empty or only "/" adds nothing.
 */
#include "platform/SystemRoot.h"

#include <QDir>

namespace SystemRoot {

QString prefix()
{
    const QString root = qEnvironmentVariable("VELTRANE_ROOT");
    if (root.isEmpty())
        return QString();
    const QString clean = QDir::cleanPath(root);
    return clean == QLatin1String("/") ? QString() : clean;
}

QString path(const QString& absolutePath)
{
    return prefix() + absolutePath;
}

} // namespace SystemRoot
