#pragma once

#include "app/common/net/http_client.h"
#include "tests/support/await_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <optional>

#include <gtest/gtest.h>
#include <zlib.h>

// What a task ended with: its value, or the failure it raised.
template <class T>
struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;

    // The failure as an HTTP client failure; fails the test when it is not one.
    [[nodiscard]] HttpException httpFailure() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const HttpException &e) {
            return e;
        } catch (...) {
        }
        ADD_FAILURE() << "expected an HTTP client failure";
        return HttpException(HttpFailureKind::unknown, QUrl(), QString());
    }
};

// Runs the event loop until the task is done. A guard stops a hung test
// instead of blocking the run; it asserts nothing about durations.
template <class T>
Outcome<T> runTask(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    bool done = false;
    QEventLoop loop;
    auto wrapper = [&]() -> QCoro::Task<> {
        try {
            outcome.value = co_await std::move(task);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = wrapper();
    if (!done) {
        QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(done) << "the task never finished";
    return outcome;
}

// The same for a task without a value: `value` is true once it succeeded.
inline Outcome<bool> runTask(QCoro::Task<> task)
{
    return runTask([](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    }(std::move(task)));
}

// Keeps what `task` ended with in `out`; runs on the caller's event loop.
template <class T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<Outcome<T>> &out)
{
    Outcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    out = std::move(outcome);
}

// Compresses with zlib's own framing (windowBits 15) or gzip's (31).
inline QByteArray deflated(const QByteArray &data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

inline QByteArray zlibOf(const QByteArray &data)
{
    return deflated(data, 15);
}

inline QByteArray gzipOf(const QByteArray &data)
{
    return deflated(data, 31);
}
