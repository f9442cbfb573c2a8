#pragma once

// Copies two facts of the platform into state cells after the current
// frame, so that a layout in progress does not change what it depends on:
// the system brightness and the logical size of the view.

#include "app/enum/ui_enums.h"
#include "app/models/app_state.h"
#include "platform/cells/provider.h"

#include <memory>
#include <optional>

// The platform's light or dark preference as it stands now.
class PlatformBrightness
{
public:
    virtual ~PlatformBrightness() = default;
    [[nodiscard]] virtual Brightness current() const = 0;
};

// The application palette's: dark when its window colour is dark; dark, the
// brightness cell's start value, without a GUI application.
extern const cells::Provider<std::shared_ptr<const PlatformBrightness>> platformBrightnessProvider;

class ThemeAction : public std::enable_shared_from_this<ThemeAction>
{
public:
    explicit ThemeAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~ThemeAction() = default;
    ThemeAction(const ThemeAction &) = delete;
    ThemeAction &operator=(const ThemeAction &) = delete;

    // After the current frame (or the next turn of the event loop when no
    // frame is being made).
    virtual void updateBrightness();
    // The desktop's text scale, stored as given (the window clamps it).
    void setSystemTextScale(double scale);
    // At the end of the current frame; the last size given within a frame
    // wins, and the cell hears of it once.
    virtual void updateViewSize(const ViewSize &size);

private:
    cells::ProviderContainer &_container;
    // The size waiting for the end of the frame; none when no callback is
    // registered.
    std::optional<ViewSize> _pendingViewSize;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ThemeAction>> themeActionProvider;
