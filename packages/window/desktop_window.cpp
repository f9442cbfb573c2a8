/*
 * Turns window operations into named calls on the method channel and checks the answers it needs,
 * while calls from the host become events for the listeners. Commands go through `send`, yes-or-no
 * questions through `requiredBool`, and centring builds on the size, which in turn comes from
 * `getBounds`. The tasks and the channel handler point back to this object, so it must outlive
 * calls in progress.
 */
#include "packages/window/desktop_window.h"

#include "packages/channel/method_channel.h"

#include "app/foundation/text/common_print.h"

#include <QVariantMap>

namespace {

ChannelError answeredNull(const QString &method)
{
    return ChannelError(QStringLiteral("bad_result"), method + QStringLiteral(" answered null"));
}

// A coordinate may arrive whole or fractional. Text and booleans are refused although QVariant
// could convert some of them.
bool isNumber(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong;
}

} // namespace

DesktopWindow::DesktopWindow(MethodChannel &channel, std::shared_ptr<ScreenGeometry> screens)
    : _channel(channel)
    , _screens(std::move(screens))
{
    // The lambda is itself a coroutine, and its captured pointer lives in the lambda object, not
    // in the coroutine frame. That holds because the body never suspends; a `co_await` added
    // before the last use of `this` would depend on the lambda still existing.
    _channel.setHandler([this](QString method, QVariant argument) -> QCoro::Task<QVariant> {
        if (method != QLatin1String("onEvent"))
            throw notImplemented(method + QStringLiteral(" is not an event"));
        // Listeners run before the host gets its empty answer, so a slow listener delays that
        // answer.
        dispatch(argument);
        co_return QVariant();
    });
}

DesktopWindow::~DesktopWindow()
{
    // Replaces the handler that captured `this`, so that a later host call cannot reach a
    // destroyed object.
    _channel.setHandler({});
}

// Name and argument are taken by value because the coroutine can outlive the caller's statement;
// references could dangle while it waits.
QCoro::Task<QVariant> DesktopWindow::call(QString method, QVariant argument)
{
    co_return co_await _channel.invokeMethod(std::move(method), std::move(argument));
}

// Drops the answer, whatever its type, but an error raised by the call still reaches the awaiting
// caller.
QCoro::Task<void> DesktopWindow::send(QString method, QVariant argument)
{
    co_await _channel.invokeMethod(std::move(method), std::move(argument));
}

QCoro::Task<bool> DesktopWindow::requiredBool(QString method)
{
    // The name is copied, not moved, because both error messages below still need it.
    const QVariant answer = co_await call(method);
    if (answer.isNull())
        throw answeredNull(method);
    if (answer.typeId() != QMetaType::Bool)
        throw ChannelTypeError((method + QStringLiteral(" answered no boolean")).toStdString());
    co_return answer.toBool();
}

QCoro::Task<void> DesktopWindow::ensureInitialized() { return send(QStringLiteral("ensureInitialized")); }
QCoro::Task<void> DesktopWindow::show() { return send(QStringLiteral("show"), QVariantMap{{"inactive", false}}); }
QCoro::Task<void> DesktopWindow::hide() { return send(QStringLiteral("hide")); }
QCoro::Task<bool> DesktopWindow::isVisible() { return requiredBool(QStringLiteral("isVisible")); }
QCoro::Task<void> DesktopWindow::focus() { return send(QStringLiteral("focus")); }
QCoro::Task<void> DesktopWindow::close() { return send(QStringLiteral("close")); }

QCoro::Task<void> DesktopWindow::setPreventClose(bool value)
{
    return send(QStringLiteral("setPreventClose"), QVariantMap{{"value", value}});
}

QCoro::Task<bool> DesktopWindow::isMaximized() { return requiredBool(QStringLiteral("isMaximized")); }
QCoro::Task<void> DesktopWindow::maximize() { return send(QStringLiteral("maximize")); }
QCoro::Task<void> DesktopWindow::unmaximize() { return send(QStringLiteral("unmaximize")); }
QCoro::Task<bool> DesktopWindow::isMinimized() { return requiredBool(QStringLiteral("isMinimized")); }
QCoro::Task<bool> DesktopWindow::isFullScreen() { return requiredBool(QStringLiteral("isFullScreen")); }

QCoro::Task<void> DesktopWindow::setFullScreen(bool value)
{
    return send(QStringLiteral("setFullScreen"), QVariantMap{{"value", value}});
}

QCoro::Task<bool> DesktopWindow::isAlwaysOnTop() { return requiredBool(QStringLiteral("isAlwaysOnTop")); }

QCoro::Task<QRectF> DesktopWindow::getBounds()
{
    const QString method = QStringLiteral("getBounds");
    const QVariant answer = co_await call(method);
    if (answer.isNull())
        throw answeredNull(method);
    if (answer.typeId() != QMetaType::QVariantMap)
        throw ChannelTypeError("getBounds answered no map");
    const QVariantMap frame = answer.toMap();
    // A missing key gives an invalid QVariant, so it fails here just like a value of the wrong
    // type, and no rectangle is built from partial data.
    for (const char *key : {"x", "y", "width", "height"})
        if (!isNumber(frame.value(QLatin1String(key))))
            throw ChannelTypeError(std::string("getBounds answered no number for ") + key);
    co_return QRectF(frame.value("x").toDouble(), frame.value("y").toDouble(), frame.value("width").toDouble(),
                     frame.value("height").toDouble());
}

// Costs a full `getBounds` call and fails in the same ways.
QCoro::Task<QSizeF> DesktopWindow::getSize()
{
    co_return (co_await getBounds()).size();
}

// Absent parts leave their keys out of the map. With neither given, the call is still sent, with
// an empty map.
QCoro::Task<void> DesktopWindow::setBounds(std::optional<QPointF> position, std::optional<QSizeF> size)
{
    QVariantMap frame;
    if (position) {
        frame.insert("x", position->x());
        frame.insert("y", position->y());
    }
    if (size) {
        frame.insert("width", size->width());
        frame.insert("height", size->height());
    }
    return send(QStringLiteral("setBounds"), frame);
}

QCoro::Task<void> DesktopWindow::setMinimumSize(QSizeF size)
{
    return send(QStringLiteral("setMinimumSize"), QVariantMap{{"width", size.width()}, {"height", size.height()}});
}

QCoro::Task<void> DesktopWindow::setTitleBarStyle(TitleBarStyle style)
{
    return send(QStringLiteral("setTitleBarStyle"),
                QVariantMap{{"style", titleBarStyleName(style)}, {"windowButtonVisibility", true}});
}

QCoro::Task<void> DesktopWindow::setSkipTaskbar(bool value)
{
    return send(QStringLiteral("setSkipTaskbar"), QVariantMap{{"value", value}});
}

QCoro::Task<void> DesktopWindow::setEffect(bool dark)
{
    // The tint key stays in the map with an empty value instead of being left out.
    return send(QStringLiteral("setEffect"),
                QVariantMap{{"effect", QStringLiteral("none")},
                            {"tint", QVariant()},
                            {"brightness", dark ? QStringLiteral("dark") : QStringLiteral("light")}});
}

QCoro::Task<void> DesktopWindow::startDragging() { return send(QStringLiteral("startDragging")); }

QCoro::Task<void> DesktopWindow::setAlignment()
{
    // Checked before asking the host for the size, so that a desktop
    // without displays sends nothing at all.
    std::optional<DisplayGeometry> chosen;
    const QPointF pointer = _screens->pointerPosition();
    // `contains` counts the edges as inside, so the first match wins on a shared border: with
    // frames 1440 wide starting at x 0 and 1440, a pointer at x 1440 picks whichever is listed
    // first.
    for (const DisplayGeometry &display : _screens->displays()) {
        if (display.frame.contains(pointer)) {
            chosen = display;
            break;
        }
    }
    // Reached when the pointer lies in none of the frames, for example in a gap between displays
    // of different heights.
    if (!chosen)
        chosen = _screens->primaryDisplay();
    if (!chosen) {
        if (!_reportedNoDisplay) {
            _reportedNoDisplay = true;
            commonPrint().log(QStringLiteral("no display to centre the window on"), LogLevel::warning);
        }
        co_return;
    }
    // `chosen` is a copy, so it stays valid across this wait even if the displays change
    // meanwhile; the position is then computed from the geometry read before it.
    const QSizeF window = co_await getSize();
    const QRectF area = chosen->visible.value_or(chosen->frame);
    // An area at (0, 25) of 1440 by 875 and a window of 400 by 600 give x = 1040 / 2 = 520 and y =
    // 25 + 275 / 2 = 162.5. A window wider than the area gets a negative offset and sticks out
    // equally on both sides.
    const QPointF position(area.x() + (area.width() - window.width()) / 2,
                           area.y() + (area.height() - window.height()) / 2);
    // Passes no size, so the host is asked to move the window only.
    co_await setBounds(position);
}

// Duplicates are kept: a listener added twice is called twice per event and needs two removals.
void DesktopWindow::addListener(WindowListener *listener)
{
    _listeners.append(listener);
}

void DesktopWindow::removeListener(WindowListener *listener)
{
    _listeners.removeOne(listener);
}

// Anything that is no map, has no text name or names no known event is ignored without an error,
// so the host's call still succeeds.
void DesktopWindow::dispatch(const QVariant &argument)
{
    if (argument.typeId() != QMetaType::QVariantMap)
        return;
    const QVariant name = argument.toMap().value(QStringLiteral("name"));
    if (name.typeId() != QMetaType::QString)
        return;
    if (const std::optional<WindowEvent> event = windowEventFromWireName(name.toString()))
        deliverEvent(*event);
}

void DesktopWindow::deliverEvent(WindowEvent event)
{
    // A listener added during the dispatch waits for the next event; one
    // removed during it is not called any more.
    const QList<WindowListener *> snapshot = _listeners;
    // Membership is checked against the live list right before each call, because an earlier
    // listener may have removed and destroyed a later one. Iterating the live list instead would
    // break when a callback changes it.
    for (WindowListener *listener : snapshot)
        if (_listeners.contains(listener))
            deliverWindowEvent(*listener, event);
}

DesktopWindow &desktopWindow()
{
    // The first call also registers the event handler; host events arriving earlier do not reach
    // this object.
    static DesktopWindow instance(MethodChannel::appEnd(QStringLiteral("window")), makeGuiScreenGeometry());
    return instance;
}
