#pragma once

// The desktop's light or dark preference and its wish for less motion, as
// they stand and as they change. The brightness is what the theme action
// copies into its cell (`platformBrightnessProvider`); the app-state manager
// follows the notices.

#include "app/actions/theme_action.h"

#include <QObject>

#include <QCoro/QCoroTask>

class DesktopPreferences : public QObject, public PlatformBrightness
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the desktop asks for less motion; false while it says nothing.
    [[nodiscard]] virtual bool reduceMotion() const = 0;
    // The desktop's text scale; 1 while it says nothing.
    [[nodiscard]] virtual double textScale() const { return 1.0; }
    // Reads the preferences once; what differs from what was known comes as
    // a notice. Never fails.
    [[nodiscard]] virtual QCoro::Task<> load() = 0;

Q_SIGNALS:
    void brightnessChanged();
    void reduceMotionChanged(bool reduce);
    void textScaleChanged(double scale);
};
