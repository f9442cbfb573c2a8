/*
 * Holds the client for the current WebDAV account and tracks whether its server answers. State
 * lives in a shared block that a suspended check keeps alive, so the controller can be destroyed
 * while a ping is still out. An update replaces the client first, then decides whether a new ping
 * is needed, and a counter makes an overtaken ping's answer count for nothing.
 */
#include "app/views/backup_and_restore/dav_connection_controller.h"

#include "app/common/net/dav_client.h"

#include <QList>

#include <utility>

namespace {

// The part of the settings a check depends on: all but the file name.
std::optional<DAVProps> connectionKey(const std::optional<DAVProps> &props)
{
    if (!props)
        return std::nullopt;
    DAVProps key = *props;
    key.fileName = QString();
    return key;
}

} // namespace

struct DAVConnectionController::State
{
    ClientFactory factory;
    std::optional<bool> value;
    std::optional<DAVProps> latest;
    bool seen = false;
    int checks = 0;
    bool disposed = false;
    std::shared_ptr<const DAVClient> client;
    QList<std::function<void()>> listeners;

    void setValue(std::optional<bool> next)
    {
        // Equal values notify no one: the first check starts from none, so listeners hear just its
        // answer, while a recheck of a reachable server reports none and then true.
        if (disposed || value == next)
            return;
        value = next;
        // A listener may add another one: call a copy.
        const QList<std::function<void()>> current = listeners;
        for (const auto &listener : current)
            listener();
    }
};

DAVConnectionController::DAVConnectionController(ClientFactory factory)
    : _state(std::make_shared<State>())
{
    _state->factory = factory ? std::move(factory) : ClientFactory([](const DAVProps &props) {
        return std::make_shared<const DAVClient>(props);
    });
}

// A waiting check may still hold the state, so it has to be marked as disposed and not merely
// released.
DAVConnectionController::~DAVConnectionController()
{
    dispose();
}

QCoro::Task<> DAVConnectionController::update(std::optional<DAVProps> props)
{
    const std::shared_ptr<State> state = _state;
    state->client = props ? state->factory(*props) : nullptr;
    // Compare before `latest` is overwritten. A change of file name alone gives equal keys, so a
    // check already running carries on and its answer still counts.
    const bool unchanged = state->seen && connectionKey(props) == connectionKey(state->latest);
    state->latest = props;
    state->seen = true;
    if (unchanged)
        co_return;
    const int check = ++state->checks;
    state->setValue(std::nullopt);
    bool answered = false;
    // The local pointer keeps this client alive across the await, even if another update replaces
    // the one in the state.
    if (const std::shared_ptr<const DAVClient> client = state->client) {
        QCoro::Task<bool> ping = client->ping();
        answered = co_await std::move(ping);
    }
    // If check 1 is still waiting when check 2 starts, the counter is 2 and the answer to check 1
    // is dropped.
    if (!state->disposed && state->checks == check)
        state->setValue(answered);
}

void DAVConnectionController::dispose()
{
    _state->disposed = true;
    ++_state->checks;
    _state->listeners.clear();
}

std::optional<bool> DAVConnectionController::value() const
{
    return _state->value;
}

std::shared_ptr<const DAVClient> DAVConnectionController::client() const
{
    return _state->client;
}

void DAVConnectionController::addListener(std::function<void()> listener)
{
    if (!_state->disposed)
        _state->listeners.append(std::move(listener));
}
