#include "app/page_factories.h"

#include "app/providers/profiles.h"
#include "app/views/connection/connection_pages.h"
#include "app/views/dashboard/dashboard_view.h"
#include "app/views/dashboard/setup/setup_cards.h"
#include "app/views/profiles/add_profile_page.h"
#include "app/views/profiles/edit_profile_page.h"
#include "app/views/profiles/extend/extend_page.h"
#include "app/views/profiles/preview_profile_page.h"
#include "app/views/profiles/profile_screens.h"
#include "app/views/profiles/profiles_page.h"
#include "app/views/profiles/profile_entries.h"
#include "app/views/proxies/proxies_page.h"
#include "app/views/proxies/providers_page.h"

#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"

namespace page_factories_detail {

// The ways into the profile screens that exist so far; the custom-profile
// editor's come with it.
void installProfileEntries()
{
    ProfileScreens screens = profileScreens();
    screens.edit = [](QWidget *context, const Profile &profile) {
        cells::spawn(showEditProfile(context, profile), QStringLiteral("edit profile"));
    };
    screens.preview = [](QWidget *context, const Profile &profile) {
        cells::spawn(showPreviewProfile(context, profile), QStringLiteral("preview profile"));
    };
    screens.extend = [](QWidget *context, const Profile &profile) {
        cells::spawn(extendview::showExtendView(context, profile.id), QStringLiteral("extend profile"));
    };
    (void)setProfileScreens(std::move(screens));

    profileEntries().showAddProfilePage = [](QWidget *context) {
        cells::spawn(showAddProfilePage(context), QStringLiteral("add profile"));
    };
    profileEntries().showProfilePreview = [](QWidget *context, qint64 profileId) {
        const std::optional<Profile> profile =
            getProfile(cells::containerOf(context).read(profilesProvider), profileId);
        if (profile)
            cells::spawn(showPreviewProfile(context, *profile), QStringLiteral("preview profile"));
    };
}

} // namespace page_factories_detail

void installPageFactories()
{
    installDashboardPage();
    installSetupCards();
    registerProxiesPage();
    // The proxies page's "External resources" opens the providers sheet.
    ProxiesView::setProvidersOpener([](QWidget *page) {
        cells::spawn(showProvidersSheet(page), QStringLiteral("providers sheet"));
    });
    registerConnectionPages();
    installProfilesPage();
    page_factories_detail::installProfileEntries();
}
