#include "app/page_factories.h"

#include "app/views/connection/connection_pages.h"
#include "app/views/dashboard/dashboard_view.h"

void installPageFactories()
{
    installDashboardPage();
    registerConnectionPages();
}
