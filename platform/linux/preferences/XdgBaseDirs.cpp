#include "preferences/XdgBaseDirs.h"

#include <QDir>

namespace XdgBaseDirs {

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace XdgBaseDirs
