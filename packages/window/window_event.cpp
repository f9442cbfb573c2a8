/*
 * Translates window events and title bar styles into the names used on the wire, and turns an
 * event into a call on a listener. Both event lookups scan the same table, windowEventWireNames,
 * so the two directions cannot disagree. The switch in deliverWindowEvent stands apart from that
 * table: a new event needs a row there and a case here.
 */
#include "packages/window/window_event.h"

QString wireName(WindowEvent event)
{
    for (const auto &[value, name] : windowEventWireNames)
        if (value == event)
            return QString::fromLatin1(name.data(), qsizetype(name.size()));
    // An event without a row in the table gives a null string.
    return {};
}

std::optional<WindowEvent> windowEventFromWireName(const QString &name)
{
    for (const auto &[value, wire] : windowEventWireNames)
        if (name == QLatin1String(wire.data(), qsizetype(wire.size())))
            return value;
    // "geometry-changed" matches, while "geometryChanged" or "Close" ends here with no event.
    return std::nullopt;
}

QString titleBarStyleName(TitleBarStyle style)
{
    return style == TitleBarStyle::hidden ? QStringLiteral("hidden") : QStringLiteral("normal");
}

void deliverWindowEvent(WindowListener &listener, WindowEvent event)
{
    // There is no default case, so an event without its own case would be dropped silently.
    switch (event) {
    case WindowEvent::close: listener.onWindowClose(); break;
    case WindowEvent::focus: listener.onWindowFocus(); break;
    case WindowEvent::blur: listener.onWindowBlur(); break;
    case WindowEvent::show: listener.onWindowShow(); break;
    case WindowEvent::hide: listener.onWindowHide(); break;
    case WindowEvent::maximize: listener.onWindowMaximize(); break;
    case WindowEvent::unmaximize: listener.onWindowUnmaximize(); break;
    case WindowEvent::minimize: listener.onWindowMinimize(); break;
    case WindowEvent::restore: listener.onWindowRestore(); break;
    case WindowEvent::geometryChanged: listener.onWindowGeometryChanged(); break;
    case WindowEvent::enterFullScreen: listener.onWindowEnterFullScreen(); break;
    case WindowEvent::leaveFullScreen: listener.onWindowLeaveFullScreen(); break;
    case WindowEvent::shouldTerminate: listener.onWindowShouldTerminate(); break;
    case WindowEvent::activate: listener.onWindowActivate(); break;
    }
}
