/*
 * Turns the worker's argument list into one WorkerCommandLine. parse walks every argument after
 * the program's own, setting flags and the browser as it goes, and returns a Refused command with
 * a translated reason at the first unknown option or name. Once the scan ends, one action is
 * chosen by a fixed precedence. usage builds the help text, and both it and the refusals list the
 * browser names via browserNames.
 */
#include "WorkerCommandLine.h"

#include "common/Names.h"

#include <QCoreApplication>

namespace {

const QLatin1StringView dryRunOption{"--dry-run"};
const QLatin1StringView jsonOption{"--json"};
const QLatin1StringView installedOption{"--installed"};
const QLatin1StringView helpOption{"--help"};
const QLatin1StringView versionOption{"--version"};

// Each row of the browser table in quotes, joined by ", ": rows named a and b give "a", "b".
QString browserNames()
{
    QStringList names;
    for (const BrowserRow& row : Browsers::table())
        names.append(QLatin1Char('"') + row.name + QLatin1Char('"'));
    return names.join(QLatin1String(", "));
}

// Only action and error are set; browser, dryRun and json keep their defaults.
WorkerCommandLine refused(const QString& why)
{
    WorkerCommandLine command;
    command.action = WorkerCommandLine::Action::Refused;
    command.error = why;
    return command;
}

} // namespace

WorkerCommandLine WorkerCommandLine::parse(const QStringList& arguments)
{
    WorkerCommandLine command;
    bool keptSites = false;
    bool installed = false;
    bool help = false;
    bool version = false;
    // mid(1) drops the program path, so an empty or one-element list leaves the action at Nothing.
    for (const QString& argument : arguments.mid(1)) {
        // Options are tested before browser names, so anything starting with '-' never reaches
        // Browsers::fromName. A refusal returns at once, so later arguments go unread: "--bogus
        // --help" is Refused, not Help.
        if (argument == dryRunOption)
            command.dryRun = true;
        else if (argument == jsonOption)
            command.json = true;
        else if (argument == Names::Arguments::keptSites)
            keptSites = true;
        else if (argument == installedOption)
            installed = true;
        else if (argument == helpOption || argument == QLatin1String("-h"))
            help = true;
        else if (argument == versionOption)
            version = true;
        else if (argument.startsWith(QLatin1Char('-')))
            return refused(
                QCoreApplication::translate("WorkerCommandLine", "unknown option \"%1\"").arg(argument));
        else if (const auto browser = Browsers::fromName(argument)) {
            // The first name is the pass's, as the worker has always read its arguments.
            if (!command.browser)
                command.browser = browser;
        } else {
            //: %1 is what was typed, %2 the list of the browser names the worker takes.
            return refused(
                QCoreApplication::translate("WorkerCommandLine", "unknown browser \"%1\"; the names are %2")
                    .arg(argument, browserNames()));
        }
    }
    // Precedence is help, version, kept sites, installed, then a pass. "Firefox --installed" gives
    // Installed, and "--json --help" gives Help, with the flags kept but unused.
    if (help)
        command.action = Action::Help;
    else if (version)
        command.action = Action::Version;
    else if (keptSites)
        command.action = Action::KeptSites;
    else if (installed)
        command.action = Action::Installed;
    else if (command.browser)
        command.action = Action::Pass;
    else if (command.dryRun || command.json)
        //: %1 and %2 are the options "--dry-run" and "--json", %3 the list of the browser names.
        return refused(QCoreApplication::translate("WorkerCommandLine",
                                                   "%1 and %2 need a browser name; the names are %3")
                           .arg(dryRunOption, jsonOption, browserNames()));
    // No browser and neither --dry-run nor --json leaves the action at Nothing.
    return command;
}

// The browser list is filled in after translation, so each translation must keep %1.
QString WorkerCommandLine::usage()
{
    //: The worker's --help text. Options and BROWSER stay as they are; %1 is the list of browser names.
    return QCoreApplication::translate(
               "WorkerCommandLine",
               "Usage: VeltraneWorker [--dry-run] [--json] BROWSER\n"
               "       VeltraneWorker --kept-sites | --installed | --help | --version\n"
               "\n"
               "Removes what BROWSER left on disk, keeping the sites of its saved passwords.\n"
               "  --dry-run     change nothing: print what a pass would remove and keep, site by site\n"
               "  --json        print the pass's record as one line of JSON on standard output\n"
               "  --kept-sites  print the sites kept for their saved passwords, with their sources\n"
               "  --installed   print the names of the browsers installed for this user, one a line\n"
               "  --help        print this text\n"
               "  --version     print the version\n"
               "BROWSER is one of %1.\n"
               "Exit status: 0 when done, 2 for an unknown option or browser name.\n")
        .arg(browserNames());
}
