#pragma once

#include "host/window/window_controller.h"

#include "app/common/tasks/timer_source.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class MethodChannel;
class PluginRegistrar;

namespace hostwindow {

class Arguments;

// The host side of the "window" channel: answers the application's window
// calls through its controller, sends the window's events back as
// "onEvent" {"name": …}, and posts lifecycle texts ("AppLifecycleState.…")
// on the lifecycle channel.
//
// Errors are answered as channel errors without details: "bad_args" with
// "<method>: <key>" for an argument missing or of the wrong kind (every
// argument is read before the window is looked at), the operation's own
// code and message, or "unsupported" with the failure's text.
class WindowPlugin : public QObject
{
public:
    static constexpr char channelName[] = "window";
    // The lifecycle texts reach the application as this method's argument.
    static constexpr char lifecycleChannelName[] = "lifecycle";
    static constexpr char lifecycleMethod[] = "onLifecycleState";

    // Builds the plug-in on the registrar's channels and makes it the
    // instance; it answers calls until it is destroyed.
    [[nodiscard]] static std::unique_ptr<WindowPlugin> registerWith(PluginRegistrar &registrar,
                                                                    TimerSource &timers = appTimerSource());
    ~WindowPlugin() override;
    WindowPlugin(const WindowPlugin &) = delete;
    WindowPlugin &operator=(const WindowPlugin &) = delete;

    // The plug-in registered last, while it lives.
    [[nodiscard]] static WindowPlugin *instance();

    // Answers one call of the channel; throws `ChannelError`.
    [[nodiscard]] QVariant handle(const QString &method, const QVariant &argument);

    // A quit request of the desktop: "should-terminate".
    void handleShouldTerminate();
    // A request to reopen the running program: "activate".
    void handleReopen();
    // Every change of the application's activation; while the attached
    // window is off screen (hidden or minimised) each one posts
    // "AppLifecycleState.hidden", on the next turn of the event loop.
    void applicationActivityChanged(Qt::ApplicationState state);

private:
    using Handler = std::function<QVariant(const Arguments &)>;

    WindowPlugin(PluginRegistrar &registrar, TimerSource &timers);

    [[nodiscard]] QHash<QString, Handler> makeHandlers();
    void sendEvent(const QString &name);
    void postLifecycle(const QString &text);
    // After "show" or a restore made the window visible: "resumed" or
    // "inactive" once after a "hidden" post.
    void windowBecameVisible();

    PluginRegistrar &_registrar;
    MethodChannel &_channel;
    MethodChannel &_lifecycle;
    WindowController _controller;
    const QHash<QString, Handler> _handlers;
    bool _active;
    bool _reportedHidden = false;
};

} // namespace hostwindow
