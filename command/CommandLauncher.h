#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The "veltrane" command: one subcommand per entry of its table, each run over the programs of the
// bundle it lies in (the worker for passes and previews).
class CommandLauncher
{
public:
    // `bundle` is the main application bundle ("…/Veltrane.app").
    explicit CommandLauncher(QString bundle);

    // Runs the subcommand named by the first of `arguments` (the program's own name left out) and
    // returns the exit status: 0 done, 1 a program failed, 2 an unknown subcommand or usage.
    int run(const QStringList& arguments);

    [[nodiscard]] static QString usage();

private:
    struct Subcommand
    {
        const char* name;
        const char* synopsis;
        int (CommandLauncher::*run)(const QStringList& arguments);
    };
    static const QList<Subcommand>& subcommands();

    int preview(const QStringList& arguments);
    int clean(const QStringList& arguments);
    int status(const QStringList& arguments);
    int history(const QStringList& arguments);

    // The worker with `arguments`, its standard error passed through; its output in `output` when
    // given, else passed through too. Its exit status, or 1 when it did not run to its end.
    int runWorker(const QStringList& arguments, QByteArray* output = nullptr) const;
    // The browsers installed for this user, as the worker finds them.
    [[nodiscard]] QStringList installedBrowsers() const;

    QString m_bundle;
};
