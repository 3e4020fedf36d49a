#pragma once

#include "worker/PassContext.h"
#include "worker/PassReport.h"

// A step of the pass: The browser's caches and the shared ones; it counts nothing.
namespace CacheStep {

[[nodiscard]] StepReport run(const PassContext& context);

} // namespace CacheStep
