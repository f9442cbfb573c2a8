/*
 * Measures how much of a window's bottom the on-screen keyboard takes, and relays changes to a
 * callback. An injected KeyboardInsetScope above the reader takes precedence over the input method
 * in both the direct read and the relay.
 */
#include "platform/ui/scope/keyboard_inset.h"

#include "platform/ui/controls/view.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace ui {

double systemKeyboardInset(const QWidget *context)
{
    const QInputMethod *input = QGuiApplication::inputMethod();
    if (!input || !input->isVisible() || !context)
        return 0;
    const QRectF keyboard = input->keyboardRectangle();
    if (keyboard.isEmpty())
        return 0;
    const QWidget *window = context->window();
    const QRectF frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRectF covered = frame.intersected(keyboard);
    // Counts from the top of the overlap down to the window's bottom: a window from 0 to 800 with
    // a keyboard starting at 500 gives 300. A gap below a floating keyboard is included.
    return covered.isEmpty() ? 0 : std::max(0.0, frame.bottom() - covered.top());
}

double keyboardInsetOf(const QWidget *context)
{
    if (const auto *scope = KeyboardInsetScope::nearest(context))
        return scope->value();
    return systemKeyboardInset(context);
}

void onKeyboardInset(View *view, std::function<void(double inset)> fn)
{
    // The scope callback and both input method connections share one function object, and with it
    // any state it carries.
    auto shared = std::make_shared<std::function<void(double)>>(std::move(fn));
    view->onScope<KeyboardInsetScope>([shared](double inset) { (*shared)(inset); });
    if (QInputMethod *input = QGuiApplication::inputMethod()) {
        const auto relay = [view, shared] {
            // Checked on each signal, since the view may have moved under a scope since it was
            // connected.
            if (!KeyboardInsetScope::nearest(view))
                (*shared)(systemKeyboardInset(view));
        };
        QObject::connect(input, &QInputMethod::keyboardRectangleChanged, view, relay);
        QObject::connect(input, &QInputMethod::visibleChanged, view, relay);
    }
}

} // namespace ui
