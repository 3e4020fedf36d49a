#pragma once

#include "worker/PassContext.h"
#include "worker/PassReport.h"

// A step of the pass: Flash shared objects and settings of the sites not kept, system-wide and in the
// profiles.
namespace FlashStep {

[[nodiscard]] StepReport run(const PassContext& context);

} // namespace FlashStep
