#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

// The native window events that the host reports on the "window" channel,
// in declared order.
enum class WindowEvent {
    close,
    focus,
    blur,
    show,
    hide,
    maximize,
    unmaximize,
    minimize,
    restore,
    geometryChanged,
    enterFullScreen,
    leaveFullScreen,
    shouldTerminate,
    activate,
};

inline constexpr std::array<std::pair<WindowEvent, std::string_view>, 14> windowEventWireNames{{
    {WindowEvent::close, "close"},
    {WindowEvent::focus, "focus"},
    {WindowEvent::blur, "blur"},
    {WindowEvent::show, "show"},
    {WindowEvent::hide, "hide"},
    {WindowEvent::maximize, "maximize"},
    {WindowEvent::unmaximize, "unmaximize"},
    {WindowEvent::minimize, "minimize"},
    {WindowEvent::restore, "restore"},
    {WindowEvent::geometryChanged, "geometry-changed"},
    {WindowEvent::enterFullScreen, "enter-full-screen"},
    {WindowEvent::leaveFullScreen, "leave-full-screen"},
    {WindowEvent::shouldTerminate, "should-terminate"},
    {WindowEvent::activate, "activate"},
}};

[[nodiscard]] QString wireName(WindowEvent event);
// The event whose wire name equals `name` exactly (letter case counts).
[[nodiscard]] std::optional<WindowEvent> windowEventFromWireName(const QString &name);

// The title bar of the host's window; sent by name.
enum class TitleBarStyle { normal, hidden };

[[nodiscard]] QString titleBarStyleName(TitleBarStyle style);

// Observer of the window's events. Every callback does nothing unless
// overridden.
class WindowListener
{
public:
    virtual ~WindowListener() = default;

    virtual void onWindowClose() {}
    virtual void onWindowFocus() {}
    virtual void onWindowBlur() {}
    virtual void onWindowShow() {}
    virtual void onWindowHide() {}
    virtual void onWindowMaximize() {}
    virtual void onWindowUnmaximize() {}
    virtual void onWindowMinimize() {}
    virtual void onWindowRestore() {}
    virtual void onWindowGeometryChanged() {}
    virtual void onWindowEnterFullScreen() {}
    virtual void onWindowLeaveFullScreen() {}
    virtual void onWindowShouldTerminate() {}
    virtual void onWindowActivate() {}
};

// Calls the listener's callback for the event.
void deliverWindowEvent(WindowListener &listener, WindowEvent event);
