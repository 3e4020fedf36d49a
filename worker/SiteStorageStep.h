#pragma once

#include "worker/PassContext.h"
#include "worker/PassReport.h"

// A step of the pass: Web databases, local storage and every other per-site store of the sites not kept.
namespace SiteStorageStep {

[[nodiscard]] StepReport run(const PassContext& context);

} // namespace SiteStorageStep
