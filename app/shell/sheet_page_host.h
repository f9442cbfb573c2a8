#pragma once

// A sheet's own pages are built without a parent, so a screen among them
// would find no cell container from its constructor. The host provides the
// container first and then holds the screen, filling it and asking for its
// size.
//
//   PagedSheetBuilder builder = [cells](QWidget *, ScrollController *) {
//       return SheetPageHost::make(*cells, [](QWidget *host) { return makeScreen<ServiceManageView>(host); });
//   };

#include "platform/cells/container.h"
#include "platform/ui/controls/view.h"

#include <functional>

class SheetPageHost final : public ui::View
{
public:
    // The screen made by `make` under a host that provides `cells`.
    [[nodiscard]] static SheetPageHost *make(cells::ProviderContainer &cells,
                                             const std::function<QWidget *(QWidget *host)> &make);

    [[nodiscard]] QWidget *page() const { return _page; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool hasHeightForWidth() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    explicit SheetPageHost(cells::ProviderContainer &cells);

    QWidget *_page = nullptr;
};
