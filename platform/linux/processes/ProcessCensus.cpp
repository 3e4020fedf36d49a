#include "processes/ProcessCensus.h"

#include "processes/ApplicationIdentity.h"
#include "processes/ProcFs.h"

#include <QStringList>

#include <algorithm>
#include <unistd.h>
#include <utility>

namespace {

// A helper started this long before its main process was last seen running is the application
// started anew.
constexpr quint64 restartWindowMs = 2000;

// The arguments the browsers start their subprocesses with: Chromium's "--type=<kind>", Firefox's
// "-contentproc" and "-forkserver". Their main process carries none.
bool isSubprocess(const QStringList& arguments)
{
    return std::any_of(arguments.begin(), arguments.end(), [](const QString& argument) {
        return argument.startsWith(QLatin1String("--type=")) || argument == QLatin1String("-contentproc") ||
               argument == QLatin1String("-forkserver");
    });
}

quint64 ticks(quint64 milliseconds)
{
    return milliseconds * static_cast<quint64>(sysconf(_SC_CLK_TCK)) / 1000U;
}

} // namespace

ProcessCensus::ProcessCensus(qint64 recheckWindowMs)
    : m_user(geteuid()), m_recheckWindowTicks(ticks(static_cast<quint64>(recheckWindowMs))),
      m_restartWindowTicks(ticks(restartWindowMs))
{
}

std::vector<pid_t> ProcessCensus::update()
{
    ++m_generation;
    const quint64 now = ProcFs::ticksSinceBoot();
    std::vector<pid_t> changed;
    for (const pid_t identifier : ProcFs::processIdentifiers()) {
        const auto found = m_processes.find(identifier);
        if (found == m_processes.end()) {
            Process process = examine(identifier);
            process.generation = m_generation;
            process.lastRunning = now;
            m_processes.emplace(identifier, std::move(process));
            changed.push_back(identifier);
            continue;
        }
        found->second.generation = m_generation;
        if (found->second.application)
            noteRunning(found->second, identifier, now);
        if (programChanged(found->second, identifier, now))
            changed.push_back(identifier);
    }
    // A main process reaped before it was forgotten leaves its late helpers to be promoted here.
    std::vector<std::pair<pid_t, quint64>> reaped;
    std::erase_if(m_processes, [this, &reaped](const auto& entry) {
        if (entry.second.generation == m_generation)
            return false;
        if (entry.second.application)
            reaped.emplace_back(entry.first, entry.second.lastRunning);
        return true;
    });

    // Promoted first, so that what the new main processes started since is theirs.
    std::vector<pid_t> applications;
    for (const auto& [identifier, lastRunning] : reaped) {
        const std::vector<pid_t> promoted = promoteLateHelpers(identifier, lastRunning);
        applications.insert(applications.end(), promoted.begin(), promoted.end());
    }
    for (const pid_t identifier : classifyInOrder(std::move(changed))) {
        if (std::find(applications.begin(), applications.end(), identifier) == applications.end())
            applications.push_back(identifier);
    }
    return applications;
}

QList<RunningApplication> ProcessCensus::applications() const
{
    // In the order they were started, as a list of running applications is expected to be.
    std::vector<const Process*> started;
    for (const auto& entry : m_processes) {
        if (entry.second.application)
            started.push_back(&entry.second);
    }
    std::sort(started.begin(), started.end(), [](const Process* left, const Process* right) {
        return std::pair(left->startTime, left->application->processIdentifier) <
               std::pair(right->startTime, right->application->processIdentifier);
    });
    QList<RunningApplication> applications;
    for (const Process* process : started)
        applications.append(*process->application);
    return applications;
}

std::optional<RunningApplication> ProcessCensus::application(pid_t processIdentifier) const
{
    const auto found = m_processes.find(processIdentifier);
    return found == m_processes.end() ? std::nullopt : found->second.application;
}

std::optional<quint64> ProcessCensus::startTime(pid_t processIdentifier) const
{
    const auto found = m_processes.find(processIdentifier);
    if (found == m_processes.end())
        return std::nullopt;
    return found->second.startTime;
}

std::optional<quint64> ProcessCensus::lastRunning(pid_t processIdentifier) const
{
    const auto found = m_processes.find(processIdentifier);
    if (found == m_processes.end())
        return std::nullopt;
    return found->second.lastRunning;
}

pid_t ProcessCensus::restartOf(pid_t processIdentifier) const
{
    const auto found = m_processes.find(processIdentifier);
    return found == m_processes.end() ? 0 : found->second.restartOf;
}

std::vector<pid_t> ProcessCensus::forget(pid_t processIdentifier)
{
    const auto found = m_processes.find(processIdentifier);
    // Gone from /proc already: its late helpers were promoted then.
    if (found == m_processes.end())
        return {};
    const quint64 lastRunning = found->second.lastRunning;
    m_processes.erase(found);
    return promoteLateHelpers(processIdentifier, lastRunning);
}

std::vector<pid_t> ProcessCensus::promoteLateHelpers(pid_t mainProcess, quint64 lastRunning)
{
    std::vector<pid_t> helpers;
    for (const auto& [identifier, process] : m_processes) {
        if (process.mainProcess == mainProcess)
            helpers.push_back(identifier);
    }
    std::sort(helpers.begin(), helpers.end(), [this](pid_t left, pid_t right) {
        return std::pair(m_processes.at(left).startTime, left) <
               std::pair(m_processes.at(right).startTime, right);
    });
    bool anyMarked = false;
    std::vector<pid_t> unmarked;
    for (const pid_t identifier : helpers) {
        const QStringList arguments = ProcFs::arguments(identifier);
        if (isSubprocess(arguments))
            anyMarked = true;
        else if (!arguments.isEmpty())
            unmarked.push_back(identifier);
    }
    const auto contains = [](const std::vector<pid_t>& processes, pid_t identifier) {
        return std::find(processes.begin(), processes.end(), identifier) != processes.end();
    };
    std::vector<pid_t> promoted;
    const auto restarted = [this, mainProcess](std::vector<pid_t> applications) {
        for (const pid_t identifier : applications)
            m_processes.at(identifier).restartOf = mainProcess;
        return applications;
    };
    if (anyMarked) {
        // A program that marks its subprocesses: the helper without a mark is the application started
        // anew, however long before its end the old process started it (Chromium flushing a large
        // cookie jar lives on for seconds). What it started since goes with it.
        for (const pid_t identifier : helpers) {
            if (contains(unmarked, identifier) || contains(promoted, m_processes.at(identifier).parent))
                promoted.push_back(identifier);
        }
        return restarted(classifyInOrder(std::move(promoted)));
    }
    // Otherwise: an application restarting itself starts its new main process and ends a moment later
    // (Firefox: about 0.15 s, Chromium 0.1 s): a helper started so late is that new process. The window is
    // measured from the last time the main process was seen running, not from now: the end may be
    // handled seconds late on a busy machine. Helpers started earlier stay helpers while they end.
    const quint64 since = lastRunning - std::min(lastRunning, m_restartWindowTicks);
    for (const pid_t identifier : helpers) {
        if (m_processes.at(identifier).startTime >= since)
            promoted.push_back(identifier);
    }
    // The new main process before the helpers it started already.
    return restarted(classifyInOrder(std::move(promoted)));
}

std::vector<pid_t> ProcessCensus::classifyInOrder(std::vector<pid_t> processIdentifiers)
{
    // A parent starts before its children: in that order, each parent is classified first.
    std::sort(processIdentifiers.begin(), processIdentifiers.end(), [this](pid_t left, pid_t right) {
        return std::pair(m_processes.at(left).startTime, left) <
               std::pair(m_processes.at(right).startTime, right);
    });
    std::vector<pid_t> applications;
    for (const pid_t identifier : processIdentifiers) {
        Process& process = m_processes.at(identifier);
        classify(identifier, process);
        if (process.application)
            applications.push_back(identifier);
    }
    return applications;
}

ProcessCensus::Process ProcessCensus::examine(pid_t processIdentifier) const
{
    Process process;
    // Other users' processes stay in the census unread, so that they cost nothing the next time.
    if (ProcFs::owner(processIdentifier) != m_user)
        return process;
    const auto status = ProcFs::status(processIdentifier);
    if (!status)
        return process;
    process.isMine = true;
    process.parent = status->parentProcessIdentifier;
    process.startTime = status->startTime;
    process.applicationPath =
        ApplicationIdentity::applicationPath(processIdentifier, ProcFs::executable(processIdentifier));
    return process;
}

void ProcessCensus::noteRunning(Process& process, pid_t processIdentifier, quint64 now)
{
    const auto status = ProcFs::status(processIdentifier);
    if (status && !status->ended && status->startTime == process.startTime)
        process.lastRunning = now;
}

bool ProcessCensus::programChanged(Process& process, pid_t processIdentifier, quint64 now) const
{
    if (!process.isMine || process.application || now > process.startTime + m_recheckWindowTicks)
        return false;
    const QString executable = ProcFs::executable(processIdentifier);
    // A program that cannot be read now (the process is ending) is no new program.
    if (executable.isEmpty())
        return false;
    const QString applicationPath = ApplicationIdentity::applicationPath(processIdentifier, executable);
    if (applicationPath == process.applicationPath)
        return false;
    process.applicationPath = applicationPath;
    return true;
}

void ProcessCensus::classify(pid_t processIdentifier, Process& process)
{
    process.mainProcess = 0;
    process.restartOf = 0;
    if (process.applicationPath.isEmpty())
        return;
    const auto parent = m_processes.find(process.parent);
    if (parent != m_processes.end() && parent->second.applicationPath == process.applicationPath &&
        isRunningApplication(parent->second.mainProcess)) {
        process.mainProcess = parent->second.mainProcess;
        return;
    }
    if (ApplicationIdentity::isSingleInstance(process.applicationPath)) {
        for (const auto& [identifier, other] : m_processes) {
            if (identifier != processIdentifier && other.application &&
                other.applicationPath == process.applicationPath) {
                process.mainProcess = identifier;
                return;
            }
        }
    }
    RunningApplication application = ApplicationIdentity::describe(process.applicationPath);
    application.processIdentifier = processIdentifier;
    application.launchDate = ProcFs::dateOfTicks(process.startTime);
    process.application = application;
    process.mainProcess = processIdentifier;
}

bool ProcessCensus::isRunningApplication(pid_t processIdentifier) const
{
    const auto found = m_processes.find(processIdentifier);
    return found != m_processes.end() && found->second.application;
}
