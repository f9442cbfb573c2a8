/*
 * Polls the core's traffic while proxyRunningProvider holds true and spreads each reading over the
 * cells that show it. read fetches through the common action, and taken stores the result.
 */
#include "app/actions/live_cells.h"

#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"

const cells::NotifierProvider<TrafficPolled> trafficPollProvider{"trafficPollProvider", cells::Lifetime::keepAlive};

const cells::Provider<bool> proxyRunningProvider{"proxyRunningProvider", [](cells::Ref &ref) {
    // Selecting only whether a run time exists keeps the growing time itself from notifying
    // watchers.
    return ref.watch(runTimeProvider.select([](const std::optional<qint64> &runTime) { return runTime.has_value(); }));
}};

const cells::Provider<bool> trayShowsSpeedProvider{"trayShowsSpeedProvider", [](cells::Ref &ref) {
    // Safe mode is watched only while the title is on, as && stops at false.
    return ref.watch(appSettingProvider.select(&AppSettingProps::showTrayTitle)) && !ref.watch(safeModeProvider);
}};

TrafficPolled::TrafficPolled()
    : Polled<TrafficReading>(PolledOptions<TrafficReading>{
          .interval = kInterval, .read = [this] { return read(); }, .condition = &proxyRunningProvider})
{
}

QCoro::Task<std::optional<TrafficReading>> TrafficPolled::read()
{
    const std::shared_ptr<CommonAction> action = ref().read(commonActionProvider);
    co_return co_await action->readTraffic();
}

void TrafficPolled::taken(const TrafficReading &reading)
{
    cells::ProviderContainer &container = ref().container();
    // One batch covers both cells; a part missing from the reading leaves its cell unchanged.
    container.batch([&] {
        if (reading.current)
            container.notifier(trafficsProvider).addTraffic(*reading.current);
        if (reading.total)
            container.notifier(totalTrafficProvider).setValue(*reading.total);
    });
}
