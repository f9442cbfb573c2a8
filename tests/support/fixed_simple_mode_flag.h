#pragma once

// A simple-mode flag a test sets by hand: `setOn` changes the answer and,
// once bound to a container, computes its page table again, as the real
// flag's owner does.

#include "app/providers/state/navigation_state.h"

#include "platform/cells/cells.h"

class FixedSimpleModeFlag final : public SimpleModeFlag
{
public:
    [[nodiscard]] bool isOn() const override { return _on; }

    void setOn(bool on)
    {
        if (on == _on)
            return;
        _on = on;
        if (_container)
            _container->invalidate(navigationItemsStateProvider);
    }
    void bind(cells::ProviderContainer *container) { _container = container; }

private:
    bool _on = false;
    cells::ProviderContainer *_container = nullptr;
};
