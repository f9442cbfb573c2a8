#pragma once

// Requests from the app and the answers to them. A request is
// {"id", "method", "arguments"}; its answer is {"id", "result", "error"},
// where "error" is null or {"code", "message", "details"}. Events go the other
// way as calls of the method "message".

#include "external/brannock-core/json_types.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace brannock {

class FrameChannel;
struct TestSwitches;

// A failure that becomes the error object of an answer.
class MethodError : public std::runtime_error
{
public:
    MethodError(QString code, const QString &message);
    MethodError(QString code, const QString &message, const Json &details);
    ~MethodError() override;
    MethodError(const MethodError &other);

    [[nodiscard]] const QString &code() const { return _code; }
    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }
    [[nodiscard]] const Json &details() const { return *_details; }

private:
    QString _code;
    std::unique_ptr<Json> _details;
};

// Arguments of the wrong shape: the error code "invalid_arguments".
[[nodiscard]] MethodError invalidArguments(const QString &message);

// The answer of one request. Copies share one answer: the first `ok` or
// `fail` sends it and later calls are ignored. A request whose every copy is
// dropped without an answer gets an "internal_error" answer, so the app never
// waits for nothing.
class Reply
{
public:
    using Sink = std::function<void(Json answer)>;
    Reply(Json id, Sink sink);

    void ok(const Json &result) const;
    // A large answer (10,000 connections) is moved into the reply, not copied.
    void ok(Json &&result) const;
    void fail(const QString &code, const QString &message) const;
    void fail(const MethodError &error) const;
    [[nodiscard]] bool answered() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

using Handler = std::function<void(const Json &arguments, const Reply &reply)>;

class Dispatcher
{
public:
    void add(const std::string &method, Handler handler);
    // Runs the handler; a MethodError it raises becomes the error answer, any
    // other exception an "internal_error".
    void dispatch(const std::string &method, const Json &arguments, const Reply &reply) const;
    [[nodiscard]] bool has(const std::string &method) const;

private:
    std::map<std::string, Handler> _handlers;
};

// Pushes events to the app as calls of "message".
class EventSink
{
public:
    explicit EventSink(FrameChannel &channel);
    void push(const char *type, const Json &data) const;

private:
    FrameChannel &_channel;
};

// Reads request frames, dispatches them, writes the answers.
class RpcServer : public QObject
{
    Q_OBJECT
public:
    RpcServer(FrameChannel &channel, const Dispatcher &dispatcher, const TestSwitches &switches,
              QObject *parent = nullptr);

signals:
    // The test switch's request budget is used up: the process should exit.
    void requestBudgetSpent();

private:
    void handleFrame(const QByteArray &frame);
    // Answers whether the answer was a large one.
    bool sendAnswer(const Json &answer);

    FrameChannel &_channel;
    const Dispatcher &_dispatcher;
    const TestSwitches &_switches;
    int _answered = 0;
};

} // namespace brannock
