#pragma once

#include "worker/PassContext.h"
#include "worker/PassReport.h"

// A step of the pass: Silverlight isolated storage of the sites not kept.
namespace SilverlightStep {

[[nodiscard]] StepReport run(const PassContext& context);

} // namespace SilverlightStep
