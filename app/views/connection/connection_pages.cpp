/*
 * Makes each page through makeScreen with the opener's parent and scroll controller, so callers
 * need not include the view classes.
 */
#include "app/views/connection/connection_pages.h"

#include "app/views/connection/connections_view.h"
#include "app/views/connection/requests_view.h"

QWidget *buildConnectionsPage(QWidget *parent, ScrollController *controller)
{
    return makeScreen<ConnectionsView>(parent, controller);
}

QWidget *buildRequestsPage(QWidget *parent, ScrollController *controller)
{
    return makeScreen<RequestsView>(parent, controller);
}
