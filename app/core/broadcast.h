#pragma once

// A stream with any number of listeners, for the events and frames of the
// core channel. Items, errors and the end reach every listener in the order
// they were added, synchronously; what is added while listeners run is
// queued behind and delivered in turn, so no listener sees a later item
// before an earlier one. A listener that subscribes sees what is added from
// then on. A listener that fails is reported to the application's guard and
// the others still run.

#include "platform/cells/errors.h"

#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

template <class T>
class Broadcast
{
public:
    using OnItem = std::function<void(const T &)>;
    using OnError = std::function<void(const std::exception_ptr &)>;
    using OnDone = std::function<void()>;

private:
    struct Listener
    {
        OnItem onItem;
        OnError onError;
        OnDone onDone;
    };
    struct End
    {
    };
    using Entry = std::variant<T, std::exception_ptr, End>;

    struct State
    {
        std::map<quint64, std::shared_ptr<const Listener>> listeners;
        quint64 nextId = 0;
        std::deque<Entry> queue;
        bool delivering = false;
        bool closed = false;
    };

public:
    // Ends one listener's subscription when cancelled or destroyed. Safe to
    // cancel from inside the listener and after the stream has gone.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept
            : _state(std::move(other._state))
            , _id(other._id)
        {
        }
        Subscription &operator=(Subscription &&other) noexcept
        {
            if (this != &other) {
                cancel();
                _state = std::move(other._state);
                _id = other._id;
            }
            return *this;
        }
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { cancel(); }

        void cancel()
        {
            if (auto state = std::exchange(_state, {}).lock())
                state->listeners.erase(_id);
        }
        [[nodiscard]] bool isActive() const
        {
            auto state = _state.lock();
            return state && state->listeners.contains(_id);
        }

    private:
        friend class Broadcast;
        Subscription(std::weak_ptr<State> state, quint64 id)
            : _state(std::move(state))
            , _id(id)
        {
        }

        std::weak_ptr<State> _state;
        quint64 _id = 0;
    };

    Broadcast() = default;
    Broadcast(const Broadcast &) = delete;
    Broadcast &operator=(const Broadcast &) = delete;

    // A listener of a closed stream is told the end at once.
    [[nodiscard]] Subscription listen(OnItem onItem, OnError onError = {}, OnDone onDone = {})
    {
        if (_state->closed) {
            if (onDone)
                runGuarded([&] { onDone(); });
            return {};
        }
        const quint64 id = _state->nextId++;
        _state->listeners.emplace(
            id, std::make_shared<const Listener>(Listener{std::move(onItem), std::move(onError), std::move(onDone)}));
        return Subscription(_state, id);
    }

    // Ignored once the stream is closed.
    void add(T item) { push(Entry(std::in_place_index<0>, std::move(item))); }
    void addError(std::exception_ptr error) { push(Entry(std::in_place_index<1>, std::move(error))); }
    // Tells every listener the end, then drops them.
    void close()
    {
        push(Entry(std::in_place_index<2>));
        _state->closed = true;
    }

    [[nodiscard]] bool isClosed() const { return _state->closed; }
    [[nodiscard]] std::size_t listenerCount() const { return _state->listeners.size(); }

private:
    template <class F>
    static void runGuarded(F &&call)
    {
        try {
            call();
        } catch (...) {
            cells::reportError(QStringLiteral("a listener of a core channel stream"), std::current_exception());
        }
    }

    void push(Entry entry)
    {
        if (_state->closed)
            return;
        _state->queue.push_back(std::move(entry));
        if (_state->delivering)
            return;
        // The state stays alive while it delivers, also when a listener
        // destroys the stream.
        const std::shared_ptr<State> state = _state;
        state->delivering = true;
        while (!state->queue.empty()) {
            Entry next = std::move(state->queue.front());
            state->queue.pop_front();
            deliver(*state, next);
        }
        state->delivering = false;
    }

    static void deliver(State &state, const Entry &entry)
    {
        // Listeners that subscribe meanwhile start with the next entry;
        // listeners that cancel meanwhile get nothing more. A lone listener,
        // the common case, needs no list.
        if (state.listeners.size() == 1) {
            deliverTo(state, state.listeners.begin()->first, entry);
            return;
        }
        std::vector<quint64> ids;
        ids.reserve(state.listeners.size());
        for (const auto &[id, listener] : state.listeners)
            ids.push_back(id);
        for (const quint64 id : ids)
            deliverTo(state, id, entry);
    }

    static void deliverTo(State &state, quint64 id, const Entry &entry)
    {
        auto found = state.listeners.find(id);
        if (found == state.listeners.end())
            return;
        // Held here: the listener may cancel itself while it runs.
        const std::shared_ptr<const Listener> held = found->second;
        const Listener &listener = *held;
        if (const T *item = std::get_if<0>(&entry)) {
            if (listener.onItem)
                runGuarded([&] { listener.onItem(*item); });
        } else if (const auto *error = std::get_if<1>(&entry)) {
            if (listener.onError)
                runGuarded([&] { listener.onError(*error); });
        } else {
            state.listeners.erase(id);
            if (listener.onDone)
                runGuarded([&] { listener.onDone(); });
        }
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};
