/*
 * Watches the application's input events and records whether the last one was touch or not. Each
 * recognised press goes through setMode(), which emits modeChanged() only on a real switch. Events
 * are observed, not consumed: the filter passes them on to their receivers.
 */
#include "platform/ui/focus/focus_highlight.h"

#include <QCoreApplication>
#include <QInputDevice>
#include <QMouseEvent>
#include <QPointingDevice>

namespace ui {

FocusHighlight::FocusHighlight()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        setParent(app);
        app->installEventFilter(this);
    }
}

FocusHighlight &FocusHighlight::instance()
{
    // Owned by the application once there is one; it ends with it.
    static FocusHighlight *recorder = new FocusHighlight;
    return *recorder;
}

void FocusHighlight::setMode(FocusHighlightMode mode)
{
    if (mode == _mode)
        return;
    _mode = mode;
    emit modeChanged();
}

bool FocusHighlight::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setMode(FocusHighlightMode::traditional);
        break;
    case QEvent::TouchBegin:
        setMode(FocusHighlightMode::touch);
        break;
    case QEvent::MouseButtonPress: {
        // A press made up from a touch is touch input, whatever its type.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QInputDevice *device = mouse->device();
        // Either sign is enough: a mouse event synthesized by Qt or the system, or one whose
        // device is a touch screen. A press with no device is judged by its source alone.
        const bool touch = mouse->source() != Qt::MouseEventNotSynthesized
                           || (device && device->type() == QInputDevice::DeviceType::TouchScreen);
        setMode(touch ? FocusHighlightMode::touch : FocusHighlightMode::traditional);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
