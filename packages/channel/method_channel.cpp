/*
 * Links two ends of a named channel through one shared `Link` that holds a handler slot for each
 * side. `setHandler` fills an end's own slot, and `invokeMethod` checks the argument and then runs
 * the handler in the opposite slot through `answer`. Values are checked in both directions, and
 * failures reach the caller as `ChannelError` through the awaited task. Named ends come from a
 * table kept for the whole process.
 */
#include "packages/channel/method_channel.h"

#include <QByteArray>
#include <algorithm>
#include <QHash>
#include <QVariantList>
#include <QVariantMap>

// The base class is initialised first, so its text is built from the code and message before they
// are moved into the members.
ChannelError::ChannelError(QString code, QString message, QVariant details)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
    , _code(std::move(code))
    , _message(std::move(message))
    , _details(std::move(details))
{
}

ChannelError notImplemented(const QString &message)
{
    return ChannelError(QString::fromLatin1(channelcodes::notImplemented), message);
}

bool isChannelValue(const QVariant &value)
{
    if (value.isNull() && !value.isValid())
        return true;
    // The match is on the exact stored type: an unsigned integer, a float or a `QStringList` is
    // refused, even though Qt could convert it.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), isChannelValue);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // Iterating the map yields its values; the keys are `QString` by type and need no check.
        // One unsuitable value at any depth refuses the whole map.
        return std::all_of(map.cbegin(), map.cend(), isChannelValue);
    }
    default:
        return false;
    }
}

struct MethodChannel::Link
{
    // The handlers of both ends, shared so that a call in flight keeps the
    // handler it started with alive even when its end replaces it.
    std::shared_ptr<Handler> handlers[2];
};

// The side is this end's index into the handlers: 0 for the application, 1 for the host.
MethodChannel::MethodChannel(QString name, std::shared_ptr<Link> link, int side)
    : _name(std::move(name))
    , _link(std::move(link))
    , _side(side)
{
}

MethodChannel::Pair MethodChannel::makePair(const QString &name)
{
    auto link = std::make_shared<Link>();
    return {std::shared_ptr<MethodChannel>(new MethodChannel(name, link, 0)),
            std::shared_ptr<MethodChannel>(new MethodChannel(name, link, 1))};
}

namespace {

// Entries are never removed, and each end lives on the heap, so the references given out by
// `appEnd` and `hostEnd` stay valid when the table grows. Whichever end is asked for first creates
// both.
MethodChannel::Pair &processPair(const QString &name)
{
    static QHash<QString, MethodChannel::Pair> pairs;
    auto found = pairs.find(name);
    if (found == pairs.end())
        found = pairs.insert(name, MethodChannel::makePair(name));
    return *found;
}

} // namespace

MethodChannel &MethodChannel::appEnd(const QString &name)
{
    return *processPair(name).app;
}

MethodChannel &MethodChannel::hostEnd(const QString &name)
{
    return *processPair(name).host;
}

void MethodChannel::setHandler(Handler handler)
{
    // An empty function is stored as a null pointer, so `answer` needs only one test for a missing
    // handler.
    _link->handlers[_side] = handler ? std::make_shared<Handler>(std::move(handler)) : nullptr;
}

// The parameters are taken by value because a suspended coroutine can outlive the caller's own
// objects.
QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant argument)
{
    if (!isChannelValue(argument))
        throw ChannelError(QString::fromLatin1(channelcodes::badValue),
                           method + QStringLiteral(" was called with a value the channel cannot carry"));
    co_return co_await answer(std::move(method), std::move(argument));
}

QCoro::Task<QVariant> MethodChannel::answer(QString method, QVariant argument)
{
    // Keeps the other end's handler alive for the whole call.
    const std::shared_ptr<Handler> handler = _link->handlers[1 - _side];
    // A call from the application (side 0) looks in slot 1, the host's.
    if (!handler)
        throw notImplemented(method + QStringLiteral(" is not implemented on ") + _name);
    QVariant result;
    try {
        // The method is copied, as the messages below still need it. Awaiting inside the `try`
        // block also catches what the handler throws after it has been suspended.
        result = co_await (*handler)(method, std::move(argument));
    } catch (const ChannelError &) {
        // Comes before the `std::exception` case, which would otherwise replace the handler's own
        // code and details with "handler_failed".
        throw;
    } catch (const std::exception &error) {
        throw ChannelError(QString::fromLatin1(channelcodes::handlerFailed), QString::fromUtf8(error.what()));
    } catch (...) {
        throw ChannelError(QString::fromLatin1(channelcodes::handlerFailed), method + QStringLiteral(" failed"));
    }
    // An unsuitable result counts as a failed call, so a handler returning a `QRectF` gives the
    // caller "bad_value".
    if (!isChannelValue(result))
        throw ChannelError(QString::fromLatin1(channelcodes::badValue),
                           method + QStringLiteral(" answered a value the channel cannot carry"));
    co_return result;
}
