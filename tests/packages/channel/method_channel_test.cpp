/*
 * Exercises linked channel ends, where a call on one end runs the handler set on the other and its
 * outcome comes back through a task. Whatever goes wrong on the handler's side has to reach the
 * caller as a ChannelError, so the tests compare codes and messages. The first three tests make
 * their own pair, while the last one uses the process-wide ends found by name, whose handler stays
 * set until it is replaced.
 */
#include "packages/channel/method_channel.h"
#include "tests/support/await_task.h"

#include <QPointF>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Awaits the task and hands back the ChannelError it failed with. A task that succeeds ends in the
// runtime_error below and other exception types pass through, so both fail the test.
ChannelError channelFailureOf(QCoro::Task<QVariant> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ChannelError &error) {
        return error;
    }
    throw std::runtime_error("the call did not fail with a channel error");
}

TEST(MethodChannelTest, CallsRunTheOtherEndsHandlerInBothDirections)
{
    auto pair = MethodChannel::makePair("window");
    EXPECT_EQ(pair.app->name(), "window");
    pair.host->setHandler([](QString method, QVariant argument) -> QCoro::Task<QVariant> {
        co_return QVariantList{QStringLiteral("host"), method, argument};
    });
    pair.app->setHandler([](QString method, QVariant) -> QCoro::Task<QVariant> { co_return method + "@app"; });

    const QVariantMap argument{{"width", 380.0}, {"bytes", QByteArray("\x01\x02")}};
    EXPECT_EQ(awaitTask(pair.app->invokeMethod("setMinimumSize", argument)),
              QVariant(QVariantList{QStringLiteral("host"), QStringLiteral("setMinimumSize"), argument}));
    EXPECT_EQ(awaitTask(pair.host->invokeMethod("onEvent")), QVariant(QStringLiteral("onEvent@app")));
}

TEST(MethodChannelTest, FailuresAreAnsweredAsErrorsAndNeverEscapeTheHandler)
{
    auto pair = MethodChannel::makePair("tray");
    EXPECT_EQ(channelFailureOf(pair.app->invokeMethod("show")).code(), "not_implemented");

    // The co_return in the "odd" branch makes the whole lambda a coroutine, so the exceptions
    // thrown in the other branches are stored in its task instead of leaving the call itself.
    pair.host->setHandler([](QString method, QVariant) -> QCoro::Task<QVariant> {
        if (method == "refuse")
            throw ChannelError("not_initialized", "ensureInitialized has not run", 7);
        if (method == "crash")
            throw std::logic_error("boom");
        if (method == "odd")
            co_return QVariant::fromValue(QPointF(1, 2));
        throw notImplemented(method + " is not an event");
    });
    const ChannelError refused = channelFailureOf(pair.app->invokeMethod("refuse"));
    EXPECT_EQ(refused.code(), "not_initialized");
    EXPECT_EQ(refused.message(), "ensureInitialized has not run");
    EXPECT_EQ(refused.details(), QVariant(7));

    const ChannelError crashed = channelFailureOf(pair.app->invokeMethod("crash"));
    EXPECT_EQ(crashed.code(), "handler_failed");
    EXPECT_EQ(crashed.message(), "boom");
    // The handler succeeds here and it is the answer that cannot be carried, so results are held
    // to the same value types as arguments.
    EXPECT_EQ(channelFailureOf(pair.app->invokeMethod("odd")).code(), "bad_value");
    EXPECT_EQ(channelFailureOf(pair.app->invokeMethod("other")).message(), "other is not an event");
}

TEST(MethodChannelTest, CarriesOnlyCodecValues)
{
    struct Case
    {
        const char *what;
        QVariant value;
        bool carried;
    };
    // Containers are judged by what they hold, so a point inside a list is refused too. A
    // QStringList is refused although QVariant could convert it to a QVariantList.
    const QList<Case> cases{
        {"null", QVariant(), true},
        {"bool", true, true},
        {"integer", qint64(1) << 40, true},
        {"double", 2.5, true},
        {"text", QStringLiteral("a"), true},
        {"bytes", QByteArray("b"), true},
        {"nested", QVariantMap{{"k", QVariantList{1, QVariantMap{{"x", 1.0}}}}}, true},
        {"point", QVariant::fromValue(QPointF(1, 2)), false},
        {"point in a list", QVariantList{1, QVariant::fromValue(QPointF(1, 2))}, false},
        {"text list", QStringList{"a"}, false},
    };
    auto pair = MethodChannel::makePair("wifi_ssid");
    pair.host->setHandler([](QString, QVariant argument) -> QCoro::Task<QVariant> { co_return argument; });
    for (const Case &c : cases) {
        EXPECT_EQ(isChannelValue(c.value), c.carried) << c.what;
        if (c.carried)
            EXPECT_EQ(awaitTask(pair.app->invokeMethod("echo", c.value)), c.value) << c.what;
        else
            EXPECT_EQ(channelFailureOf(pair.app->invokeMethod("echo", c.value)).code(), "bad_value") << c.what;
    }
}

TEST(MethodChannelTest, ProcessEndsOfOneNameAreLinked)
{
    MethodChannel::hostEnd("launch_at_startup").setHandler([](QString, QVariant) -> QCoro::Task<QVariant> {
        co_return true;
    });
    EXPECT_EQ(awaitTask(MethodChannel::appEnd("launch_at_startup").invokeMethod("enable")), QVariant(true));
    // An empty handler undoes the registration: the next call answers not_implemented, and later
    // tests in this process find no handler left under the name.
    MethodChannel::hostEnd("launch_at_startup").setHandler({});
    EXPECT_EQ(channelFailureOf(MethodChannel::appEnd("launch_at_startup").invokeMethod("enable")).code(),
              "not_implemented");
}

} // namespace
