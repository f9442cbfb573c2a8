/*
 * Feeds one group's cards to a grid and replaces that grid only when the storage key changes.
 * setContent stores the content, builds a grid with its controller where needed and ends in
 * refresh, which hands over the cards, the column count and the row height. Resizes and look
 * changes go through the same refresh. The column count kept there is read again by
 * scrollToSelected, so a target row is counted with the columns last laid out.
 */
#include "app/views/proxies/proxy_group_view.h"

#include "app/views/proxies/proxies_tab_content.h"
#include "app/views/proxies/proxy_geometry.h"
#include "app/views/proxies/proxy_grid.h"
#include "app/widgets/page_storage.h"
#include "app/widgets/scroll.h"
#include "platform/ui/look.h"

ProxyGroupView::ProxyGroupView(QWidget *parent)
    : ui::View(parent)
{
}

ProxyGroupView::~ProxyGroupView() = default;

void ProxyGroupView::setContent(ProxyGroupViewContent content)
{
    // Without the test of _grid, a first content equal to the default one would never get a grid.
    if (content == _content && _grid)
        return;
    // Compared before the move below overwrites the old key.
    const bool newKey = !_grid || content.storageKey != _content.storageKey;
    _content = std::move(content);
    if (newKey)
        makeGrid();
    refresh();
    // Shown only with its content: the offset is restored (and clamped) on
    // the first layout in view.
    if (newKey && isVisible())
        _grid->show();
}

void ProxyGroupView::makeGrid()
{
    // The old grid and its controller go together; the new controller starts
    // from the offset kept under the new key.
    delete _grid;
    delete _controller;
    _controller = PageStorage::controllerFor(_content.storageKey, this);
    _grid = new ProxyGrid(this, _controller);
    _grid->setGeometry(rect());
}

double ProxyGroupView::rowExtent() const
{
    return getRowExtent(ProxyLineHeights::of(look().measure()), _content.cardType);
}

void ProxyGroupView::refresh()
{
    // A resize or a look change can come before the first content.
    if (!_grid)
        return;
    _columns = proxyColumnCount(width(), proxygeometry::kTabMargin, _content.layout);
    const Group &group = _content.group;
    _grid->setContent({.groups = {{group.name, group.type, group.testUrl, group.all}},
                       .cardType = _content.cardType,
                       .columns = _columns,
                       .rowExtent = rowExtent()});
}

bool ProxyGroupView::scrollToSelected(const std::optional<QString> &selected)
{
    if (!_controller)
        return false;
    const auto offset = groupSelectedScrollTarget(_columns, _content.group, selected, rowExtent());
    return offset && animateScrollTo(*_controller, *offset);
}

void ProxyGroupView::lookChanged()
{
    refresh();
}

void ProxyGroupView::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    if (_grid)
        _grid->setGeometry(rect());
    refresh();
}
