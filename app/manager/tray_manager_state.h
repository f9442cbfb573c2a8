#pragma once

// Keeps the status-bar item in step with the application: the menu is
// rebuilt (`SystemAction::updateTray`) when the tray state, the loaded
// language or the shown delays change, the title alone when the traffic it
// shows changes, and a click on the item opens its menu. Rebuilds never
// overlap: while one runs, any number of changes collapse into one more
// rebuild after it. A plain object, so that it runs without widgets;
// `TrayManager` holds it for the window.

#include "app/models/traffic.h"
#include "packages/tray/tray.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <vector>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

class TrayManagerState final : public std::enable_shared_from_this<TrayManagerState>
{
public:
    // `container` and `tray` must outlive the state.
    [[nodiscard]] static std::shared_ptr<TrayManagerState> create(cells::ProviderContainer &container, Tray &tray);
    ~TrayManagerState();
    TrayManagerState(const TrayManagerState &) = delete;
    TrayManagerState &operator=(const TrayManagerState &) = delete;

    // Follows the item's events and the cells; once.
    void setUp();
    // Ends the event subscription and every listener; a rebuild still
    // running finishes, but nothing owed after it runs. Safe to call twice.
    void dispose();
    [[nodiscard]] bool mounted() const { return _mounted; }

private:
    TrayManagerState(cells::ProviderContainer &container, Tray &tray);

    void _requestUpdate();
    // Rebuilds until no change came in during the last rebuild.
    [[nodiscard]] QCoro::Task<> _drainUpdates();
    // Lets `operation` run to its end and logs its failure.
    static void _reportFailure(QCoro::Task<> operation);
    void _handleTrayEvent(const TrayEvent &event);
    void _updateTitle(bool showTrayTitle, const Traffic &traffic);

    cells::ProviderContainer &_container;
    Tray &_tray;
    bool _mounted = false;
    // A rebuild loop is active.
    bool _running = false;
    // A change arrived while the loop was active.
    bool _pending = false;
    // The context of the event connection; dropping it disconnects.
    std::unique_ptr<QObject> _events;
    std::vector<cells::Subscription> _subscriptions;
};
