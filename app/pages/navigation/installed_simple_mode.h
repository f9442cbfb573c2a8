#pragma once

// The simple-mode flag start-up installs until the simple mode's owner
// arrives: off, so the full page table shows. Its change notice
// invalidates the page table's cell of the container it is bound to, so
// the owner only has to replace the answer with `setOn`.

#include "app/providers/state/navigation_state.h"

#include <memory>

class InstalledSimpleModeFlag final : public SimpleModeFlag
{
public:
    [[nodiscard]] bool isOn() const override { return _on; }

    // A new answer; a change recomputes the page table.
    void setOn(bool on);
    // The container whose page table follows the flag; none stops that.
    void bind(cells::ProviderContainer *container) { _container = container; }

private:
    bool _on = false;
    cells::ProviderContainer *_container = nullptr;
};

// The one process-wide flag, made on first use.
[[nodiscard]] const std::shared_ptr<InstalledSimpleModeFlag> &installedSimpleModeFlag();

// The overrides that install the page table and the flag in a container.
[[nodiscard]] QList<cells::Override> navigationOverrides();
