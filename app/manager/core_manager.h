#pragma once

// The manager widget that holds the core's event listener for as long as the
// window content lives; it shows its one child unchanged.

#include <QWidget>

#include <memory>

namespace cells {
class ProviderContainer;
}

class CoreContainerState;
class CoreManagerActions;

class CoreManager : public QWidget
{
public:
    CoreManager(cells::ProviderContainer &container, std::shared_ptr<CoreManagerActions> actions, QWidget *child,
                QWidget *parent = nullptr);
    ~CoreManager() override;

    [[nodiscard]] const std::shared_ptr<CoreContainerState> &state() const { return _state; }

private:
    std::shared_ptr<CoreContainerState> _state;
};
