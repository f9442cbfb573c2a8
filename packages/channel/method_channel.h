#pragma once

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

// A failed channel call: the error answer of the other side, or a local
// failure of the call (code, message, details).
class ChannelError : public std::runtime_error
{
public:
    ChannelError(QString code, QString message, QVariant details = {});

    [[nodiscard]] const QString &code() const { return _code; }
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const QVariant &details() const { return _details; }

private:
    QString _code;
    QString _message;
    QVariant _details;
};

// An answer of another type than the caller expects.
class ChannelTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace channelcodes {
inline constexpr char notImplemented[] = "not_implemented";
inline constexpr char badValue[] = "bad_value";
inline constexpr char handlerFailed[] = "handler_failed";
} // namespace channelcodes

// Whether a value is one the channel carries: null, bool, integer, double,
// text, bytes, list of such values, or map with text keys of such values.
[[nodiscard]] bool isChannelValue(const QVariant &value);

// One end of an in-process method channel. Two ends with the same name are
// linked: a call on one runs the other's handler and answers its result or
// error exactly once. A handler's exceptions become error answers, so no
// exception crosses from one side to the other; an end without a handler
// answers "not implemented".
class MethodChannel
{
public:
    // Answers the result for a method and its argument, or throws
    // `ChannelError` (any other exception is answered as "handler_failed").
    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariant argument)>;

    MethodChannel(const MethodChannel &) = delete;
    MethodChannel &operator=(const MethodChannel &) = delete;

    // A new linked pair of ends, the application's first.
    struct Pair
    {
        std::shared_ptr<MethodChannel> app;
        std::shared_ptr<MethodChannel> host;
    };
    [[nodiscard]] static Pair makePair(const QString &name);

    // The process-wide ends of the named channel, made on first use.
    [[nodiscard]] static MethodChannel &appEnd(const QString &name);
    [[nodiscard]] static MethodChannel &hostEnd(const QString &name);

    [[nodiscard]] const QString &name() const { return _name; }

    // Replaces the handler of the calls that the other end makes; an empty
    // handler removes it.
    void setHandler(Handler handler);

    // Calls a method on the other end. Fails with `ChannelError`: the other
    // side's error, "not_implemented" for a method it does not handle, or
    // "bad_value" for a value the channel cannot carry.
    [[nodiscard]] QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument = {});

private:
    struct Link;
    MethodChannel(QString name, std::shared_ptr<Link> link, int side);

    [[nodiscard]] QCoro::Task<QVariant> answer(QString method, QVariant argument);

    QString _name;
    std::shared_ptr<Link> _link;
    int _side;
    std::shared_ptr<Handler> _handler;
};

// The error answer for a host method a side does not handle.
[[nodiscard]] ChannelError notImplemented(const QString &message);
