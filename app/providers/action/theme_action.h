#pragma once

// Copies two facts of the platform into state cells after the current
// frame, so that a layout in progress does not change what it depends on:
// the system brightness and the logical size of the view.

#include "platform/cells/provider.h"

#include <memory>

struct ViewSize;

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
    // At the end of the frame being built, without scheduling one; the last
    // size given within a frame wins.
    virtual void updateViewSize(const ViewSize &size);

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<ThemeAction>> themeActionProvider;
