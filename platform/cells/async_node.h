#pragma once

// The element of every asynchronous cell: its AsyncValue state, the
// coroutines waiting for it to settle, and the driver of coroutine builds.

#include "platform/cells/handle.h"
#include "platform/cells/ref.h"

#include <QCoroTask>

#include <coroutine>

namespace cells {

namespace detail {

template <class T>
class AsyncNode : public TypedNode<AsyncValue<T>>
{
public:
    using TypedNode<AsyncValue<T>>::TypedNode;

    void startLoading() { this->set(AsyncValue<T>::loading(previous())); }

    void settle(AsyncValue<T> next)
    {
        if (next.isLoading()) {
            this->set(std::move(next));
            return;
        }
        const T *before = this->_value ? this->_value->valueOrNull() : nullptr;
        const bool outcomeChanged = next.hasError() || _lastFailed || !before || !next.hasValue()
                                    || !sameValue(*before, *next.valueOrNull());
        _lastFailed = next.hasError();
        this->set(std::move(next));
        ++settleCount;
        if (outcomeChanged)
            ++settledVersion;
        wake();
    }
    void settleData(T value) { settle(AsyncValue<T>::data(std::move(value))); }
    void settleError(std::exception_ptr error) { settle(AsyncValue<T>::failure(std::move(error), previous())); }
    void fail(std::exception_ptr error) override { settleError(std::move(error)); }

    // Waiting coroutines learn that the cell is gone.
    void release() override
    {
        for (auto handle : std::exchange(_waiters, {}))
            handle.resume();
    }

    void addWaiter(std::coroutine_handle<> handle) { _waiters.push_back(handle); }

    // Counts settled outcomes that differ from the one before.
    std::uint64_t settledVersion = 0;
    // Counts every settling.
    std::uint64_t settleCount = 0;

private:
    [[nodiscard]] std::optional<T> previous() const
    {
        if (this->_value && this->_value->hasValue())
            return *this->_value->valueOrNull();
        return std::nullopt;
    }

    // Resumed after the current delivery of changes, never inside a build.
    void wake()
    {
        if (_waiters.empty())
            return;
        this->defer([waiters = std::exchange(_waiters, {})] {
            for (auto handle : waiters)
                handle.resume();
        });
    }

    std::vector<std::coroutine_handle<>> _waiters;
    bool _lastFailed = false;
};

template <class T>
AsyncNode<T> &asyncNode(NodeBase &node)
{
    return static_cast<AsyncNode<T> &>(node);
}

// A watch of the settled data: loading phases do not count, nor does the
// settling that the watching build was waiting for when it watched.
template <class T>
class SettledFilter final : public DepFilter
{
public:
    explicit SettledFilter(const AsyncNode<T> &node)
        : _seen(node.settledVersion)
    {
        if (node.stored() && node.stored()->isLoading())
            _awaited = node.settleCount + 1;
    }
    [[nodiscard]] bool changed(NodeBase &dependency) override
    {
        const auto &node = asyncNode<T>(dependency);
        if (node.settledVersion == _seen)
            return false;
        _seen = node.settledVersion;
        const bool awaited = _awaited == node.settleCount;
        _awaited = 0;
        return !awaited;
    }

private:
    std::uint64_t _seen;
    std::uint64_t _awaited = 0;
};

template <class T>
struct SettleAwaiter
{
    AsyncNode<T> &node;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { node.addWaiter(handle); }
    void await_resume() const noexcept {}
};

template <class T>
QCoro::Task<T> awaitSettledImpl(AsyncNode<T> *node, std::shared_ptr<Life> life, QString name)
{
    struct Unpin
    {
        AsyncNode<T> *node;
        std::shared_ptr<Life> life;
        ~Unpin()
        {
            if (life->alive)
                node->unpin();
        }
    } unpin{node, life};

    for (;;) {
        if (!life->alive)
            throw StateError(name + QStringLiteral(" was disposed while it was awaited"));
        node->refresh();
        const AsyncValue<T> &state = node->get();
        if (!state.isLoading())
            co_return T(state.requireValue());
        co_await SettleAwaiter<T>{*node};
    }
}

// The cell is pinned (not disposed) while it is awaited.
template <class T>
QCoro::Task<T> awaitSettled(NodeBase &node)
{
    node.pin();
    return awaitSettledImpl<T>(&asyncNode<T>(node), node.ledger->life, node.name());
}

// Runs one build of an asynchronous cell and settles the cell with its
// outcome, unless the cell has moved on.
template <class T>
QCoro::Task<> driveBuild(std::shared_ptr<RefCore> core, std::function<QCoro::Task<T>(Ref &)> build)
{
    std::optional<T> value;
    std::exception_ptr error;
    {
        Ref ref(core);
        try {
            value.emplace(co_await build(ref));
        } catch (...) {
            error = std::current_exception();
        }
    }
    if (!core->current())
        co_return;
    auto &node = asyncNode<T>(*core->node);
    try {
        if (error)
            node.settleError(error);
        else
            node.settleData(std::move(*value));
        node.flush();
    } catch (...) {
        reportError(node.name(), std::current_exception());
    }
}

template <class T>
void startBuild(std::shared_ptr<RefCore> core, std::function<QCoro::Task<T>(Ref &)> build)
{
    // The task runs on by itself; its frame goes when it ends.
    [[maybe_unused]] auto task = driveBuild<T>(std::move(core), std::move(build));
}

// Shared by the asynchronous handles: awaiting and watching the settled data.
template <class Self, class T>
class AsyncHandle : public Handle<Self, AsyncValue<T>>
{
public:
    using Data = T;

    [[nodiscard]] static QCoro::Task<T> awaitSettled(NodeBase &node) { return detail::awaitSettled<T>(node); }
    [[nodiscard]] static std::unique_ptr<DepFilter> settledFilter(NodeBase &node)
    {
        return std::make_unique<SettledFilter<T>>(asyncNode<T>(node));
    }

protected:
    using Handle<Self, AsyncValue<T>>::Handle;
};

} // namespace detail

} // namespace cells
