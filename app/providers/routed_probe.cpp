#include "app/providers/routed_probe.h"

#include "app/common/foundation/common_print.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_method.h"

namespace routed_probe_detail {

// Whether the tracker follows the core now: subscribed, the window shown and
// the core connected.
bool trackerFollows(cells::Ref &ref)
{
    return ref.mounted() && ref.read(routeTrackerProvider).live && ref.read(appVisibleProvider)
           && ref.read(coreStatusProvider) == CoreStatus::connected;
}

QCoro::Task<> fetchRoute(cells::Ref ref)
{
    if (!trackerFollows(ref))
        co_return;
    CoreController *core = ref.read(coreHandlerProvider);
    std::optional<RouteSnapshot> snapshot;
    try {
        snapshot = co_await core->watchRoute(true);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        commonPrint().log(QString::fromLatin1("watchRoute failed: ") + compactError(error), coreFailureLogLevel(error));
        co_return;
    }
    // A release or a lost link while the call ran wins over its answer.
    if (!snapshot || !trackerFollows(ref))
        co_return;
    ref.notifier(routeTrackerProvider).applySnapshot(*snapshot);
}

void logProbeFailure(const std::exception_ptr &error)
{
    commonPrint().log(QStringLiteral("probe failed: ") + compactError(error), coreFailureLogLevel(error));
}

void resubscribeRoute(cells::Ref ref)
{
    cells::spawn(fetchRoute(std::move(ref)), QStringLiteral("routed probe resubscribe"));
}

} // namespace routed_probe_detail
