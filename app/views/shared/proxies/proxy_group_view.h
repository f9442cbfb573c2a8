#pragma once

// One group's page of proxy cards: a ProxyGrid 16 px in from the sides and
// the top, the bottom inset and 16 px clear at the bottom, as many columns as the width holds after the tab view's 32 px margin at the
// layout density, rows one card and its gap high, on a scroll position kept
// in the page storage under the content's key, so that the page comes back
// to its offset when it is built again (another tab, back from another
// profile). Shrink-wrapped (the dashboard's group sheet) it is as high as
// its rows and paddings.
//
//   auto *page = new ProxyGroupView(parent);
//   page->setContent({.group = group, .cardType = type, .layout = layout,
//                     .storageKey = proxiesTabPageKey(profileId, group.name)});
//   page->scrollToSelected(selectedName);

#include "app/enum/settings_enums.h"
#include "app/models/group.h"
#include "platform/ui/controls/view.h"

#include <QString>

#include <optional>

class ProxyGrid;
class QPainter;
class ScrollController;
struct ProxyGridContent;

namespace cells {
class ProviderContainer;
}
namespace ui {
class Look;
}

struct ProxyGroupViewContent
{
    Group group;
    ProxyCardType cardType = ProxyCardType::expand;
    ProxiesLayout layout = ProxiesLayout::standard;
    // Where the grid's offset is kept; a new key makes a new grid.
    QString storageKey;
    double topPadding = 16;
    // As high as the content instead of filling the given height.
    bool shrinkWrap = false;

    friend bool operator==(const ProxyGroupViewContent &, const ProxyGroupViewContent &) = default;
};

class ProxyGroupView final : public ui::View
{
public:
    explicit ProxyGroupView(QWidget *parent = nullptr);
    ~ProxyGroupView() override;

    void setContent(ProxyGroupViewContent content);
    [[nodiscard]] const ProxyGroupViewContent &content() const { return _content; }
    [[nodiscard]] ProxyGrid *grid() const { return _grid; }
    // The column count of the last layout.
    [[nodiscard]] int columns() const { return _columns; }

    // Scrolls the row of the proxy named `selected` to the page's top over
    // 300 ms; nothing when it is not in the group. Answers whether a scroll
    // started.
    bool scrollToSelected(const std::optional<QString> &selected);

    // What the grid of `content` shows at `width`, clear of `bottomPadding`.
    [[nodiscard]] static ProxyGridContent gridContent(const ProxyGroupViewContent &content, double width,
                                                      const ui::Look &look, double bottomPadding);
    // Paints the page of `content` as its grid shows it scrolled to `offset`
    // (clamped), each card's values read once from `container`: a page that
    // is only seen while it is swiped in, with no widget of its own.
    static void paintPage(QPainter &painter, QSizeF size, const ProxyGroupViewContent &content, double offset,
                          double bottomPadding, cells::ProviderContainer &container, const ui::Look &look,
                          Qt::LayoutDirection direction);
    // The padding below the last row: the bottom inset and 16.
    [[nodiscard]] double bottomPadding() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return _content.shrinkWrap; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void makeGrid();
    void refresh();
    [[nodiscard]] double rowExtent() const;

    ProxyGroupViewContent _content;
    ProxyGrid *_grid = nullptr;
    ScrollController *_controller = nullptr;
    int _columns = 1;
};
