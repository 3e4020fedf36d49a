// Renders the "Sites" window: with entries in each list, empty, and with a refused entry's message.
//   veltrane-shots-sites <folder>
// The kept sites come from a stand-in for the worker that prints a fixed answer, so that the pictures
// show the same sites on every machine.
#include "ShotWriter.h"
#include "app/SitesController.h"
#include "common/Names.h"
#include "common/Translations.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// A program that prints `answer` as the worker prints the kept sites.
QString standIn(const QString& folder, const QString& name, const QByteArray& answer)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write("#!/bin/sh\nprintf '" + answer + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void shoot(const ShotWriter& writer, const QString& name, SitesController& controller)
{
    QSignalSpy read(&controller, &SitesController::keptSitesRead);
    controller.showWindow();
    (void)read.wait(10000);
    controller.window()->resize(controller.window()->sizeHint().expandedTo(QSize(860, 380)));
    writer.save(name, *controller.window());
}

} // namespace

int main(int argc, char* argv[])
{
    // The lists the window shows live in a home of its own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    QApplication application(argc, argv);
    if (argc < 2 || !home.isValid()) {
        std::fprintf(stderr, "usage: veltrane-shots-sites <folder>\n");
        return 2;
    }
    Translations::install();
    ShotWriter writer(application, QString::fromLocal8Bit(argv[1]));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.addSuiteNamed(Names::suiteName);

    {
        const QString empty = standIn(home.path(), QStringLiteral("empty"), QByteArray());
        SitesController controller(empty);
        shoot(writer, QStringLiteral("sites-empty"), controller);
        controller.alwaysEntry()->setFocus();
        QTest::keyClicks(controller.alwaysEntry(), QStringLiteral("my bank"));
        QTest::keyClick(controller.alwaysEntry(), Qt::Key_Return);
        writer.save(QStringLiteral("sites-refused"), *controller.window());
    }

    defaults.setObject(QStringList{QStringLiteral("youtube.com"), QStringLiteral("google.com")},
                       Names::Keys::alwaysKeepSites);
    defaults.setObject(QStringList{QStringLiteral("shop.example")}, Names::Keys::neverKeepSites);
    const QString filled = standIn(home.path(), QStringLiteral("filled"),
                                   "bank.example\\tpasswordStore\\n"
                                   "example.com\\tChromium\\n"
                                   "example.com\\tpasswordStore\\n"
                                   "example.org\\tFirefox\\n"
                                   "shop.example\\tChromium\\n"
                                   "video.example\\tFirefox\\n");
    SitesController controller(filled);
    shoot(writer, QStringLiteral("sites-entries"), controller);
    return writer.allWritten() ? 0 : 1;
}
