#pragma once

// The outermost manager layer: while safe mode is on, a diagonal
// "SAFE MODE" ribbon lies over the top-trailing corner of the whole window,
// above every page and layer; the pointer passes through it. It shows its
// one child unchanged.

#include "app/widgets/scaffold/corner_ribbon.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

class AppEnvManager : public QWidget
{
public:
    // `container` must outlive the manager.
    AppEnvManager(cells::ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);
    ~AppEnvManager() override;

    // Puts the ribbon on `window` (the main window, once the manager's tree
    // is its content); once.
    void mountRibbon(QWidget *window);

    // "SAFE MODE" in safe mode, else none.
    [[nodiscard]] static std::optional<QString> bannerMessage(bool safeMode);

    [[nodiscard]] CornerRibbon *ribbon() const { return _ribbon; }

private:
    void showBanner();

    cells::ProviderContainer &_container;
    QPointer<CornerRibbon> _ribbon;
    std::unique_ptr<cells::Subscription> _safeMode;
};
