#pragma once

// The stand-in core as a real child process behind the real controller, for
// the action tests, with every core call seen on its way: the method, its
// arguments and how many of each are waiting at once; a call can be held
// back or failed on request. A small HTTP/SOCKS5
// upstream (microsocks) and free ports for what the tests serve.

#include "app/common/files/app_path.h"
#include "app/core/core_controller.h"
#include "app/core/core_method.h"
#include "app/core/core_service.h"
#include "tests/core/core_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/reserved_port.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace actioncoretest {

// A call of the core: its method and its arguments as compact JSON.
struct SentCall
{
    QString method;
    QString arguments;

    friend bool operator==(const SentCall &, const SentCall &) = default;
};

inline void PrintTo(const SentCall &call, std::ostream *out)
{
    *out << call.method.toStdString() << ' ' << call.arguments.toStdString();
}

// Passes every call on to the real service and records it. A held method
// is sent and its answer kept back until the test opens the gate; a failing
// one is not sent and fails with a transport failure (after the hold, when
// both are set).
class RelayingCore : public CoreHandlerInterface, public CoreLifecycleControl
{
public:
    explicit RelayingCore(std::shared_ptr<CoreService> service)
        : _service(std::move(service))
    {
    }

    QCoro::Task<JsonValue> invokeMethod(CoreMethod method, JsonValue arguments,
                                        std::optional<std::chrono::milliseconds> timeout,
                                        CoreAnswerType answer) override
    {
        const QString name = enumName(method);
        sent.append(SentCall{name, QString::fromStdString(arguments.get().dump())});
        const bool failing = failOnce.erase(method) > 0;
        const int now = ++_waiting[name];
        _mostWaiting[name] = std::max(_mostWaiting.value(name), now);
        std::exception_ptr failure;
        JsonValue value;
        try {
            if (!failing)
                value = co_await _service->invokeMethod(method, std::move(arguments), timeout, answer);
            if (const auto held = holds.find(method); held != holds.end())
                co_await *held->second;
            if (failing)
                throw CoreMethodException(QStringLiteral("transport_error"), QStringLiteral("Core transport failed"));
        } catch (...) {
            failure = std::current_exception();
        }
        --_waiting[name];
        if (failure)
            std::rethrow_exception(failure);
        co_return value;
    }

    QCoro::Task<CoreLifecycleResult> start() override
    {
        lifecycle.append(QStringLiteral("start"));
        return _service->start();
    }
    QCoro::Task<CoreLifecycleResult> restart() override
    {
        lifecycle.append(QStringLiteral("restart"));
        return _service->restart();
    }
    QCoro::Task<CoreLifecycleResult> close() override { return _service->close(); }

    // The calls of one method, in order.
    [[nodiscard]] QList<SentCall> calls(const QString &method) const
    {
        QList<SentCall> out;
        for (const SentCall &call : sent) {
            if (call.method == method)
                out.append(call);
        }
        return out;
    }
    // The names of the calls of the listed methods, in order.
    [[nodiscard]] QStringList callsOf(const QStringList &methods) const
    {
        QStringList out;
        for (const SentCall &call : sent) {
            if (methods.contains(call.method))
                out.append(call.method);
        }
        return out;
    }
    [[nodiscard]] qsizetype count(const QString &method) const { return calls(method).size(); }
    [[nodiscard]] int waiting(const QString &method) const { return _waiting.value(method); }
    [[nodiscard]] int mostWaiting(const QString &method) const { return _mostWaiting.value(method); }
    [[nodiscard]] const std::shared_ptr<CoreService> &service() const { return _service; }

    QList<SentCall> sent;
    QStringList lifecycle;
    std::map<CoreMethod, providertest::Gate *> holds;
    std::set<CoreMethod> failOnce;

private:
    std::shared_ptr<CoreService> _service;
    QHash<QString, int> _waiting;
    QHash<QString, int> _mostWaiting;
};

// A port on 127.0.0.1 kept free for a server the test starts later.
inline quint16 freePort()
{
    const quint16 port = testenv::reservedPort();
    EXPECT_NE(port, 0);
    return port;
}

// The stand-in core started through the real controller; `configure` writes
// a configuration to its home folder and loads it.
class CoreUnderTest
{
public:
    explicit CoreUnderTest(const QString &name)
    {
        home = awaitTask(appPath().homeDirPath());
        relay = std::make_shared<RelayingCore>(coretest::standInCore(name));
        controller = std::make_unique<CoreController>(relay, relay);
    }
    ~CoreUnderTest() { awaitTask(controller->close()); }
    CoreUnderTest(const CoreUnderTest &) = delete;
    CoreUnderTest &operator=(const CoreUnderTest &) = delete;

    // Starts and initialises the core; false when either failed.
    bool startAndInit()
    {
        return awaitTask(controller->start()).outcome == CoreLifecycleOutcome::applied
               && awaitTask(controller->init(14));
    }

    // "" when the core took the configuration.
    QString configure(const QByteArray &yaml, OrderedMap<QString, QString> selectedMap = {})
    {
        QFile file(QDir(home).filePath(QStringLiteral("config.yaml")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(yaml);
        file.close();
        SetupParams params;
        params.selectedMap = std::move(selectedMap);
        return awaitTask(controller->setupConfig(params));
    }

    // The running core's process id, 0 without one.
    [[nodiscard]] qint64 pid() const
    {
        const DesktopCoreState state = relay->service()->state();
        return state.session ? state.session->pid() : 0;
    }

    QString home;
    std::shared_ptr<RelayingCore> relay;
    std::unique_ptr<CoreController> controller;
};

// microsocks on a free port of 127.0.0.1, ended with the test.
class SocksUpstream
{
public:
    SocksUpstream()
        : port(freePort())
    {
        const QStringList arguments = {QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                       QString::number(port)};
        _process.start(QStringLiteral("microsocks"), arguments);
        EXPECT_TRUE(_process.waitForStarted()) << "microsocks is not installed";
        EXPECT_TRUE(spinUntil([this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(200);
        }));
    }
    ~SocksUpstream()
    {
        _process.kill();
        _process.waitForFinished();
    }
    SocksUpstream(const SocksUpstream &) = delete;
    SocksUpstream &operator=(const SocksUpstream &) = delete;

    const quint16 port;

private:
    QProcess _process;
};

} // namespace actioncoretest
