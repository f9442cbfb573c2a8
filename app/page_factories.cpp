#include "app/page_factories.h"

#include "app/views/connection/connection_pages.h"
#include "app/views/dashboard/dashboard_view.h"
#include "app/views/proxies/proxies_page.h"
#include "app/views/proxies/providers_page.h"

#include "platform/cells/cells.h"

void installPageFactories()
{
    installDashboardPage();
    registerProxiesPage();
    // The proxies page's "External resources" opens the providers sheet.
    ProxiesView::setProvidersOpener([](QWidget *page) {
        cells::spawn(showProvidersSheet(page), QStringLiteral("providers sheet"));
    });
    registerConnectionPages();
}
