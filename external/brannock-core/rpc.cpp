/*
 * Turns request frames into method calls and sends one JSON answer for each request that carries
 * an id. RpcServer parses a frame, wraps a sink that writes to the channel in a Reply, and passes
 * it with the arguments to the Dispatcher, which finds the handler by name. Copies of a Reply
 * share one State, so a handler may keep a copy and answer later, while an exception raised during
 * the call becomes an error answer. EventSink stays outside this path and writes to its channel
 * unasked.
 */
#include "external/brannock-core/rpc.h"

#include "external/brannock-core/frame_channel.h"
#include "external/brannock-core/memory_stats.h"
#include "external/brannock-core/test_switches.h"

#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace brannock {

namespace {

// Answers from this size on give their memory back once sent.
constexpr qsizetype largeAnswer = 1024 * 1024;

} // namespace

MethodError::MethodError(QString code, const QString &message)
    : MethodError(std::move(code), message, Json())
{
}

MethodError::MethodError(QString code, const QString &message, const Json &details)
    : std::runtime_error(message.toStdString())
    , _code(std::move(code))
    , _details(std::make_unique<Json>(details))
{
}

// Exceptions must be copyable and a unique_ptr is not, so the details are cloned. The accessor
// dereferences the pointer without a test, which is why each constructor fills it, with a null
// Json where there are no details.
MethodError::MethodError(const MethodError &other)
    : std::runtime_error(other)
    , _code(other._code)
    , _details(std::make_unique<Json>(*other._details))
{
}

MethodError::~MethodError() = default;

MethodError invalidArguments(const QString &message)
{
    return MethodError(QStringLiteral("invalid_arguments"), message);
}

struct Reply::State
{
    Json id;
    Sink sink;
    bool answered = false;

    void send(Json result, Json error)
    {
        if (answered)
            return;
        // Set before the sink runs, so that a second answer made from inside the sink is dropped
        // as well.
        answered = true;
        Json answer = Json::object();
        answer["id"] = id;
        answer["result"] = std::move(result);
        answer["error"] = std::move(error);
        sink(std::move(answer));
    }

    // Runs when the last copy of the Reply goes. If a handler returns without answering and keeps
    // no copy, that is the moment handleFrame drops its own.
    ~State()
    {
        if (!answered) {
            Json error = {{"code", "internal_error"}, {"message", "the core dropped the request"}};
            send(nullptr, std::move(error));
        }
    }
};

Reply::Reply(Json id, Sink sink)
    : _state(std::make_shared<State>())
{
    _state->id = std::move(id);
    _state->sink = std::move(sink);
}

void Reply::ok(const Json &result) const
{
    _state->send(result, nullptr);
}

void Reply::ok(Json &&result) const
{
    _state->send(std::move(result), nullptr);
}

void Reply::fail(const QString &code, const QString &message) const
{
    fail(MethodError(code, message));
}

// The "details" key is left out when there are none, so a reader of the answer has to treat it as
// optional.
void Reply::fail(const MethodError &error) const
{
    Json object = Json::object();
    object["code"] = error.code().toStdString();
    object["message"] = error.what();
    if (!error.details().is_null())
        object["details"] = error.details();
    _state->send(nullptr, std::move(object));
}

bool Reply::answered() const
{
    return _state->answered;
}

void Dispatcher::add(const std::string &method, Handler handler)
{
    _handlers[method] = std::move(handler);
}

bool Dispatcher::has(const std::string &method) const
{
    return _handlers.count(method) != 0;
}

void Dispatcher::dispatch(const std::string &method, const Json &arguments, const Reply &reply) const
{
    const auto found = _handlers.find(method);
    if (found == _handlers.end()) {
        reply.fail(QStringLiteral("unknown_method"),
                   QStringLiteral("Unknown method: ") + QString::fromStdString(method));
        return;
    }
    // The derived types are caught first, since std::exception is a base of both and would turn
    // them into internal errors. If the handler had already answered before it threw, the fail
    // below has no effect.
    try {
        found->second(arguments, reply);
    } catch (const MethodError &e) {
        reply.fail(e);
    } catch (const Json::exception &e) {
        reply.fail(invalidArguments(QString::fromUtf8(e.what())));
    } catch (const std::exception &e) {
        reply.fail(QStringLiteral("internal_error"), QString::fromUtf8(e.what()));
    }
}

EventSink::EventSink(FrameChannel &channel)
    : _channel(channel)
{
}

void EventSink::push(const char *type, const Json &data) const
{
    Json call = Json::object();
    call["method"] = "message";
    call["arguments"] = {{"type", type}, {"data", data}};
    // Invalid UTF-8 is replaced here; the default error handler of dump would throw on it.
    _channel.send(QByteArray::fromStdString(call.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

// Keeps references only, so the channel, the dispatcher and the switches must outlive the server.
RpcServer::RpcServer(FrameChannel &channel, const Dispatcher &dispatcher, const TestSwitches &switches,
                     QObject *parent)
    : QObject(parent)
    , _channel(channel)
    , _dispatcher(dispatcher)
    , _switches(switches)
{
    connect(&_channel, &FrameChannel::frameReceived, this, &RpcServer::handleFrame);
}

void RpcServer::handleFrame(const QByteArray &frame)
{
    Json message;
    try {
        // The parser rejects malformed UTF-8 instead of replacing it.
        message = Json::parse(frame.constData(), frame.constData() + frame.size());
    } catch (const Json::exception &e) {
        std::fprintf(stderr, "brannock: dropped a frame that is not JSON: %s\n", e.what());
        return;
    }
    if (!message.is_object()) {
        std::fprintf(stderr, "brannock: dropped a frame that is not an object\n");
        return;
    }
    const auto method = message.find("method");
    if (method == message.end())
        return; // an answer: the stand-in makes no calls that expect one
    // A missing id reads as null: the request still runs, but its answer is thrown away. An id of
    // another type, such as the number 7, drops the request before a handler sees it.
    Json id = message.value("id", Json());
    if (!id.is_null() && !id.is_string()) {
        std::fprintf(stderr, "brannock: dropped a request whose id is not text\n");
        return;
    }
    // Built before the method is checked, so that a bad method can be answered under the request's
    // id. The sink holds a bare pointer to the server, so a reply must be answered, or its last
    // copy dropped, while the server lives.
    Reply reply(id, [this, hasId = !id.is_null()](Json answer) {
        if (!hasId)
            return;
        const bool large = sendAnswer(answer);
        answer = nullptr;
        // The tree and the text of a large answer (the connections list)
        // are freed by now; without a trim the heap keeps their pages, and a
        // once-a-second poll of 10,000 connections holds hundreds of MB.
        if (large)
            releaseMemory();
    });
    if (!method->is_string()) {
        reply.fail(QStringLiteral("invalid_request"), QStringLiteral("The method is not text"));
        return;
    }
    _dispatcher.dispatch(method->get<std::string>(), message.value("arguments", Json()), reply);
}

bool RpcServer::sendAnswer(const Json &answer)
{
    const QByteArray bytes = QByteArray::fromStdString(answer.dump(-1, ' ', false, Json::error_handler_t::replace));
    const bool large = bytes.size() >= largeAnswer;
    // Answers are counted only while the switch is on. With exitAfterRequests at 3, the third
    // answer brings the count to 3 and is flushed before the signal goes out.
    const bool last = _switches.exitAfterRequests > 0 && ++_answered >= _switches.exitAfterRequests;
    auto write = [this, bytes, last] {
        _channel.send(bytes);
        if (last) {
            _channel.flush();
            emit requestBudgetSpent();
        }
    };
    // The server is the timer's context, so a delayed write is cancelled if the server is
    // destroyed first. The lambda owns its copy of the bytes, as the answer itself is gone by
    // then.
    if (_switches.answerDelayMs > 0)
        QTimer::singleShot(_switches.answerDelayMs, this, write);
    else
        write();
    return large;
}

} // namespace brannock
