#pragma once

// The polled cells of the core's live data, each the one owner of its
// polling (see Polled<T>). Their reads are calls of the actions; screens and
// cards watch them in their content adapters with `watchPolled`, or, where
// the reading follows a page's activity, read the value in the adapter and
// state their wish with a PollDemand (app/shell/poll_demand.h).
//
// - trafficPollProvider: the speed and the totals once a second while the
//   proxy runs; each reading adds its speed to `trafficsProvider` and sets
//   `totalTrafficProvider`. Besides the screens that show it, the
//   status-bar title watches it in the background while it shows the speed
//   (`trayShowsSpeedProvider`).
// - memoryPollProvider (memory_action.h, beside the action it reads
//   through): this process's memory and, while the core is connected, the
//   core's, every 2 s; it reads without the core too.
// - connectionsPollProvider and connectionCountPollProvider
//   (connections_action.h): the live connections, ranked off the UI
//   thread, every second, and their count every 2 s.

#include "app/actions/common_action.h"
#include "app/providers/live/polled.h"

#include <chrono>

class TrafficPolled final : public Polled<TrafficReading>
{
public:
    static constexpr std::chrono::milliseconds kInterval{1000};

    TrafficPolled();

protected:
    void taken(const TrafficReading &reading) override;

private:
    QCoro::Task<std::optional<TrafficReading>> read();
};

// Kept alive for the container's life.
extern const cells::NotifierProvider<TrafficPolled> trafficPollProvider;
// While the proxy runs (a run time is counted): the condition of the
// traffic's polling.
extern const cells::Provider<bool> proxyRunningProvider;
// The status-bar title shows the speed: it is on and not in safe mode.
extern const cells::Provider<bool> trayShowsSpeedProvider;
