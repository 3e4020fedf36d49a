#include "common/Translations.h"
#include "platform/TerminationRequests.h"
#include "worker/WorkerAppDelegate.h"
#include "worker/WorkerCommandLine.h"

#include <QCoreApplication>

#include <cstdio>

// A quit request that arrives before main() must not cut the pass short either.
[[gnu::constructor(101)]] static void deferQuitRequestsFromTheStart()
{
    TerminationRequests::deferRequests();
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The messages of the command line and the notification after the pass speak the user's language.
    Translations::install();
    const WorkerCommandLine command = WorkerCommandLine::parse(QCoreApplication::arguments());
    // Answered before anything is read or touched, the settings included.
    switch (command.action) {
    case WorkerCommandLine::Action::Refused:
        std::fprintf(stderr, "VeltraneWorker: %s\n%s\n", command.error.toLocal8Bit().constData(),
                     //: After a refused command line; the command stays as it is.
                     QCoreApplication::translate("WorkerCommandLine", "Try \"VeltraneWorker --help\".")
                         .toLocal8Bit()
                         .constData());
        return 2;
    case WorkerCommandLine::Action::Help:
        std::fputs(WorkerCommandLine::usage().toLocal8Bit().constData(), stdout);
        return 0;
    case WorkerCommandLine::Action::Version:
        std::fputs("VeltraneWorker " VELTRANE_VERSION "\n", stdout);
        return 0;
    default:
        break;
    }
    WorkerAppDelegate delegate(QCoreApplication::arguments());
    delegate.awakeFromNib();
    // The whole pass runs here; the worker never reaches an idle event loop.
    delegate.applicationDidFinishLaunching();
    return 0;
}
