/*
 * Shows one group's proxies as a scrolling grid, or draws the same page with no widget at all. New
 * content, a resize, a new look or a changed bottom inset leads to refresh(), which builds the
 * grid's content again from the stored _content. The grid and its scroll controller are first made
 * in setContent() and are replaced together when the storage key changes. The height calculation
 * and the painted page repeat the same column and row arithmetic, so a change to one has to be
 * made in the other.
 */
#include "app/views/shared/proxies/proxy_group_view.h"
#include "app/views/shared/proxies/proxies_style.h"
#include "app/widgets/style/proxy_style.h"

#include "app/views/shared/proxies/proxies_tab_content.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/widgets/scroll/page_storage.h"
#include "platform/cells/cells.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/look/look.h"
#include "platform/ui/scope/scopes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

ProxyGroupView::ProxyGroupView(QWidget *parent)
    : ui::View(parent)
{
}

ProxyGroupView::~ProxyGroupView() = default;

void ProxyGroupView::setContent(ProxyGroupViewContent content)
{
    // The grid is part of the test because default content equals the initial _content: returning
    // on equality alone would leave the view without a grid.
    if (content == _content && _grid)
        return;
    // Both comparisons need the old _content, so they come before the move. makeGrid() and
    // refresh() read the new one and come after it.
    const bool newKey = !_grid || content.storageKey != _content.storageKey;
    const bool wrapChanged = content.shrinkWrap != _content.shrinkWrap;
    _content = std::move(content);
    if (newKey)
        makeGrid();
    refresh();
    // Shown only with its content: the offset is restored (and clamped) on
    // the first layout in view.
    if (newKey && isVisible())
        _grid->show();
    // wrapChanged covers the switch back to filling, when the layout still holds the height taken
    // from the rows.
    if (_content.shrinkWrap || wrapChanged)
        updateGeometry();
}

void ProxyGroupView::makeGrid()
{
    // The old grid and its controller go together; the new controller starts
    // from the offset kept under the new key.
    // Released later: the old grid may still be laid out or handling the
    // event that changed the page.
    if (_grid) {
        // Hidden at once, since the deletion waits for the event loop and the old cards would stay
        // visible until then.
        _grid->hide();
        _grid->deleteLater();
    }
    if (_controller)
        _controller->deleteLater();
    _controller = PageStorage::controllerFor(_content.storageKey, this);
    // A child made while its parent is already visible stays hidden until it is shown, which
    // setContent() does after refresh().
    _grid = new ProxyGrid(this, _controller);
    _grid->setGeometry(rect());
}

double ProxyGroupView::bottomPadding() const
{
    return ui::BottomInsetScope::of(const_cast<ProxyGroupView *>(this)) + defaultProxyGroupView.bottomPadding;
}

int ProxyGroupView::heightForWidth(int width) const
{
    // At least one column keeps the division below valid at very small widths.
    const int columns = std::max(1, proxyColumnCount(width, defaultProxyGrid.tabMargin, _content.layout));
    // Rounds up: 7 proxies in 3 columns give (7 + 2) / 3 = 3 rows, and an empty group gives 0,
    // leaving only the paddings.
    const auto rows = (_content.group.all.size() + columns - 1) / columns;
    return int(std::ceil(_content.topPadding + double(rows) * rowExtent() + bottomPadding()));
}

QSize ProxyGroupView::sizeHint() const
{
    // Before the first layout there is no width to count columns with, so 400 stands in.
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, _content.shrinkWrap ? heightForWidth(width) : 400};
}

double ProxyGroupView::rowExtent() const
{
    return getRowExtent(ProxyLineHeights::of(look().measure()), _content.cardType);
}

ProxyGridContent ProxyGroupView::gridContent(const ProxyGroupViewContent &content, double width,
                                             const ui::Look &look, double bottomPadding)
{
    const Group &group = content.group;
    return {.groups = {{group.name, group.type, group.testUrl, group.all}},
            .cardType = content.cardType,
            .columns = proxyColumnCount(width, defaultProxyGrid.tabMargin, content.layout),
            .sidePadding = defaultProxyGroupView.sidePadding,
            .topPadding = content.topPadding,
            .bottomPadding = bottomPadding,
            .rowExtent = getRowExtent(ProxyLineHeights::of(look.measure()), content.cardType)};
}

void ProxyGroupView::paintPage(QPainter &painter, QSizeF size, const ProxyGroupViewContent &content, double offset,
                               double bottomPadding, cells::ProviderContainer &container, const ui::Look &look,
                               Qt::LayoutDirection direction)
{
    const ProxyGridContent grid = gridContent(content, size.width(), look, bottomPadding);
    const QList<Proxy> &proxies = content.group.all;
    const int columns = std::max(1, grid.columns);
    const auto rows = int((proxies.size() + columns - 1) / columns);
    const double extent = grid.topPadding + rows * grid.rowExtent + grid.bottomPadding;
    // With an extent of 1000 and a height of 600, an offset of 500 becomes 400. A page shorter
    // than its height stays at 0.
    const double top = std::clamp(offset, 0.0, std::max(0.0, extent - size.height()));
    // The rows that meet the page at that offset.
    const int first = std::max(0, int(std::floor((top - grid.topPadding) / grid.rowExtent)));
    // With a top padding of 16, rows of 100, a height of 300 and top at 250, first is floor(2.34)
    // = 2 and last is floor(5.34) = 5. An empty group has last = -1, so neither loop runs.
    const int last = std::min(rows - 1, int(std::floor((top + size.height() - grid.topPadding) / grid.rowExtent)));
    QList<ProxyCardContent> cards;
    for (int row = first; row <= last; ++row)
        for (int column = 0; column < columns; ++column)
            if (const qsizetype i = qsizetype(row) * columns + column; i < proxies.size())
                cards.append({.key = {.groupName = content.group.name,
                                      .groupType = content.group.type,
                                      .proxy = proxies[i],
                                      .cardType = content.cardType,
                                      .testUrl = content.group.testUrl}});
    {
        // One reading of every card's cells, dropped at once.
        const cells::Subscription read = container.effect([&cards](cells::Ref &ref) {
            // The list is a local captured by reference, so the subscription must not outlive this
            // function.
            for (ProxyCardContent &card : cards)
                card.live = proxyCardLive(ref, card.key);
        });
    }
    const ProxyCardPainter cardPainter;
    // Follows the order in which the cards were appended, and ends the loop early when the last
    // row is not full.
    int index = 0;
    for (int row = first; row <= last; ++row) {
        // From content to page coordinates: in the example above row 2 starts at 16 + 200 - 250 =
        // -34, cut by the page's top edge.
        const double y = grid.topPadding + row * grid.rowExtent - top;
        for (int column = 0; column < columns && index < cards.size(); ++column, ++index)
            cardPainter.paint(painter, cards[index], ProxyGrid::cellRect(grid, size.width(), y, column, direction), {},
                              look);
    }
}

void ProxyGroupView::refresh()
{
    // A resize or a look change can come before the first setContent().
    if (!_grid)
        return;
    ProxyGridContent grid = gridContent(_content, width(), look(), bottomPadding());
    // Kept for scrollToSelected(), which must find the row with the same column count the grid was
    // given.
    _columns = grid.columns;
    _grid->setContent(std::move(grid));
}

bool ProxyGroupView::scrollToSelected(const std::optional<QString> &selected)
{
    // No controller exists before the first setContent().
    if (!_controller)
        return false;
    const auto offset = groupSelectedScrollTarget(_columns, _content.group, selected, rowExtent());
    return offset && animateScrollTo(*_controller, *offset);
}

void ProxyGroupView::lookChanged()
{
    // Row heights come from line heights measured with the look, so they have to be worked out
    // again.
    refresh();
}

void ProxyGroupView::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    if (_grid)
        _grid->setGeometry(rect());
    // The column count depends on the width, so new geometry alone is not enough.
    refresh();
}

bool ProxyGroupView::event(QEvent *event)
{
    if (ui::ScopeChangeEvent::is<ui::BottomInsetScope>(event)) {
        refresh();
        // The inset is part of the height only when shrink-wrapped; otherwise the refreshed grid
        // padding is enough.
        if (_content.shrinkWrap)
            updateGeometry();
    }
    return ui::View::event(event);
}
