/*
 * Carries out window commands on one QWidget and reports its changes as named events. Commands
 * fetch the widget through a check that throws until ensureInitialized has run; that call also
 * installs the event filter from which most events come. Show and hide are reported by the
 * commands themselves, when the on-screen state really changed. Sizes given from outside include
 * the window frame and are converted to content sizes, if need be later, once the frame is known.
 * Title bar and effect settings share one style object that is applied as a whole.
 */
#include "host/window/window_controller.h"

#include "host/window/effect_backdrop.h"
#include "host/window/taskbar_state.h"
#include "host/window/window_arguments.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace hostwindow {

// Qt still calls a minimised window visible, so both tests are needed.
bool isOnScreen(const QWidget &window)
{
    return window.isVisible() && !window.isMinimized();
}

WindowController::WindowController(TimerSource &timers)
    : _timers(timers)
{
}

WindowController::~WindowController()
{
    if (_window)
        _window->removeEventFilter(this);
}

QWidget &WindowController::requireWindow() const
{
    if (!_window)
        throw PluginError(QStringLiteral("not_initialized"), QStringLiteral("ensureInitialized has not run"));
    return *_window;
}

void WindowController::send(const QString &name)
{
    if (onEvent)
        onEvent(name);
}

void WindowController::becameVisible()
{
    if (onBecameVisible)
        onBecameVisible();
}

void WindowController::ensureInitialized(QWidget &window)
{
    // A repeated call for the same window changes nothing; another window takes over the filter,
    // so events of the former one are no longer heard.
    if (_window == &window)
        return;
    if (_window)
        _window->removeEventFilter(this);
    _window = &window;
    window.installEventFilter(this);
    // Takes the present state as already reported, so only a later change sends "maximize" or
    // "unmaximize".
    _wasZoomed = window.isMaximized();
    EffectBackdrop::install(window);
}

void WindowController::bringToFront(QWidget &window, bool activate)
{
    if (activate) {
        // Putting a window in front with the focus also brings it back
        // from the minimised state.
        if (window.isMinimized())
            window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        window.raise();
        window.activateWindow();
        return;
    }
    // The attribute makes show() leave the focus where it is. Its former value is put back below,
    // so that later shows behave as before.
    const bool wasSet = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    window.show();
    window.raise();
    window.setAttribute(Qt::WA_ShowWithoutActivating, wasSet);
}

void WindowController::show(bool inactive)
{
    QWidget &window = requireWindow();
    const bool wasVisible = isOnScreen(window);
    bringToFront(window, !inactive);
    // Only a real change is reported: showing a window that is already on the screen raises it but
    // sends nothing.
    if (!wasVisible && isOnScreen(window)) {
        send(QStringLiteral("show"));
        becameVisible();
    }
}

void WindowController::hide()
{
    QWidget &window = requireWindow();
    const bool wasVisible = isOnScreen(window);
    window.hide();
    // A minimised window did not count as on the screen, so hiding it sends nothing.
    if (wasVisible && !isOnScreen(window))
        send(QStringLiteral("hide"));
}

bool WindowController::isVisible() const
{
    return isOnScreen(requireWindow());
}

void WindowController::focus()
{
    bringToFront(requireWindow(), true);
}

void WindowController::close()
{
    // This passes through eventFilter like a close by the user, so "close" is sent and
    // `_preventClose` can stop it.
    requireWindow().close();
}

void WindowController::setPreventClose(bool value)
{
    requireWindow();
    _preventClose = value;
}

bool WindowController::isMaximized() const
{
    return requireWindow().isMaximized();
}

void WindowController::maximize()
{
    QWidget &window = requireWindow();
    if (!window.isMaximized())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void WindowController::unmaximize()
{
    QWidget &window = requireWindow();
    if (window.isMaximized())
        window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
}

bool WindowController::isMinimized() const
{
    return requireWindow().isMinimized();
}

void WindowController::minimize()
{
    QWidget &window = requireWindow();
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
}

void WindowController::restore()
{
    QWidget &window = requireWindow();
    // Only the minimised bit is cleared, so a window that was maximised before comes back
    // maximised.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
}

bool WindowController::isFullScreen() const
{
    return requireWindow().isFullScreen();
}

void WindowController::setFullScreen(bool value)
{
    QWidget &window = requireWindow();
    // The exclusive or flips the bit, which is right only because the test has shown that it
    // differs from `value`.
    if (window.isFullScreen() != value)
        window.setWindowState(window.windowState() ^ Qt::WindowFullScreen);
}

QSize WindowController::frameExtra() const
{
    // What the frame adds around the content: a frame of 808 by 630 around 800 by 600 gives 8 by
    // 30. It does not check `_window`, so callers must have made sure that it is set.
    return _window->frameGeometry().size() - _window->geometry().size();
}

void WindowController::applyPendingFrameSize()
{
    if (!_pendingFrameSize || !_window->isVisible())
        return;
    const QSize extra = frameExtra();
    // With no frame reported yet the size stays pending, and the next Show, Move or Resize event
    // tries again.
    if (extra.isEmpty())
        return;
    const QSize frame = *_pendingFrameSize;
    // Cleared before the resize below, since that can raise a Resize event which leads back here.
    _pendingFrameSize.reset();
    // In these states the pending size is dropped, not kept for later, as it has already been
    // cleared.
    if (_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    _window->resize(frame - extra);
}

QRectF WindowController::getBounds() const
{
    return QRectF(requireWindow().frameGeometry());
}

void WindowController::setBounds(std::optional<double> x, std::optional<double> y, std::optional<double> width,
                                 std::optional<double> height)
{
    QWidget &window = requireWindow();
    // Width and height count only as a pair, and so do x and y below; a lone value is ignored.
    if (width && height) {
        const QSize frame(qRound(*width), qRound(*height));
        // For a frame of 808 by 630 and an extra of 8 by 30 the content becomes 800 by 600. While
        // the extra is still zero the content gets the full 808 by 630, and applyPendingFrameSize
        // corrects it later.
        window.resize(frame - frameExtra());
        // Before the window is on the screen its frame is not known yet (a
        // decorated window reports none): the size is made whole again once
        // the frame appears, so the frame that is read back is the one set.
        _pendingFrameSize.reset();
        if (!window.isVisible())
            _pendingFrameSize = frame;
    }
    if (x && y)
        window.move(qRound(*x), qRound(*y));
}

bool WindowController::isPositionSupported() const
{
    requireWindow();
    // The prefix test also covers platform names such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void WindowController::setMinimumSize(double width, double height)
{
    QWidget &window = requireWindow();
    const QSize extra = frameExtra();
    // The minimum is given for the frame as well: 200 by 20 with an extra of 8 by 30 leaves 192 by
    // 0, the height being held at 0 instead of -10.
    window.setMinimumSize(std::max(0, qRound(width) - extra.width()), std::max(0, qRound(height) - extra.height()));
}

bool WindowController::isAlwaysOnTop() const
{
    return requireWindow().windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void WindowController::setAlwaysOnTop(bool value)
{
    QWidget &window = requireWindow();
    replaceWindowFlags(window, window.windowFlags().setFlag(Qt::WindowStaysOnTopHint, value));
}

void WindowController::setTitleBarStyle(const QString &style, bool windowButtonVisibility)
{
    QWidget &window = requireWindow();
    // Every style other than "hidden" means the normal title bar.
    _style.titleBarStyle = style == QLatin1String("hidden") ? TitleBarStyle::hidden : TitleBarStyle::normal;
    _style.windowButtonVisibility = windowButtonVisibility;
    _style.apply(window);
}

void WindowController::setSkipTaskbar(bool value)
{
    setSkipTaskbarState(requireWindow(), value);
}

void WindowController::setRoundedCorners(bool)
{
    requireWindow();
}

bool WindowController::isEffectSupported(WindowEffect effect) const
{
    requireWindow();
    return effect != WindowEffect::mica;
}

void WindowController::setEffect(WindowEffect effect, std::optional<QColor> tint,
                                 std::optional<EffectAppearance> appearance)
{
    // Refused before anything is stored, so the effect set earlier stays in `_style`.
    if (effect == WindowEffect::mica)
        throw PluginError(QStringLiteral("unsupported"),
                          QStringLiteral("effect ") + windowEffectName(effect) + QStringLiteral(" is not supported"));
    QWidget &window = requireWindow();
    _style.effect = effect;
    _style.effectTint = tint;
    _style.effectAppearance = appearance;
    _style.apply(window);
}

void WindowController::startDragging()
{
    QWidget &window = requireWindow();
    // A system move follows a held mouse button; with none pressed there is nothing to follow.
    if (QGuiApplication::mouseButtons() == Qt::NoButton)
        return;
    // After the press that asked for it has been handled.
    QMetaObject::invokeMethod(
        &window,
        [&window] {
            // The window is also the context object of the queued call, so Qt drops the call if
            // the window is destroyed first and the reference cannot dangle. The handle is null
            // while there is no native window.
            if (QWindow *handle = window.windowHandle())
                handle->startSystemMove();
        },
        Qt::QueuedConnection);
}

void WindowController::scheduleGeometryChanged()
{
    // Replacing the timer cancels the one pending, so a burst of moves and
    // resizes gives one event after its last.
    _geometrySettle = _timers.start(geometrySettleDelay, [this] {
        // The finished timer is let go before sending: a listener that moves the window starts a
        // new one, which a reset after the send would discard.
        _geometrySettle.reset();
        send(QStringLiteral("geometry-changed"));
    });
}

void WindowController::trackZoom()
{
    const bool zoomed = _window->isMaximized();
    // Both Resize and WindowStateChange events lead here, so one maximising may arrive twice;
    // comparing with the state last reported sends it once.
    if (zoomed == _wasZoomed)
        return;
    _wasZoomed = zoomed;
    send(zoomed ? QStringLiteral("maximize") : QStringLiteral("unmaximize"));
}

void WindowController::stateChanged(Qt::WindowStates before, Qt::WindowStates now)
{
    // Only bits that differ count: going from minimised and maximised to maximised loses the
    // minimised bit alone, which sends "restore" but no "maximize".
    const auto gained = [&](Qt::WindowState state) { return !before.testFlag(state) && now.testFlag(state); };
    const auto lost = [&](Qt::WindowState state) { return before.testFlag(state) && !now.testFlag(state); };
    if (gained(Qt::WindowMinimized))
        send(QStringLiteral("minimize"));
    if (lost(Qt::WindowMinimized)) {
        send(QStringLiteral("restore"));
        becameVisible();
    }
    if (gained(Qt::WindowFullScreen))
        send(QStringLiteral("enter-full-screen"));
    if (lost(Qt::WindowFullScreen))
        send(QStringLiteral("leave-full-screen"));
    trackZoom();
}

bool WindowController::eventFilter(QObject *watched, QEvent *event)
{
    // ensureInitialized may have moved on to another window; events of any other object pass
    // untouched.
    if (watched != _window)
        return false;
    switch (event->type()) {
    case QEvent::Close:
        send(QStringLiteral("close"));
        // The event has been sent by now, so the application hears of the attempt even when the
        // close is refused. The flag is read afterwards, so a listener can still change it during
        // the send.
        if (_preventClose) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::Resize:
        // The frame may first become known with a Resize, Move or Show, so all three try the
        // pending size. A resize made here only restarts the settle timer.
        applyPendingFrameSize();
        scheduleGeometryChanged();
        trackZoom();
        break;
    case QEvent::Move:
    case QEvent::Show:
        applyPendingFrameSize();
        if (event->type() == QEvent::Move)
            scheduleGeometryChanged();
        break;
    case QEvent::ActivationChange:
        send(_window->isActiveWindow() ? QStringLiteral("focus") : QStringLiteral("blur"));
        break;
    case QEvent::WindowStateChange:
        stateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState(), _window->windowState());
        break;
    default:
        break;
    }
    // False passes the event on to the window, which a refused close above does not do.
    return false;
}

} // namespace hostwindow
