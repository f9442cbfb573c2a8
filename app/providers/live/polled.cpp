/*
 * Logs a failed reading under its cell's name, which keeps the logging includes out of the
 * template's header.
 */
#include "app/providers/live/polled.h"

#include "app/core/core_method.h"
#include "app/foundation/text/common_print.h"

namespace polled_detail {

void logReadFailure(const QString &cell, const std::exception_ptr &error)
{
    commonPrint().log(cell + QStringLiteral(" read failed: ") + compactError(error), coreFailureLogLevel(error));
}

} // namespace polled_detail
