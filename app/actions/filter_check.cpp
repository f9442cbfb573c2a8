/*
 * Sends a batch of filter patterns to the core and turns a missing core, an exception or a
 * malformed answer into an empty optional.
 */
#include "app/actions/filter_check.h"

#include "app/foundation/text/common_print.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"

#include <algorithm>
#include <exception>

QCoro::Task<std::optional<QStringList>> checkFilters(cells::ProviderContainer &container, QStringList patterns)
{
    // Also true for an empty list, which yields an empty result; three empty patterns yield three
    // empty strings.
    if (std::all_of(patterns.cbegin(), patterns.cend(), [](const QString &p) { return p.isEmpty(); }))
        co_return QStringList(patterns.size(), QString());
    CoreController *core = container.read(coreHandlerProvider);
    if (!core)
        co_return std::nullopt;
    // Taken now because `patterns` is moved into the call below.
    const qsizetype count = patterns.size();
    std::exception_ptr failure;
    QStringList answer;
    try {
        answer = co_await core->validateFilters(std::move(patterns));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        commonPrint().log(QStringLiteral("checkFilters error: ") + compactError(failure), LogLevel::warning);
        co_return std::nullopt;
    }
    if (answer.size() != count)
        co_return std::nullopt;
    co_return answer;
}
