#pragma once

#include <QtGlobal>

namespace ProcessTimes {

// The user and system CPU time a running process has used so far, in clock ticks; -1 when it cannot
// be read.
qint64 cpuTicks(qint64 pid);

// Whether the process has ended: gone, or a zombie not yet reaped (whoever reaps an orphan may be slow).
bool hasEnded(qint64 pid);

} // namespace ProcessTimes
