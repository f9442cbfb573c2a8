#pragma once

// The manager widget that binds the application to its main window for as
// long as the window content lives (close, exit and SIGTERM, activation, the
// saved size, translucency, launch at login); it shows its one child
// unchanged.

#include <QWidget>

#include <memory>

namespace cells {
class ProviderContainer;
}

class TerminateSignals;
class WindowContainerState;

class WindowManager : public QWidget
{
public:
    // Over the process's window, timers and launch-at-login service.
    // `container` and `exitSignals` (the process's SIGTERM, handed in by the
    // application's root) must outlive the manager.
    WindowManager(cells::ProviderContainer &container, TerminateSignals &exitSignals, QWidget *child,
                  QWidget *parent = nullptr);
    ~WindowManager() override;

    [[nodiscard]] const std::shared_ptr<WindowContainerState> &state() const { return _state; }

private:
    std::shared_ptr<WindowContainerState> _state;
};
