#include "preferences/XdgBaseDirs.h"

#include <QDir>

namespace XdgBaseDirs {

namespace {

// The variable's value when it is an absolute path (relative ones are invalid and ignored), else
// the home folder's `fallback`.
QString baseDir(const char* variable, QLatin1StringView fallback)
{
    const QString configured = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + fallback;
}

} // namespace

QString configHome()
{
    return baseDir("XDG_CONFIG_HOME", QLatin1StringView("/.config"));
}

QString stateHome()
{
    return baseDir("XDG_STATE_HOME", QLatin1StringView("/.local/state"));
}

} // namespace XdgBaseDirs
