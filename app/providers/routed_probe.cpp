/*
 * Logs a failed probe's exception in compact form, at the level the core's failure rule gives it.
 */
#include "app/providers/routed_probe.h"

#include "app/foundation/text/common_print.h"
#include "app/core/core_method.h"

namespace routed_probe_detail {

void logProbeFailure(const std::exception_ptr &error)
{
    commonPrint().log(QStringLiteral("probe failed: ") + compactError(error), coreFailureLogLevel(error));
}

} // namespace routed_probe_detail
