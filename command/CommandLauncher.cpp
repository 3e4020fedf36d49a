/*
 * Turns the command's arguments into one subcommand run. run() answers help and version itself;
 * otherwise it looks the name up in the static subcommand table and calls that entry's member
 * function with the remaining arguments. The preview and clean bodies parse their arguments with
 * browserNames and start the worker from inside the bundle through runWorker, which waits for the
 * worker and returns its exit code. status reads a user default and asks whether the daemon runs,
 * and history prints the stored pass records. Status 2 marks a refused command line, 1 a worker
 * that did not finish or a failed history read, and other values come from the worker.
 */
#include "CommandLauncher.h"

#include "common/BundleLocator.h"
#include "common/Names.h"
#include "common/PassHistory.h"
#include "common/ProcessControl.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// Recognised among a subcommand's arguments and also passed on to the worker unchanged; the
// comparison is exact, so "--JSON" counts as an unknown option.
const QLatin1StringView jsonOption{"--json"};

// Writes the bytes with no conversion and flushes at once, so a line is out before the next
// worker, which shares these streams, writes its own.
void print(const QByteArray& text, FILE* stream = stdout)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stream);
    std::fflush(stream);
}

// Prints the message and a hint to stderr in the local encoding and returns 2, the status for a
// refused command line, so callers can return its result directly.
int usageError(const QString& message)
{
    //: After a refused command line; the command stays as it is.
    print(QStringLiteral("veltrane: %1\n%2\n")
              .arg(message, QCoreApplication::translate("CommandLauncher", "Try \"veltrane --help\"."))
              .toLocal8Bit(),
          stderr);
    return 2;
}

// The browser names among a subcommand's arguments, with whether "--json" is one of them; nullopt
// after a message for any other option.
std::optional<QStringList> browserNames(const QStringList& arguments, bool* json)
{
    // Every argument not starting with '-' is kept in order, duplicates included; "--json" may
    // come anywhere and more than once.
    QStringList names;
    for (const QString& argument : arguments) {
        if (argument == jsonOption) {
            *json = true;
        } else if (argument.startsWith(QLatin1Char('-'))) {
            (void)usageError( // its message is printed; the caller's nullopt gives the status
                QCoreApplication::translate("CommandLauncher", "unknown option \"%1\"").arg(argument));
            // Stops at the first unknown option, so only one message is printed even when several
            // options are wrong.
            return std::nullopt;
        } else {
            names.append(argument); // the worker judges the name, and refuses a wrong one
        }
    }
    // Empty when nothing or only "--json" was given; each caller decides whether that is allowed:
    // preview takes every installed browser, clean refuses it and history requires it.
    return names;
}

// One line for a person from a pass's record.
QByteArray summary(const QJsonObject& record)
{
    // A missing "counts" object gives an empty one, and every missing or non-number count then
    // reads as 0 through toInteger, so an incomplete record still gives a full line.
    const QJsonObject counts = record.value(QLatin1String("counts")).toObject();
    // The last figure adds "refused" and "failed": a record with refused 2 and failed 1 prints "3
    // items not removed".
    const auto count = [&counts](const char* name) { return counts.value(QLatin1String(name)).toInteger(); };
    //: One pass in a line: the browser, its counts, the bytes of its caches, the items it could not remove.
    return QCoreApplication::translate(
               "CommandLauncher",
               "%1: %2 cookies (%3 tracking), %4 databases, %5 Flash, %6 Silverlight, %7 bytes of "
               "caches removed; %8 items not removed")
               .arg(record.value(QLatin1String("browser")).toString())
               .arg(count("cookies"))
               .arg(count("tracking cookies"))
               .arg(count("databases"))
               .arg(count("flash"))
               .arg(count("silverlight"))
               .arg(record.value(QLatin1String("cacheBytes")).toInteger())
               .arg(record.value(QLatin1String("refused")).toInteger() +
                    record.value(QLatin1String("failed")).toInteger())
               .toUtf8() +
           '\n';
}

} // namespace

// Keeps the bundle path, from which runWorker finds the worker on each call.
CommandLauncher::CommandLauncher(QString bundle) : m_bundle(std::move(bundle)) {}

// Built once on the first call and shared by run and usage; usage lists the entries in this order,
// and run tests them in this order.
const QList<CommandLauncher::Subcommand>& CommandLauncher::subcommands()
{
    // One entry per subcommand: its name, what it takes, and its body.
    static const QList<Subcommand> table{
        {"preview", "[--json] [BROWSER]", &CommandLauncher::preview},
        {"clean", "[--json] BROWSER", &CommandLauncher::clean},
        {"status", "", &CommandLauncher::status},
        {"history", "[--json]", &CommandLauncher::history},
    };
    return table;
}

QString CommandLauncher::usage()
{
    QString text = QCoreApplication::translate("CommandLauncher", "Usage:") + QLatin1Char('\n');
    // An empty synopsis would leave a space before the newline; the replace removes it, so the
    // status line ends right after its name.
    for (const Subcommand& subcommand : subcommands())
        text += QStringLiteral("  veltrane %1 %2\n")
                    .arg(QLatin1String(subcommand.name), QLatin1String(subcommand.synopsis))
                    .replace(QLatin1String(" \n"), QLatin1String("\n"));
    //: The launcher's --help text after its synopsis; subcommands, options and BROWSER stay as they are.
    text += QStringLiteral("  veltrane --help | --version\n") +
            QCoreApplication::translate(
                "CommandLauncher",
                "preview: what a pass would remove now and what it keeps, for BROWSER or every "
                "installed browser; nothing is changed.\n"
                "clean: a pass for BROWSER now, as when it quits.\n"
                "status: whether cleaning is on, whether the daemon runs, the browsers installed.\n"
                "history: the recent passes, newest first (with --json, their records oldest first).\n"
                "--json prints each pass's record as one line of JSON (see VeltraneWorker(1)).\n");
    return text;
}

int CommandLauncher::run(const QStringList& arguments)
{
    // value(0) gives an empty string when there are no arguments; it matches no subcommand and
    // leads to the "a subcommand is needed" message.
    const QString name = arguments.value(0);
    // Help and version are tested before the table, so no subcommand can take these names; any
    // arguments after them are ignored.
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        print(usage().toUtf8());
        return 0;
    }
    if (name == QLatin1String("--version")) {
        // VELTRANE_VERSION must expand to a string literal, which is joined to the neighbouring
        // literals at compile time.
        print("veltrane " VELTRANE_VERSION "\n");
        return 0;
    }
    // The subcommand gets the arguments after its name: "clean --json X" calls clean with
    // ["--json", "X"].
    for (const Subcommand& subcommand : subcommands()) {
        if (name == QLatin1String(subcommand.name))
            return (this->*subcommand.run)(arguments.mid(1));
    }
    return usageError(
        name.isEmpty()
            ? QCoreApplication::translate("CommandLauncher", "a subcommand is needed")
            : QCoreApplication::translate("CommandLauncher", "unknown subcommand \"%1\"").arg(name));
}

int CommandLauncher::preview(const QStringList& arguments)
{
    bool json = false;
    // browserNames has already printed the message when it returns nullopt, so only the status is
    // left to return.
    const auto names = browserNames(arguments, &json);
    if (!names)
        return 2;
    QStringList browsers = *names;
    // The worker runs as a dry run, so nothing is changed; runWorker gets no buffer, so the
    // worker's output goes straight to the terminal.
    QStringList options{QStringLiteral("--dry-run")};
    if (json)
        options.append(jsonOption);
    // Tested after option parsing, so an unknown option is reported before too many names.
    if (browsers.size() > 1)
        return usageError(
            QCoreApplication::translate("CommandLauncher", "preview takes one browser at most"));
    // With no name, every installed browser is previewed; if the worker's listing fails or finds
    // none, the loop runs zero times and the status is 0.
    if (browsers.isEmpty())
        browsers = installedBrowsers();
    // The highest exit code of the runs is returned: codes 0, 1 and 0 give 1, so one failing
    // browser fails the whole command.
    int worst = 0;
    for (const QString& browser : std::as_const(browsers))
        worst = std::max(worst, runWorker(options + QStringList{browser}));
    return worst;
}

int CommandLauncher::clean(const QStringList& arguments)
{
    bool json = false;
    const auto browsers = browserNames(arguments, &json);
    if (!browsers)
        return 2;
    // Exactly one name is required: none, and two or more, are both refused.
    if (browsers->size() != 1)
        return usageError(QCoreApplication::translate("CommandLauncher", "clean takes one browser name"));
    QByteArray output;
    // The worker is always asked for JSON, so the text summary can be built here from its record;
    // its stdout is captured while its stderr still passes through.
    const int status = runWorker({QString(jsonOption), browsers->first()}, &output);
    // On failure the output is shown raw, because it may not be a record; with --json it is
    // printed just as the worker wrote it.
    if (json || status != 0)
        print(output);
    else
        print(summary(QJsonDocument::fromJson(output).object()));
    // The worker's status is returned whichever way its output was printed.
    return status;
}

int CommandLauncher::status(const QStringList& arguments)
{
    if (!arguments.isEmpty())
        return usageError(QCoreApplication::translate("CommandLauncher", "status takes no arguments"));
    // The suite named by Names::suiteName is added before the read so that the isRunning key is
    // looked up there as well.
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.addSuiteNamed(Names::suiteName);
    const bool on = defaults.boolForKey(Names::Keys::isRunning);
    const bool daemon = ProcessControl::isRunning(Names::BundleIdentifiers::daemon);
    // installedBrowsers starts the worker, so status waits for it; when that fails, the line after
    // "Installed browsers:" stays empty.
    print(QCoreApplication::translate("CommandLauncher", "Cleaning: %1\nDaemon: %2\nInstalled browsers: %3\n")
              .arg(on ? QCoreApplication::translate("CommandLauncher", "on")
                      : QCoreApplication::translate("CommandLauncher", "off"),
                   daemon ? QCoreApplication::translate("CommandLauncher", "running")
                          : QCoreApplication::translate("CommandLauncher", "not running"),
                   installedBrowsers().join(QLatin1String(", ")))
              .toUtf8());
    return 0;
}

int CommandLauncher::runWorker(const QStringList& arguments, QByteArray* output) const
{
    QProcess worker;
    // With a buffer, only stderr is forwarded and stdout is kept to be read after exit; without
    // one, both go to the terminal as the worker writes them.
    worker.setProcessChannelMode(output ? QProcess::ForwardedErrorChannel : QProcess::ForwardedChannels);
    // The worker reads the command's own standard input.
    worker.setInputChannelMode(QProcess::ForwardedInputChannel);
    // Built from the bundle kept by the constructor; nothing checks that the file exists, and a
    // missing program shows up as the failure below.
    const QString program = BundleLocator::insideMainBundle(m_bundle, Names::BundlePaths::worker) +
                            QStringLiteral("/Contents/MacOS/VeltraneWorker");
    worker.start(program, arguments);
    // A pass over a large profile may take minutes.
    if (!worker.waitForFinished(-1) || worker.exitStatus() != QProcess::NormalExit) {
        // A worker that could not start, crashed or was killed is reported here and gives status
        // 1, the same status as a worker that exits with 1.
        print(
            QStringLiteral("veltrane: %1\n")
                .arg(QCoreApplication::translate("CommandLauncher", "%1 did not run to its end").arg(program))
                .toLocal8Bit(),
            stderr);
        return 1;
    }
    // Stdout is read only after exit, from what the channel buffered while the worker ran.
    if (output)
        *output = worker.readAllStandardOutput();
    return worker.exitCode();
}

QStringList CommandLauncher::installedBrowsers() const
{
    QByteArray output;
    // Any nonzero status gives an empty list; no message is added beyond what the worker printed
    // to stderr.
    if (runWorker({QStringLiteral("--installed")}, &output) != 0)
        return {};
    // One name per line; blank lines, including the one after a final newline, are dropped:
    // "a\nb\n" gives ["a", "b"].
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int CommandLauncher::history(const QStringList& arguments)
{
    bool json = false;
    const auto names = browserNames(arguments, &json);
    if (!names)
        return 2;
    // "--json" is the only argument accepted; any browser name is refused.
    if (!names->isEmpty())
        return usageError(QCoreApplication::translate("CommandLauncher", "history takes no browser"));
    // The result is tested as a boolean for the status, and listing is called with it either way,
    // so a failed read is printed too.
    const auto records = PassHistory::read();
    print(PassHistory::listing(records, json));
    return records ? 0 : 1;
}
