#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <memory>

// Lets coroutines run one after another in the order they asked:
//
//   const auto turn = _queue.take();
//   co_await turn->ready();
//   ... // the previous holder has finished
//
// The next holder starts when the turn is destroyed, also when its holder
// failed.
class SerialQueue
{
public:
    class Turn
    {
    public:
        explicit Turn(QFuture<void> previous)
            : _previous(std::move(previous))
        {
            _done.start();
        }
        ~Turn() { _done.finish(); }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

        [[nodiscard]] QFuture<void> ready() const { return _previous; }

    private:
        friend class SerialQueue;
        QFuture<void> _previous;
        QPromise<void> _done;
    };

    [[nodiscard]] std::unique_ptr<Turn> take()
    {
        auto turn = std::make_unique<Turn>(_tail);
        _tail = turn->_done.future();
        return turn;
    }

    // Finishes when the last turn taken so far has ended.
    [[nodiscard]] QFuture<void> tail() const { return _tail; }

private:
    QFuture<void> _tail;
};
