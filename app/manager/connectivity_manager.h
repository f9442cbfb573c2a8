#pragma once

// The manager layer that follows the network's connectivity notices: each
// one reads the Wi-Fi name again when the excluded-network feature needs it
// and is then handed to the application root. The name is read only while
// the last notice included Wi-Fi, safe mode is off and the excluded-network
// list is not empty; otherwise none is published without asking. A change
// of the location permission or of whether the list is empty reads again.
// Only the newest read publishes. It shows its one child unchanged.

#include "app/manager/connectivity_source.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

// Reads the current Wi-Fi name; none off Wi-Fi or without permission.
using SsidReader = std::function<QCoro::Task<std::optional<QString>>()>;
// The root's handler of a notice.
using ConnectivityHandler = std::function<void(const QList<ConnectivityKind> &kinds)>;

class ConnectivityManagerState final : public std::enable_shared_from_this<ConnectivityManagerState>
{
public:
    // `container` and `source` must outlive the state. Without a reader,
    // `wifiSsidManager().getSsid()`, bound when first used.
    [[nodiscard]] static std::shared_ptr<ConnectivityManagerState> create(cells::ProviderContainer &container,
                                                                          ConnectivitySource &source,
                                                                          ConnectivityHandler onConnectivityChanged,
                                                                          SsidReader readSsid = {});
    ~ConnectivityManagerState();
    ConnectivityManagerState(const ConnectivityManagerState &) = delete;
    ConnectivityManagerState &operator=(const ConnectivityManagerState &) = delete;

    // Follows the source (its current kinds count as the first notice) and
    // the cells; once.
    void setUp();
    // Ends the subscription and the listeners; reads under way publish
    // nothing. Safe to call twice.
    void dispose();

private:
    void _handleResults(const QList<ConnectivityKind> &results);
    void _updateSsid();
    // Sets `currentSSIDProvider` when `generation` is the newest read and
    // the manager is mounted; whether it did.
    bool _publishSsid(int generation, const std::optional<QString> &ssid);

    ConnectivityManagerState(cells::ProviderContainer &container, ConnectivitySource &source,
                             ConnectivityHandler onConnectivityChanged, SsidReader readSsid);

    [[nodiscard]] static QCoro::Task<> _readAndPublish(std::weak_ptr<ConnectivityManagerState> weak, int generation,
                                                       SsidReader read);

    cells::ProviderContainer &_container;
    ConnectivitySource &_source;
    ConnectivityHandler _onConnectivityChanged;
    SsidReader _readSsid;
    bool _mounted = false;
    int _generation = 0;
    bool _lastHadWifi = false;
    std::unique_ptr<QObject> _context;
    std::vector<cells::Subscription> _subscriptions;
};

class ConnectivityManager : public QWidget
{
public:
    ConnectivityManager(cells::ProviderContainer &container, ConnectivitySource &source,
                        ConnectivityHandler onConnectivityChanged, QWidget *child, SsidReader readSsid = {},
                        QWidget *parent = nullptr);
    ~ConnectivityManager() override;

    [[nodiscard]] const std::shared_ptr<ConnectivityManagerState> &state() const { return _state; }

private:
    std::shared_ptr<ConnectivityManagerState> _state;
};
