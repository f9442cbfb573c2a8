#pragma once

// The manager widget of the global hot keys and the window's two shortcuts
// (Ctrl+W hides the window, Escape goes back); it shows its one child
// unchanged and holds the hot-key listener for as long as it lives.

#include "app/manager/hot_key_manager_state.h"

#include <QWidget>

#include <memory>

namespace cells {
class ProviderContainer;
}

class HotKeyManagerActions;

class HotKeyManager : public QWidget
{
public:
    HotKeyManager(cells::ProviderContainer &container, std::shared_ptr<HotKeyManagerActions> actions,
                  QWidget *child, QWidget *parent = nullptr, HotKeyLibrary library = tenlowHotKeyLibrary());
    ~HotKeyManager() override;

    [[nodiscard]] const std::shared_ptr<HotKeyManagerState> &state() const { return _state; }

private:
    void buildCloseShortcuts();

    std::shared_ptr<HotKeyManagerState> _state;
};
