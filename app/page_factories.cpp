/*
 * Fills one table with the functions that build or open the program's screens and hands it over in
 * a single step. The entries assigned here are only stored; one runs when its route is opened.
 * They come in two kinds: those that return a widget made for the given parent, and those that
 * show a screen themselves, several as coroutines launched through `spawned` or
 * `spawnedForProfile`. The `fill...` helpers work on the same table, so they have to run before it
 * is moved into `installRoutes`.
 */
#include "app/page_factories.h"

#include "app/views/shared/form/rule_dialog.h"
#include "app/views/shared/form/rule_preset_sheet.h"
#include "app/models/profile.h"
#include "app/shell/navigation/routes.h"
#include "app/shell/screen.h"
#include "app/views/about/about_view.h"
#include "app/views/backup_and_restore/backup_and_restore_view.h"
#include "app/views/config/advanced_config_view.h"
#include "app/views/config/custom_resources/custom_resources_view.h"
#include "app/views/config/icon_sets/icon_sets_view.h"
#include "app/views/config/providers/rule_providers_view.h"
#include "app/views/config/scripts/scripts_view.h"
#include "app/views/config/dns_view.h"
#include "app/views/config/filters/filters_view.h"
#include "app/views/config/general_view.h"
#include "app/views/config/network_view.h"
#include "app/views/config/ntp_view.h"
#include "app/views/config/sniffer_view.h"
#include "app/views/config/on_demand_view.h"
#include "app/views/config/rules/added_rules_view.h"
#include "app/views/config/tun_view.h"
#include "app/views/config/user_agents/user_agents_view.h"
#include "app/views/connection/connection_pages.h"
#include "app/views/dashboard/dashboard_view.h"
#include "app/views/developer/developer_view.h"
#include "app/views/dns_queries/dns_queries_view.h"
#include "app/views/hotkey/hotkey_view.h"
#include "app/views/logs/logs_view.h"
#include "app/views/profiles/add_profile_view.h"
#include "app/views/profiles/custom/custom_profile_view.h"
#include "app/views/profiles/custom/custom_proxies_view.h"
#include "app/views/profiles/custom/custom_providers_view.h"
#include "app/views/profiles/custom/custom_rules_view.h"
#include "app/views/profiles/custom/rule_form_view.h"
#include "app/views/profiles/custom/dialer_proxies_view.h"
#include "app/views/profiles/custom/edit_custom_proxy_view.h"
#include "app/views/profiles/custom/edit_proxy_group_view.h"
#include "app/views/profiles/custom/icon_picker/icon_picker_view.h"
#include "app/views/profiles/custom/member_picker_view.h"
#include "app/views/profiles/custom/proxy_values_view.h"
#include "app/views/profiles/edit_profile_view.h"
#include "app/views/profiles/extend/extend_view.h"
#include "app/views/profiles/extend/text_selection.h"
#include "app/views/profiles/preview_profile_view.h"
#include "app/views/profiles/profiles_view.h"
#include "app/views/proxies/providers_view.h"
#include "app/views/proxies/proxies_view.h"
#include "app/views/resources/resources_view.h"
#include "app/views/account/plan_picker_sheet.h"
#include "app/views/simple_home/line_sheet.h"
#include "app/views/simple_home/plan_picker.h"
#include "app/views/simple_home/simple_home_page.h"
#include "app/views/font_family/font_family_view.h"
#include "app/views/theme/theme_view.h"
#include "app/views/tools/disclaimer_view.h"
#include "app/views/tools/tools_view.h"

#include "platform/cells/cells.h"

namespace {

// A screen that runs as a coroutine from its opener, fire and forget.
template <class F>
ContextRoute spawned(F show, const char *name)
{
    // `name` is kept as a bare pointer and wrapped without a copy, so the text must outlive the
    // route; the string literals passed below do. The coroutine goes to `spawn` and nothing is
    // returned, so the opener has nothing to wait for.
    return [show = std::move(show), name](QWidget *context) { cells::spawn(show(context), QLatin1String(name)); };
}

template <class F>
ProfileRoute spawnedForProfile(F show, const char *name)
{
    // The profile arrives by reference, and the parameter type of `show` decides whether the
    // coroutine gets its own copy or only refers to the caller's object.
    return [show = std::move(show), name](QWidget *context, const Profile &profile) {
        cells::spawn(show(context, profile), QLatin1String(name));
    };
}

} // namespace

void installPageFactories()
{
    // Filled locally and moved out whole at the end, so a half-filled table is not installed. If a
    // key is assigned twice, the later entry wins.
    Routes table;

    table.pages[PageLabel::dashboard] = [](QWidget *parent) { return makeScreen<DashboardView>(parent); };
    table.pages[PageLabel::proxies] = [](QWidget *parent) { return makeScreen<ProxiesView>(parent); };
    table.pages[PageLabel::profiles] = [](QWidget *parent) { return makeScreen<ProfilesView>(parent); };
    // This page, like the requests and DNS query pages, comes from a build function instead of
    // `makeScreen`, and the sheet table further down reuses the same three functions.
    table.pages[PageLabel::connections] = [](QWidget *parent) { return buildConnectionsPage(parent); };
    table.pages[PageLabel::requests] = [](QWidget *parent) { return buildRequestsPage(parent); };
    table.pages[PageLabel::tools] = [](QWidget *parent) { return makeScreen<ToolsView>(parent); };
    table.pages[PageLabel::logs] = [](QWidget *parent) { return makeScreen<LogsView>(parent); };
    table.pages[PageLabel::dns] = [](QWidget *parent) { return buildDnsQueriesPage(parent); };
    table.pages[PageLabel::resources] = [](QWidget *parent) { return makeScreen<ResourcesView>(parent); };
    // The statement of terms in reading mode, from the tools page.
    table.toolPages[ToolRoute::disclaimer] = [](QWidget *parent) { return makeScreen<DisclaimerView>(false, parent); };
    table.toolPages[ToolRoute::developer] = [](QWidget *parent) { return makeScreen<DeveloperView>(parent); };
    table.toolPages[ToolRoute::hotKeys] = [](QWidget *parent) { return makeScreen<HotKeyView>(parent); };
    table.toolPages[ToolRoute::backup] = [](QWidget *parent) { return makeScreen<BackupAndRestore>(parent); };
    table.toolPages[ToolRoute::general] = [](QWidget *parent) { return makeScreen<GeneralView>(parent); };
    // The general DNS override entries, from Advanced configuration.
    table.toolPages[ToolRoute::dns] = [](QWidget *parent) { return makeScreen<DnsView>(parent); };
    // The key `dns` stands in two maps: `toolPages` builds the view as a page, while `tools` calls
    // `showGlobalDns`. A change to one entry leaves the other as it is.
    table.tools[ToolRoute::dns] = &showGlobalDns;
    table.toolPages[ToolRoute::about] = [](QWidget *parent) { return makeScreen<AboutView>(parent); };
    table.toolPages[ToolRoute::theme] = [](QWidget *parent) { return makeScreen<ThemeView>(parent); };
    // Has a field of its own and no `ToolRoute` key, so a lookup in `toolPages` does not find it.
    table.fontFamily = [](QWidget *parent) { return makeScreen<FontFamilyView>(parent); };
    table.toolPages[ToolRoute::advanced] = [](QWidget *parent) { return makeScreen<AdvancedConfigView>(parent); };
    table.toolPages[ToolRoute::network] = [](QWidget *parent) { return makeScreen<NetworkListView>(parent); };
    table.toolPages[ToolRoute::customResources] = [](QWidget *parent) {
        return makeScreen<CustomResourcesView>(parent);
    };
    // The resource screens are single fields, not keyed entries; `filters` belongs to the same
    // group and is set near the end.
    table.resources.customProxies = [](QWidget *parent) { return makeScreen<CustomProxiesView>(parent); };
    table.resources.ruleProviders = [](QWidget *parent) { return makeScreen<ClashProvidersView>(parent); };
    table.resources.iconSets = [](QWidget *parent) { return makeScreen<IconSetsView>(parent); };
    table.toolPages[ToolRoute::scripts] = [](QWidget *parent) { return makeScreen<ScriptsView>(parent); };
    table.toolPages[ToolRoute::onDemand] = [](QWidget *parent) { return makeScreen<OnDemandView>(parent); };
    // The general page's User-Agent row.
    table.toolPages[ToolRoute::userAgents] = [](QWidget *parent) { return makeScreen<UserAgentsView>(parent); };
    // The dashboard's network sheets show the network page's sections.
    for (const NetworkSheetRoute sheet : {NetworkSheetRoute::tun, NetworkSheetRoute::systemProxy, NetworkSheetRoute::vpn})
        table.networkSheets[sheet] = [sheet](Screen &owner, QWidget *parent) {
            // `sheet` is captured by value because the loop variable is gone when the factory
            // runs. `owner` and `parent` come from the caller on each call.
            return placeNetworkSheetSections(sheet, owner, parent);
        };
    // The dashboard's counter cards open the same pages in sheets.
    table.sheetPages[PageLabel::connections] = &buildConnectionsPage;
    // Stored as a plain function address, which carries no default arguments, so the full argument
    // list has to be supplied. The page entries above wrap the same functions in lambdas that pass
    // just the parent.
    table.sheetPages[PageLabel::requests] = &buildRequestsPage;
    table.sheetPages[PageLabel::dns] = &buildDnsQueriesPage;

    table.profile.add = spawned(&showAddProfilePage, "add profile");
    table.profile.edit = spawnedForProfile(&showEditProfile, "edit profile");
    table.profile.preview = spawnedForProfile(&showPreviewProfile, "preview profile");
    // `showExtendView` takes the id and not the profile, so this lambda adapts the call. It is an
    // ordinary function, not a coroutine: the id is read at once, while the reference is still
    // valid.
    table.profile.extend = spawnedForProfile(
        [](QWidget *context, const Profile &profile) { return extendview::showExtendView(context, profile.id); },
        "extend profile");

    // The profile entries pass an id ahead of the parent. The tool page above builds the same
    // `DnsView` from the parent alone, so a change to that view affects both routes.
    table.profile.dns = [](QWidget *parent, qint64 id) { return makeScreen<DnsView>(id, parent); };
    table.profile.ntp = [](QWidget *parent, qint64 id) { return makeScreen<NtpView>(id, parent); };
    table.profile.tun = [](QWidget *parent, qint64 id) { return makeScreen<TunView>(id, parent); };
    table.profile.sniffer = [](QWidget *parent, qint64 id) { return makeScreen<SnifferView>(id, parent); };

    // The custom-profile editor and the screens it opens; the rules, the
    // providers and the dialers show the plain frame until they land.
    fillCustomProfileRoutes(table);
    // Each helper is given the whole table, so where a helper and this function set the same
    // entry, the one that runs last decides.
    fillMemberPickerRoutes(table);
    fillDialerProxiesRoute(table);
    fillProxyValuesRoute(table);
    fillCustomProxyFormRoute(table);
    fillCustomRulesRoutes(table);
    fillRuleFormRoute(table);
    fillCustomProvidersRoutes(table);
    fillProxyGroupFormRoute(table);

    // Launched as a coroutine, unlike the picker and sheet functions just below, which are stored
    // bare and called without `spawn`.
    table.providers = spawned(&showProvidersSheet, "providers sheet");
    table.iconPicker = &showIconPicker;
    table.accountPlanPicker = &PlanPickerSheet::show;
    table.simpleHome = [](QWidget *parent) { return makeScreen<LmSimpleHome>(parent); };
    table.simpleLineSheet = &LmLineSheet::show;
    table.simplePlanPicker = &LmPlanPicker::show;

    table.rules.edit = &AddOrEditRuleDialog::show;
    table.rules.presets = &RulePresetSheet::show;
    // Passes the caller's scroll controller on to the view. The tool page for the same view has no
    // controller to give and builds it from the parent alone.
    table.rules.addedRules = [](QWidget *parent, ScrollController *controller) {
        return makeScreen<AddedRulesView>(parent, controller);
    };
    table.resources.filters = [](QWidget *parent) { return makeScreen<FiltersView>(parent); };
    table.toolPages[ToolRoute::addedRules] = [](QWidget *parent) { return makeScreen<AddedRulesView>(parent); };
    // The route's signature includes a controller, but it is left unnamed and unused:
    // `ScriptsView` is built just as on its tool page.
    table.rules.scripts = [](QWidget *parent, ScrollController *) { return makeScreen<ScriptsView>(parent); };
    // Taken by address, so the function has to stay callable with the arguments of this route.
    table.rules.selectText = &extendview::showTextSelection;

    (void)installRoutes(std::move(table));
}
