/*
 * Channel calls arrive at `handle`, which finds the method's name in a table of lambdas built once
 * in the constructor; the lambda reads its arguments and drives the window controller. Failures
 * raised on the way are turned into channel errors there. In the other direction, the controller's
 * two callbacks become "onEvent" calls and lifecycle posts. The posts rest on two flags: the
 * latest activation state, and whether "hidden" was posted since the window last became visible.
 * `registerWith` completes the set-up after construction: it connects the application's signal,
 * records the instance and installs the channel handler.
 */
#include "host/window/window_plugin.h"

#include "host/channel_answers.h"
#include "host/plugin_registrar.h"
#include "host/window/window_arguments.h"

#include "packages/channel/method_channel.h"

#include <QGuiApplication>
#include <QVariantMap>
#include <QWidget>

#include <cmath>

namespace hostwindow {

namespace {

// Gives the static pointer by reference, so that `registerWith` and the destructor can assign it
// as well as read it.
WindowPlugin *&registered()
{
    static WindowPlugin *plugin = nullptr;
    return plugin;
}

// A length or coordinate that a window can take: a number that is finite
// and within Qt's window size limit.
std::optional<double> windowLength(const Arguments &arguments, const QString &key, bool required)
{
    const std::optional<double> value =
        required ? std::optional<double>(arguments.requiredDouble(key)) : arguments.optionalDouble(key);
    // An optional value that is absent skips the test and is returned empty. The limit is on the
    // magnitude, so a coordinate of -200 passes, while NaN, infinity or 20000000 (the limit is
    // 16777215) raises the error with this key.
    if (value && !(std::isfinite(*value) && std::abs(*value) <= QWIDGETSIZE_MAX))
        throw ArgumentError(key);
    return value;
}

WindowEffect effectArgument(const Arguments &arguments)
{
    const std::optional<WindowEffect> effect =
        windowEffectFromName(arguments.requiredString(QStringLiteral("effect")));
    // An unknown name gives the same key as the error for a bad argument, so `setEffect` with
    // "glow" is answered as "bad_args" with "setEffect: effect".
    if (!effect)
        throw ArgumentError(QStringLiteral("effect"));
    return *effect;
}

// A `QRectF` is not a value the channel carries, so the frame is spread over a map of four
// doubles.
QVariantMap boundsMap(const QRectF &frame)
{
    return {{QStringLiteral("x"), frame.x()},
            {QStringLiteral("y"), frame.y()},
            {QStringLiteral("width"), frame.width()},
            {QStringLiteral("height"), frame.height()}};
}

} // namespace

std::unique_ptr<WindowPlugin> WindowPlugin::registerWith(PluginRegistrar &registrar, TimerSource &timers)
{
    // The private constructor is out of reach of `std::make_unique`. The raw pointer stays valid
    // when the owner is handed to the caller, as moving a `unique_ptr` does not move the object.
    std::unique_ptr<WindowPlugin> plugin(new WindowPlugin(registrar, timers));
    WindowPlugin *raw = plugin.get();
    // With the plug-in as the context object, Qt drops this connection when the plug-in is
    // destroyed.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, raw,
                     [raw](Qt::ApplicationState state) { raw->applicationActivityChanged(state); });
    registered() = raw;
    // Installed last, so that a call can only arrive once the plug-in is fully built and is the
    // instance.
    raw->_channel.setHandler(answerAtOnce(
        [raw](const QString &method, const QVariant &argument) { return raw->handle(method, argument); }));
    return plugin;
}

// The initialisers run in the order the members are declared, so the controller exists before the
// handlers that refer to it. The activation state is read here because the signal reports only
// later changes.
WindowPlugin::WindowPlugin(PluginRegistrar &registrar, TimerSource &timers)
    : _registrar(registrar)
    , _channel(registrar.methodChannel(QLatin1String(channelName)))
    , _lifecycle(registrar.methodChannel(QLatin1String(lifecycleChannelName)))
    , _controller(timers)
    , _handlers(makeHandlers())
    , _active(QGuiApplication::applicationState() == Qt::ApplicationActive)
{
    _controller.onEvent = [this](const QString &name) { sendEvent(name); };
    _controller.onBecameVisible = [this] { windowBecameVisible(); };
}

WindowPlugin::~WindowPlugin()
{
    // The handler holds a raw pointer to this object, so it has to leave the channel before the
    // members go.
    _channel.setHandler({});
    // A plug-in registered later has already taken the instance, and destroying an earlier one
    // must leave that in place.
    if (registered() == this)
        registered() = nullptr;
}

WindowPlugin *WindowPlugin::instance()
{
    return registered();
}

QHash<QString, WindowPlugin::Handler> WindowPlugin::makeHandlers()
{
    // The lambdas capture this reference by reference. It names the member and not a local object,
    // so the handlers stay usable after this function returns, for as long as the plug-in lives.
    WindowController &c = _controller;
    const auto value = [](const Arguments &a) { return a.requiredBool(QStringLiteral("value")); };
    // Each entry returns a `QVariant`: an operation without a result gives an invalid one, which
    // the channel carries as null. A missing or wrong argument throws before the controller is
    // called.
    QHash<QString, Handler> handlers{
        {"show", [&c](const Arguments &a) { c.show(a.requiredBool(QStringLiteral("inactive"))); return QVariant(); }},
        {"hide", [&c](const Arguments &) { c.hide(); return QVariant(); }},
        {"isVisible", [&c](const Arguments &) { return QVariant(c.isVisible()); }},
        {"focus", [&c](const Arguments &) { c.focus(); return QVariant(); }},
        {"close", [&c](const Arguments &) { c.close(); return QVariant(); }},
        {"setPreventClose", [&c, value](const Arguments &a) { c.setPreventClose(value(a)); return QVariant(); }},
        {"isMaximized", [&c](const Arguments &) { return QVariant(c.isMaximized()); }},
        {"maximize", [&c](const Arguments &) { c.maximize(); return QVariant(); }},
        {"unmaximize", [&c](const Arguments &) { c.unmaximize(); return QVariant(); }},
        {"isMinimized", [&c](const Arguments &) { return QVariant(c.isMinimized()); }},
        {"minimize", [&c](const Arguments &) { c.minimize(); return QVariant(); }},
        {"restore", [&c](const Arguments &) { c.restore(); return QVariant(); }},
        {"isFullScreen", [&c](const Arguments &) { return QVariant(c.isFullScreen()); }},
        {"setFullScreen", [&c, value](const Arguments &a) { c.setFullScreen(value(a)); return QVariant(); }},
        {"getBounds", [&c](const Arguments &) { return QVariant(boundsMap(c.getBounds())); }},
        {"setBounds",
         [&c](const Arguments &a) {
             // All four are read before anything is changed, so a bad height cannot leave the
             // window moved but not resized. With several bad values the error names the first in
             // this order.
             const auto x = windowLength(a, QStringLiteral("x"), false);
             const auto y = windowLength(a, QStringLiteral("y"), false);
             const auto width = windowLength(a, QStringLiteral("width"), false);
             const auto height = windowLength(a, QStringLiteral("height"), false);
             c.setBounds(x, y, width, height);
             return QVariant();
         }},
        {"isPositionSupported", [&c](const Arguments &) { return QVariant(c.isPositionSupported()); }},
        {"setMinimumSize",
         [&c](const Arguments &a) {
             // A required length is either present or has thrown, so the optional can be
             // dereferenced without a test.
             const double width = *windowLength(a, QStringLiteral("width"), true);
             const double height = *windowLength(a, QStringLiteral("height"), true);
             c.setMinimumSize(width, height);
             return QVariant();
         }},
        {"isAlwaysOnTop", [&c](const Arguments &) { return QVariant(c.isAlwaysOnTop()); }},
        {"setAlwaysOnTop", [&c, value](const Arguments &a) { c.setAlwaysOnTop(value(a)); return QVariant(); }},
        {"setTitleBarStyle",
         [&c](const Arguments &a) {
             const QString style = a.requiredString(QStringLiteral("style"));
             const bool buttons = a.requiredBool(QStringLiteral("windowButtonVisibility"));
             c.setTitleBarStyle(style, buttons);
             return QVariant();
         }},
        {"setSkipTaskbar", [&c, value](const Arguments &a) { c.setSkipTaskbar(value(a)); return QVariant(); }},
        {"setRoundedCorners", [&c, value](const Arguments &a) { c.setRoundedCorners(value(a)); return QVariant(); }},
        {"isEffectSupported", [&c](const Arguments &a) { return QVariant(c.isEffectSupported(effectArgument(a))); }},
        {"setEffect",
         [&c](const Arguments &a) {
             const WindowEffect effect = effectArgument(a);
             // The controller refuses mica; it does so here, before the
             // tint and the brightness are read.
             if (effect == WindowEffect::mica)
                 c.setEffect(effect, std::nullopt, std::nullopt);
             const std::optional<qint64> tint = a.optionalInt(QStringLiteral("tint"));
             const auto appearance = appearanceFromBrightness(a.optionalString(QStringLiteral("brightness")));
             // The condition tests whether a tint was given, not its value: 0 becomes a fully
             // transparent colour, while a missing tint stays empty.
             c.setEffect(effect, tint ? std::optional<QColor>(tintColor(*tint)) : std::nullopt, appearance);
             return QVariant();
         }},
        {"startDragging", [&c](const Arguments &) { c.startDragging(); return QVariant(); }},
        {"ensureInitialized",
         [this](const Arguments &) {
             // The view is usually a child widget, so its top-level window is what gets attached.
             // It is looked up at each call, as the view may not be there yet when the plug-in is
             // registered.
             QWidget *view = _registrar.view();
             QWidget *window = view ? view->window() : nullptr;
             if (!window)
                 throw PluginError(QStringLiteral("not_initialized"), QStringLiteral("the host view has no window"));
             _controller.ensureInitialized(*window);
             return QVariant();
         }},
    };
    return handlers;
}

QVariant WindowPlugin::handle(const QString &method, const QVariant &argument)
{
    // The lookup is by exact name, letter case included. It stands outside the `try` block,
    // because `ChannelError` is itself a `std::exception` and would be turned into "unsupported"
    // there.
    const auto found = _handlers.constFind(method);
    if (found == _handlers.cend())
        throw notImplemented(method + QStringLiteral(" is not a window method"));
    try {
        return (*found)(Arguments::of(argument));
    } catch (const ArgumentError &error) {
        // For example, an infinite width given to `setBounds` is answered as "bad_args" with
        // "setBounds: width".
        throw ChannelError(QStringLiteral("bad_args"), method + QStringLiteral(": ") + error.key());
    } catch (const PluginError &error) {
        throw ChannelError(error.code(), error.message());
    } catch (const std::exception &error) {
        throw ChannelError(QStringLiteral("unsupported"), QString::fromUtf8(error.what()));
    }
}

void WindowPlugin::sendEvent(const QString &name)
{
    sendWithoutAnswer(_channel, QStringLiteral("onEvent"), QVariantMap{{QStringLiteral("name"), name}});
}

void WindowPlugin::postLifecycle(const QString &text)
{
    sendWithoutAnswer(_lifecycle, QLatin1String(lifecycleMethod), text);
}

void WindowPlugin::handleShouldTerminate()
{
    sendEvent(QStringLiteral("should-terminate"));
}

void WindowPlugin::handleReopen()
{
    sendEvent(QStringLiteral("activate"));
}

void WindowPlugin::applicationActivityChanged(Qt::ApplicationState state)
{
    // Stored at once, not in the queued call, so that a window shown in between is reported with
    // the current activation.
    _active = state == Qt::ApplicationActive;
    // After the change has reached everyone else, as the window may be
    // shown in answer to it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Looked at when the queued call runs, so a window shown since the change posts
            // nothing. The queued call is dropped if the plug-in is destroyed first.
            const QWidget *window = _controller.window();
            if (!window || isOnScreen(*window))
                return;
            // Lets the next `windowBecameVisible` post its answer. Without this flag the
            // application would stay in the hidden state after the window returns.
            _reportedHidden = true;
            postLifecycle(QStringLiteral("AppLifecycleState.hidden"));
        },
        Qt::QueuedConnection);
}

void WindowPlugin::windowBecameVisible()
{
    // A first show with no "hidden" before it posts nothing. After a "hidden" post, a restore
    // gives "resumed" if the application is active by then and "inactive" if not.
    if (!_reportedHidden)
        return;
    // Cleared before the post, so that a further call made while it is being sent does not post
    // again.
    _reportedHidden = false;
    postLifecycle(_active ? QStringLiteral("AppLifecycleState.resumed") : QStringLiteral("AppLifecycleState.inactive"));
}

} // namespace hostwindow
