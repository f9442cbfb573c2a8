/*
 * Decides when the Wi-Fi name is read and puts the result into currentSSIDProvider. Connectivity
 * notices and the two watched cells all lead to _updateSsid, which takes a new generation number
 * and either publishes none at once or spawns a read. _publishSsid refuses a result whose number
 * is outdated or whose state is disposed, so a slow read cannot overwrite a later answer.
 */
#include "app/manager/connectivity_manager.h"

#include "app/foundation/text/common_print.h"
#include "app/manager/manager_layer.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/location_permissions.h"
#include "app/providers/settings_cells.h"
#include "packages/wifi_ssid/wifi_ssid_manager.h"

#include "platform/cells/cells.h"


std::shared_ptr<ConnectivityManagerState> ConnectivityManagerState::create(cells::ProviderContainer &container,
                                                                           ConnectivitySource &source,
                                                                           ConnectivityHandler onConnectivityChanged,
                                                                           SsidReader readSsid)
{
    return std::shared_ptr<ConnectivityManagerState>(
        new ConnectivityManagerState(container, source, std::move(onConnectivityChanged), std::move(readSsid)));
}

ConnectivityManagerState::ConnectivityManagerState(cells::ProviderContainer &container, ConnectivitySource &source,
                                                   ConnectivityHandler onConnectivityChanged, SsidReader readSsid)
    : _container(container)
    , _source(source)
    , _onConnectivityChanged(std::move(onConnectivityChanged))
    , _readSsid(std::move(readSsid))
{
}

ConnectivityManagerState::~ConnectivityManagerState()
{
    dispose();
}

void ConnectivityManagerState::setUp()
{
    if (_mounted || _context)
        return;
    _mounted = true;
    _context = std::make_unique<QObject>();
    QObject::connect(&_source, &ConnectivitySource::changed, _context.get(),
                     [this](const QList<ConnectivityKind> &kinds) {
                         cells::guarded(QStringLiteral("connectivity change"),
                                        [this, &kinds] { _handleResults(kinds); })();
                     });
    cells::ProviderContainer &c = _container;
    // Watching only whether the list is empty avoids needless reads: going from one name to two
    // changes nothing, going from one to zero does.
    _subscriptions.push_back(c.listen(excludeSSIDsProvider.select([](const QList<QString> &names) {
        return !names.isEmpty();
    }), [this](bool) { _updateSsid(); }));
    _subscriptions.push_back(c.listen(locationPermissionsProvider.select([](WifiSsidPermission permission) {
        return permission == WifiSsidPermission::granted;
    }), [this](bool) { _updateSsid(); }));
    // The signal covers later changes, so the current kinds are fed in by hand. The root's handler
    // is therefore already called during setUp.
    _handleResults(_source.current());
}

void ConnectivityManagerState::dispose()
{
    if (!_mounted)
        return;
    // Reads under way are not cancelled; the cleared flag makes _publishSsid refuse their results.
    _mounted = false;
    _subscriptions.clear();
    _context.reset();
}

void ConnectivityManagerState::_handleResults(const QList<ConnectivityKind> &results)
{
    _lastHadWifi = results.contains(ConnectivityKind::wifi);
    // Comes before the root's handler, so when no read is needed the name is already cleared as
    // that handler runs. When one is needed, the handler may run before the name arrives.
    _updateSsid();
    if (_onConnectivityChanged)
        _onConnectivityChanged(results);
}

void ConnectivityManagerState::_updateSsid()
{
    // Counted before the branch, so that publishing none also outdates a pending read. If read 4
    // is pending when Wi-Fi drops, call 5 publishes none, and read 4 is then refused because 4 is
    // not 5.
    const int generation = ++_generation;
    if (!_lastHadWifi || _container.read(safeModeProvider) || _container.read(excludeSSIDsProvider).isEmpty()) {
        _publishSsid(generation, std::nullopt);
        return;
    }
    if (!_readSsid)
        _readSsid = [] { return wifiSsidManager().getSsid(); };
    cells::spawn(_readAndPublish(weak_from_this(), generation, _readSsid), QStringLiteral("Wi-Fi name"));
}

// Static, with its parameters by value: the coroutine keeps its own copy of the reader and only a
// weak pointer, so the state may be destroyed while the read is awaited.
QCoro::Task<> ConnectivityManagerState::_readAndPublish(std::weak_ptr<ConnectivityManagerState> weak, int generation,
                                                        SsidReader read)
{
    std::optional<QString> ssid;
    bool failed = false;
    try {
        ssid = co_await read();
    } catch (const std::exception &e) {
        // The name stays empty after a failure and is still published below, so an older name does
        // not linger.
        failed = true;
        commonPrint().log(QStringLiteral("Unable to read the Wi-Fi SSID: ") + compactError(e), LogLevel::warning);
    }
    const std::shared_ptr<ConnectivityManagerState> self = weak.lock();
    if (!self)
        co_return;
    // Publishing stands first in the condition because it must happen after a failure too; the
    // flag only holds back the second log line.
    if (self->_publishSsid(generation, ssid) && !failed)
        commonPrint().log(QStringLiteral("Wi-fi SSID: ") + ssid.value_or(QStringLiteral("none")), LogLevel::info);
}

bool ConnectivityManagerState::_publishSsid(int generation, const std::optional<QString> &ssid)
{
    if (!_mounted || generation != _generation)
        return false;
    _container.notifier(currentSSIDProvider).setValue(ssid);
    return true;
}

ConnectivityManager::ConnectivityManager(cells::ProviderContainer &container, ConnectivitySource &source,
                                         ConnectivityHandler onConnectivityChanged, QWidget *child,
                                         SsidReader readSsid, QWidget *parent)
    : QWidget(parent)
    , _state(ConnectivityManagerState::create(container, source, std::move(onConnectivityChanged),
                                              std::move(readSsid)))
{
    showChildOnly(this, child);
    _state->setUp();
}

ConnectivityManager::~ConnectivityManager()
{
    // Explicit, because a holder of state() could keep the state, and with it the subscriptions,
    // alive beyond the widget.
    _state->dispose();
}
