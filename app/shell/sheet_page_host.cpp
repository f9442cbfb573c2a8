/*
 * Gives a page a cell container above it while the page is still being constructed. From then on
 * the host answers size questions with the page's own answers and passes its geometry down to it.
 */
#include "app/shell/sheet_page_host.h"

#include "platform/cells_widgets/cell_watcher.h"

#include <QEvent>
#include <QResizeEvent>

SheetPageHost::SheetPageHost(cells::ProviderContainer &cells)
{
    cells::provideContainer(this, cells);
}

SheetPageHost *SheetPageHost::make(cells::ProviderContainer &cells, const std::function<QWidget *(QWidget *)> &make)
{
    auto *host = new SheetPageHost(cells);
    // The constructor has already provided the container, so `make` can find it through the host.
    // Until this assignment _page is null, which the size methods and resizeEvent allow for.
    host->_page = make(host);
    host->_page->setParent(host);
    host->_page->show();
    host->setSizePolicy(host->_page->sizePolicy());
    return host;
}

QSize SheetPageHost::sizeHint() const
{
    return _page ? _page->sizeHint() : View::sizeHint();
}

QSize SheetPageHost::minimumSizeHint() const
{
    return _page ? _page->minimumSizeHint() : View::minimumSizeHint();
}

int SheetPageHost::heightForWidth(int width) const
{
    return _page ? _page->heightForWidth(width) : -1;
}

bool SheetPageHost::hasHeightForWidth() const
{
    return _page && _page->hasHeightForWidth();
}

void SheetPageHost::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_page)
        _page->setGeometry(rect());
}

bool SheetPageHost::event(QEvent *event)
{
    // The page's size requests reach the sheet through the host.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return View::event(event);
}
