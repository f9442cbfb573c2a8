/*
 * Reduces the application's state reports to a resumed flag and signals only when that flag flips.
 */
#include "platform/ui/scope/app_lifecycle.h"

#include <QGuiApplication>

namespace ui {

AppLifecycle &AppLifecycle::instance()
{
    // Never deleted, so it is not torn down during static destruction.
    static AppLifecycle *lifecycle = new AppLifecycle;
    return *lifecycle;
}

AppLifecycle::AppLifecycle()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (!_pinned)
                report(state);
        });
    }
}

bool AppLifecycle::isResumed() const
{
    return !_state || *_state == Qt::ApplicationActive;
}

void AppLifecycle::setState(std::optional<Qt::ApplicationState> state)
{
    _pinned = true;
    report(state);
}

void AppLifecycle::report(std::optional<Qt::ApplicationState> state)
{
    // Compares the flag, not the state: going from unreported to active, or from inactive to
    // hidden, emits nothing.
    const bool before = isResumed();
    _state = state;
    if (isResumed() != before)
        emit resumedChanged(isResumed());
}

} // namespace ui
