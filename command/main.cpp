/*
 * Creates the application, installs its translations, takes the main bundle from the program's
 * folder two levels up and runs the launcher on the arguments after the program's name.
 */
#include "command/CommandLauncher.h"
#include "common/BundleLocator.h"
#include "common/Translations.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Translations::install();
    // The command lies in the main bundle's "Contents/Resources".
    CommandLauncher launcher(
        BundleLocator::removingLastComponents(QCoreApplication::applicationDirPath(), 2));
    return launcher.run(QCoreApplication::arguments().mid(1));
}
