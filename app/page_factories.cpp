#include "app/page_factories.h"

#include "app/views/connection/connection_pages.h"
#include "app/views/dashboard/dashboard_view.h"
#include "app/views/dashboard/setup/setup_cards.h"

void installPageFactories()
{
    installDashboardPage();
    installSetupCards();
    registerConnectionPages();
}
