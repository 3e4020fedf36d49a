#pragma once

#include "common/Browser.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the worker is asked to do, read once from its arguments (the first is the program itself):
// "VeltraneWorker [--dry-run] [--json] BROWSER", "--kept-sites", "--installed", "--help", "--version".
struct WorkerCommandLine
{
    enum class Action
    {
        Nothing,   // no browser name: no pass, as the worker has always ended then
        Pass,      // a pass, or with dryRun its preview
        KeptSites, // the sites kept for their saved passwords
        Installed, // the browsers with an install on disk
        Help,
        Version,
        Refused // an unknown option or name, or options without a browser: `error` says which
    };

    Action action = Action::Nothing;
    std::optional<Browser> browser;
    bool dryRun = false;
    bool json = false;
    QString error;

    [[nodiscard]] static WorkerCommandLine parse(const QStringList& arguments);
    // The text of --help.
    [[nodiscard]] static QString usage();
};
