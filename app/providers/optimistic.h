#pragma once

// The rules that every cell mirroring a database table shares: the state
// takes a change at once, the database is written behind it, a failed write
// puts the previous value back, and the live query's updates are held back
// while writes are in flight, to be replaced by one re-read once the last of
// them has settled.
//
// A list cell over a table (T the list or map it holds):
//
//   class Scripts : public OptimisticMixin<QList<Script>>
//   {
//   public:
//       QCoro::Task<QList<Script>> build(cells::Ref &ref) override
//       {
//           _db = ref.read(optimisticStoreProvider).database;
//           return settled(ref, ScriptsDao(*_db).query());
//       }
//       void put(const Script &script)
//       {
//           auto next = ListExt::copyAndPut(value(), script, [&](const Script &s) { return s.id == script.id; });
//           optimistic(std::move(next),
//                      [db = _db, row = toCompanion(script)] { return ScriptsDao(*db).putAll({row}); });
//       }
//   private:
//       const Database *_db = nullptr;
//   };
//
// The contract, for the cells built on it:
// - The build returns `settled(ref, query)`: it watches the query, settles
//   on its first result, and each later result becomes the state unless a
//   write is in flight (then it is dropped and counted as held back). A
//   failure of the query becomes the cell's failure, keeping the value.
// - An operation hands the next value and the write to `optimistic` (fire
//   and forget: a failure is logged at warning and shown as an error notice)
//   or to `optimisticAsync` (the failure goes to the caller, nothing is
//   shown). When the call returns the state is the next value and the write
//   has started. Writes of one cell may run at the same time; a cell that
//   needs them in order queues them itself.
// - A failed write puts back the value the state had when it began, but
//   only while the state is still the very object that write put there
//   (identity of the shared value, never ==), so a newer value is not
//   undone. Either way the failure counts as a held-back update: once no
//   write is in flight the cell reads its query once, and that result
//   becomes the state (unless a new write has begun; then the read waits
//   for it to settle in turn). Writes that settle without a held-back
//   update cause no read.
// - The state changes only through `setValue`, the `optimistic…` calls and
//   the results of `settled`; `update` and `setState` are closed, since
//   they would change the state behind the identity the rollback compares.
//   A value handed in is shared and must not change afterwards.
// - A rebuild starts a new instance with a fresh tracker: the writes of the
//   earlier build settle against their own tracker, and a re-read they
//   cause is ignored. A re-read that finishes after disposal changes
//   nothing.
// - The write functions run on the event loop and must own what they use:
//   the cell may be gone before they finish (the database lives as long as
//   the process).

#include "app/database/sql_executor.h"
#include "platform/cells/errors.h"
#include "platform/cells/notifier.h"
#include "platform/cells/task.h"

#include <QCoroTask>

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace optimistic {

// The database work of one optimistic change.
using Write = std::function<QCoro::Task<>()>;

// Counts the writes in flight of one cell instance and whether a database
// update was held back meanwhile. Made with std::make_shared.
class Writes : public std::enable_shared_from_this<Writes>
{
public:
    // `onSettled` runs when the count returns to 0 after an update was held back.
    explicit Writes(std::function<void()> onSettled);

    // Starts `task` at once, counted until it settles; completes or fails as
    // the task does, after the count has been taken down.
    template <class T = void>
    [[nodiscard]] QCoro::Task<T> track(std::function<QCoro::Task<T>()> task)
    {
        return run<T>(shared_from_this(), std::move(task));
    }

    // True when no write is in flight; otherwise false, and an update is
    // marked as held back.
    [[nodiscard]] bool admit();

    [[nodiscard]] int inFlight() const { return _inFlight; }
    [[nodiscard]] bool heldBack() const { return _heldBack; }

private:
    template <class T>
    static QCoro::Task<T> run(std::shared_ptr<Writes> self, std::function<QCoro::Task<T>()> task);
    void settle(bool failed);

    std::function<void()> _onSettled;
    int _inFlight = 0;
    bool _heldBack = false;
};

template <class T>
QCoro::Task<T> Writes::run(std::shared_ptr<Writes> self, std::function<QCoro::Task<T>()> task)
{
    ++self->_inFlight;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await task();
        } catch (...) {
            failure = std::current_exception();
        }
        self->settle(bool(failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await task());
        } catch (...) {
            failure = std::current_exception();
        }
        self->settle(bool(failure));
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

// Assigns `next`, then runs `write`. When the write fails and `get` still
// gives `next` itself, assigns `previous` back; the failure goes on to the
// caller either way.
template <class T>
QCoro::Task<> _persistOptimistically(std::shared_ptr<const T> previous, std::shared_ptr<const T> next,
                                     std::function<std::shared_ptr<const T>()> get,
                                     std::function<void(std::shared_ptr<const T>)> set, Write write)
{
    set(next);
    std::exception_ptr failure;
    try {
        co_await write();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (get() == next)
        set(std::move(previous));
    std::rethrow_exception(failure);
}

// The warning "Optimistic database write failed: <error>" and the error
// notice that the change was rolled back.
void _reportOptimisticFailure(const std::exception_ptr &error);
// The warning "Database read-back failed: <error>"; no notice.
void _reportReread(const std::exception_ptr &error);

// Awaits `task`; a failure goes to `_reportOptimisticFailure`, never further.
QCoro::Task<> reportedWrite(QCoro::Task<> task);

// The bookkeeping shared by the cells that mirror a table, over their
// notifier class (a plain state, or AsyncNotifierMixin): which object the
// state was made from, the write tracker of the current instance, and the
// one-shot read that brings the state back in line with the database.
template <class Base>
class Cell : public Base
{
public:
    // What `value` reads (named apart from the cells' own `Value`/`Data`,
    // which tell the container the kind of the cell).
    using Held = std::decay_t<decltype(std::declval<const Base &>().value())>;
    using Ptr = std::shared_ptr<const Held>;
    using ReadOnce = std::function<QCoro::Task<Held>()>;

    // Replaces the state unless `next` equals it.
    void setValue(Held next) { assign(std::make_shared<const Held>(std::move(next))); }
    void setValue(Ptr next) { assign(std::move(next)); }
    // Changes would bypass the identity the rollback compares.
    template <class F>
    void update(F &&) = delete;

protected:
    // Shows `next` now and writes behind it (see the contract above); the
    // result fails with the write's failure, after any rollback.
    [[nodiscard]] QCoro::Task<> optimisticAsync(Ptr next, Write write);
    [[nodiscard]] QCoro::Task<> optimisticAsync(Held next, Write write)
    {
        return optimisticAsync(std::make_shared<const Held>(std::move(next)), std::move(write));
    }
    // The same; a failure is reported and goes no further.
    void optimistic(Ptr next, Write write)
    {
        [[maybe_unused]] auto task = reportedWrite(optimisticAsync(std::move(next), std::move(write)));
    }
    void optimistic(Held next, Write write)
    {
        optimistic(std::make_shared<const Held>(std::move(next)), std::move(write));
    }

    // Called by the build: a new instance, with a fresh tracker and `read`
    // as its way back to the database's state.
    void startInstance(cells::Ref &ref, ReadOnce read)
    {
        _instance.emplace(ref);
        _readOnce = std::move(read);
        _writes.reset();
        _shown.reset();
    }
    // Whether an update of the database may become the state now.
    [[nodiscard]] bool admit() { return writes().admit(); }
    // The tracker of this instance, made on first use.
    [[nodiscard]] Writes &writes();
    // Reads the query once and takes the result, when this instance is still
    // current and no write has begun meanwhile.
    void _reread();

    // Makes data from the database the state.
    virtual void take(Ptr data) { assign(std::move(data)); }
    // The state as the object it was made from; a fresh copy when it was
    // not made by this class (a start value, loading, a failure).
    [[nodiscard]] Ptr shown() const { return _shown ? _shown : std::make_shared<const Held>(this->value()); }
    void assign(Ptr next);
    // The state was replaced from outside: it no longer holds a shown object.
    void forget() { _shown.reset(); }
    void remember(Ptr shown) { _shown = std::move(shown); }

    [[nodiscard]] std::shared_ptr<Cell> self() { return std::static_pointer_cast<Cell>(this->retain()); }

private:
    static QCoro::Task<> rereadOnce(std::shared_ptr<Cell> self, ReadOnce read, cells::Ref instance);

    Ptr _shown;
    std::shared_ptr<Writes> _writes;
    ReadOnce _readOnce;
    std::optional<cells::Ref> _instance;
};

template <class Base>
void Cell<Base>::assign(Ptr next)
{
    // Taken first: listeners told of the change may start a write of their
    // own, which takes this value as its previous one.
    Ptr before = std::exchange(_shown, next);
    try {
        Base::setValue(*next);
    } catch (...) {
        _shown = std::move(before);
        throw;
    }
}

template <class Base>
QCoro::Task<> Cell<Base>::optimisticAsync(Ptr next, Write write)
{
    std::function<QCoro::Task<>()> task = [cell = self(), next = std::move(next), write = std::move(write)] {
        return _persistOptimistically<Held>(
            cell->shown(), next, [cell] { return cell->mounted() ? cell->shown() : Ptr(); },
            [cell](Ptr value) {
                if (cell->mounted())
                    cell->assign(std::move(value));
            },
            write);
    };
    return writes().track(std::move(task));
}

template <class Base>
Writes &Cell<Base>::writes()
{
    if (!_writes) {
        // Weak: the cell holds its tracker. The instance: a tracker left
        // over from an earlier build brings nothing back.
        _writes = std::make_shared<Writes>([weak = this->weak_from_this(), instance = _instance] {
            const auto cell = weak.lock();
            if (cell && (!instance || instance->mounted()))
                static_cast<Cell &>(*cell)._reread();
        });
    }
    return *_writes;
}

template <class Base>
void Cell<Base>::_reread()
{
    if (!_readOnce || !_instance)
        return;
    [[maybe_unused]] auto task = rereadOnce(self(), _readOnce, *_instance);
}

template <class Base>
QCoro::Task<> Cell<Base>::rereadOnce(std::shared_ptr<Cell> self, ReadOnce read, cells::Ref instance)
{
    std::optional<Held> data;
    try {
        data.emplace(co_await read());
    } catch (...) {
        _reportReread(std::current_exception());
        co_return;
    }
    if (!self->mounted() || !instance.mounted())
        co_return;
    try {
        if (self->admit())
            self->take(std::make_shared<const Held>(std::move(*data)));
    } catch (...) {
        cells::reportError(QStringLiteral("re-read"), std::current_exception());
    }
}

// A build's wait for the first result its query lets through.
template <class T>
class FirstResult
{
public:
    [[nodiscard]] bool pending() const { return !_done; }
    void resolve(T value)
    {
        if (_done)
            return;
        _value.emplace(std::move(value));
        finish();
    }
    void fail(std::exception_ptr error)
    {
        if (_done)
            return;
        _error = std::move(error);
        finish();
    }

    // Awaited through a pointer: GCC 12 copies an awaited lvalue.
    struct Awaiter
    {
        FirstResult *result;
        [[nodiscard]] bool await_ready() const noexcept { return result->_done; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { result->_waiter = waiter; }
        T await_resume()
        {
            if (result->_error)
                std::rethrow_exception(result->_error);
            return std::move(*result->_value);
        }
    };
    [[nodiscard]] Awaiter operator co_await() { return Awaiter{this}; }

private:
    void finish()
    {
        _done = true;
        if (auto waiter = std::exchange(_waiter, {}))
            waiter.resume();
    }

    bool _done = false;
    std::optional<T> _value;
    std::exception_ptr _error;
    std::coroutine_handle<> _waiter;
};

} // namespace optimistic

// A cell whose state is an asynchronous value of T: `value` reads the data,
// or the cell's empty value while it loads or has failed; `setValue` makes
// the state data (ending a loading or failed state).
template <class T>
class AsyncNotifierMixin : public cells::AsyncNotifier<T>
{
public:
    [[nodiscard]] T value() const
    {
        const cells::AsyncValue<T> current = this->state();
        if (current.isLoading() || current.hasError() || !current.hasValue())
            return emptyValue();
        return *current.valueOrNull();
    }

protected:
    // What `value` reads while there is no data.
    [[nodiscard]] virtual T emptyValue() const { return T(); }
};

// An asynchronous cell over a watched query, with optimistic writes. See
// the contract at the top of this file.
template <class T>
class OptimisticMixin : public optimistic::Cell<AsyncNotifierMixin<T>>
{
    using Base = optimistic::Cell<AsyncNotifierMixin<T>>;

public:
    using typename Base::Ptr;
    using typename Base::ReadOnce;
    // Starts watching: each result through `onData`, a failed run through
    // `onError`; the watch ends with `context`.
    using Watch = std::function<QueryWatch *(QObject *context, std::function<void(T)> onData,
                                             std::function<void(std::exception_ptr)> onError)>;

    void setState(cells::AsyncValue<T>) = delete;

protected:
    // The cell's build: its first admitted result, and the later ones as the
    // state. `read` runs the same query once.
    [[nodiscard]] QCoro::Task<T> settled(cells::Ref &ref, Watch watch, ReadOnce read);
    template <class E>
        requires std::same_as<T, QList<E>>
    [[nodiscard]] QCoro::Task<T> settled(cells::Ref &ref, Query<E> query)
    {
        return settled(
            ref,
            [query](QObject *context, std::function<void(T)> onData, std::function<void(std::exception_ptr)> onError) {
                return query.watch(context, std::move(onData), std::move(onError));
            },
            [query] { return query.get(); });
    }

    void take(Ptr data) override
    {
        if (_first && _first->pending()) {
            this->remember(data);
            _first->resolve(*data);
            return;
        }
        Base::take(std::move(data));
    }

private:
    std::shared_ptr<optimistic::FirstResult<T>> _first;
};

template <class T>
QCoro::Task<T> OptimisticMixin<T>::settled(cells::Ref &ref, Watch watch, ReadOnce read)
{
    this->startInstance(ref, std::move(read));
    auto first = std::make_shared<optimistic::FirstResult<T>>();
    _first = first;
    // The build is over when the cell rebuilds or goes; its wait ends too.
    ref.onDispose([first] {
        first->fail(std::make_exception_ptr(cells::StateError(QStringLiteral("the build was overtaken"))));
    });
    const auto weak = this->weak_from_this();
    watch(
        ref.context(),
        [this, weak, instance = ref](T data) {
            const auto alive = weak.lock();
            if (!alive || !instance.mounted() || !this->admit())
                return;
            this->take(std::make_shared<const T>(std::move(data)));
        },
        [this, weak, instance = ref, first](std::exception_ptr error) {
            const auto alive = weak.lock();
            if (!alive || !instance.mounted())
                return;
            this->forget();
            if (first->pending()) {
                first->fail(std::move(error));
                return;
            }
            const cells::AsyncValue<T> current = this->state();
            AsyncNotifierMixin<T>::setState(cells::AsyncValue<T>::failure(
                std::move(error), current.hasValue() ? std::optional<T>(*current.valueOrNull()) : std::nullopt));
        });
    co_return co_await *first;
}
