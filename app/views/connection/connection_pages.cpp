#include "app/views/connection/connection_pages.h"

#include "app/views/connection/connections_page.h"
#include "app/views/connection/requests_page.h"

QWidget *buildConnectionsPage(QWidget *parent, ScrollController *controller)
{
    return new ConnectionsView(parent, controller);
}

QWidget *buildRequestsPage(QWidget *parent, ScrollController *controller)
{
    return new RequestsView(parent, controller);
}

void registerConnectionPages(PageRegistry &registry)
{
    registry.setFactory(PageLabel::connections, [](QWidget *parent) { return buildConnectionsPage(parent); });
    registry.setFactory(PageLabel::requests, [](QWidget *parent) { return buildRequestsPage(parent); });
    // The dashboard's counter cards open the same pages in sheets.
    registry.setSheetFactory(PageLabel::connections, &buildConnectionsPage);
    registry.setSheetFactory(PageLabel::requests, &buildRequestsPage);
}
