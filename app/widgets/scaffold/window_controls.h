#pragma once

// The window controls the app bar keeps clear of: the application root
// publishes the OS major version (macOS 11 and later draw traffic lights
// over a full-size content view); tests set it.

#include "platform/ui/scope/scope.h"

class WindowControlsScope final : public ui::InheritedScope<WindowControlsScope, int>
{
public:
    using InheritedScope::InheritedScope;
    // The OS major version with a dependency; 0 without a scope, which
    // keeps the bar's padding.
    [[nodiscard]] static int osMajorVersionOf(QWidget *reader)
    {
        const WindowControlsScope *scope = dependOn(reader);
        return scope ? scope->value() : 0;
    }
};
