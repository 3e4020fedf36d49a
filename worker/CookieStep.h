#pragma once

#include "worker/PassContext.h"
#include "worker/PassReport.h"

// A step of the pass: Cookies of the sites not kept and every tracking cookie, with the Chrome family's
// channel-ID certificates of the sites not kept.
namespace CookieStep {

[[nodiscard]] StepReport run(const PassContext& context);

} // namespace CookieStep
