#pragma once

// The manager widget that keeps the status-bar item in step with the
// application for as long as the window content lives; it shows its one
// child unchanged.

#include <QWidget>

#include <memory>

namespace cells {
class ProviderContainer;
}

class Tray;
class TrayManagerState;

class TrayManager : public QWidget
{
public:
    // `container` and `tray` (the application's is `tray()`) must outlive
    // the manager.
    TrayManager(cells::ProviderContainer &container, Tray &tray, QWidget *child, QWidget *parent = nullptr);
    ~TrayManager() override;

    [[nodiscard]] const std::shared_ptr<TrayManagerState> &state() const { return _state; }

private:
    std::shared_ptr<TrayManagerState> _state;
};
