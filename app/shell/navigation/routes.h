#pragma once

// Every way into a screen, by name: the one table a screen is opened
// through. Start-up fills it once (`installPageFactories`, in
// `app/page_factories.cpp`); callers open a screen with the functions of
// `routes::` below and never know the screen's type.
//
// To add a screen: give it an entry here (or use the named entry that waits
// for it) and fill the entry in `page_factories.cpp`:
//
//   table.tools[ToolRoute::logs] = [](QWidget *context) { cells::spawn(showLogs(context), u"logs"_s); };
//
// An entry not filled opens the plain titled frame (pages and tools) or
// nothing with one info line (the others), so the shell works before the
// screen lands.

#include "app/enum/ui_enums.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>

class QWidget;
class ScrollController;
struct CustomProxy;
struct Profile;
struct ProxyGroup;
struct ProxyProviderOptions;
struct Rule;
namespace extendview {
// The selection sheet's question (the extend view's own).
struct TextSelection;
} // namespace extendview

// The screens the tools page opens, pushed over the page that asks.
enum class ToolRoute {
    general,
    network,
    dns,
    advanced,
    theme,
    hotKeys,
    backup,
    customResources,
    resources,
    logs,
    dnsQueries,
    about,
    developer,
    disclaimer,
    // Further pages of the settings pages: the excluded Wi-Fi names and the
    // user agents (the general page), the added rules and the scripts (the
    // advanced page).
    onDemand,
    userAgents,
    addedRules,
    scripts,
};

// The dashboard's network sheets, each showing sections of the network
// page.
enum class NetworkSheetRoute { tun, systemProxy, vpn };
class Screen;
// Makes the sections under `parent`; `sheet` watches them.
using NetworkSectionsRoute = std::function<QList<QWidget *>(Screen &sheet, QWidget *parent)>;

using PageFactory = std::function<QWidget *(QWidget *parent)>;
// A page shown inside a sheet, scrolling with the sheet's controller.
using SheetPageFactory = std::function<QWidget *(QWidget *parent, ScrollController *controller)>;
using ContextRoute = std::function<void(QWidget *context)>;
using ProfileRoute = std::function<void(QWidget *context, const Profile &profile)>;
// A screen of the profile with this id, made under `parent`.
using ProfilePageFactory = std::function<QWidget *(QWidget *parent, qint64 profileId)>;

struct Routes
{
    // The top-level pages of the page table.
    std::map<PageLabel, PageFactory> pages;
    // The sheet forms of pages (the dashboard's counter cards open them).
    std::map<PageLabel, SheetPageFactory> sheetPages;
    std::map<ToolRoute, ContextRoute> tools;
    // The same screens as pages the tools page's rows push themselves.
    std::map<ToolRoute, PageFactory> toolPages;

    // The profile screens.
    struct ProfileRoutes
    {
        // The four ways to add a profile.
        ContextRoute add;
        // The edit view of a file or url profile.
        ProfileRoute edit;
        // The final-configuration preview.
        ProfileRoute preview;
        // The extend view of a file or url profile.
        ProfileRoute extend;
        // The custom-profile editor of a stored custom profile.
        ProfileRoute editCustom;
        // The same editor in a sheet (the dashboard's profiles card).
        ProfileRoute editCustomInSheet;
        // The rename dialog of a profile.
        ProfileRoute rename;
        // Creates an empty custom profile labelled `label` and opens its
        // editor: in place of the page of `context` when `replace`, else
        // pushed.
        std::function<void(QWidget *context, const QString &label, bool replace)> addCustom;
        // The DNS override entries of the profile with this id.
        ProfilePageFactory dns;
        // Its NTP override entries.
        ProfilePageFactory ntp;
        // Its TUN extras as override entries.
        ProfilePageFactory tun;
        // Its sniffer settings as override entries.
        ProfilePageFactory sniffer;
    } profile;

    // The screens the custom-profile editor opens for its profile.
    struct CustomProfileRoutes
    {
        // The rules list.
        ProfilePageFactory rules;
        // The proxy and rule providers the profile names.
        ProfilePageFactory providers;
        // The dialer proxies of its custom proxies.
        ProfilePageFactory dialers;
        // The More screen: dialers, NTP, sniffer and TUN.
        ProfilePageFactory more;
        // The member picker, pushed in the form sheet of `context`; it hands
        // each new record to `update`.
        std::function<void(QWidget *context,
                           std::function<void(const std::function<ProxyGroup(const ProxyGroup &)> &)> update)>
            groupMemberPicker;
        std::function<void(QWidget *context,
                           std::function<void(const std::function<ProxyProviderOptions(const ProxyProviderOptions &)> &)>
                               update)>
            providerFilterPicker;
        // The options form of the profile's proxy provider `name`, in a form
        // sheet; ends when the sheet closes (its save stores the options).
        std::function<QCoro::Task<>(QWidget *context, qint64 profileId, QString name)> providerOptions;
        // The value list of a list-valued field (`key`) of the custom proxy
        // under edit, titled `label`, each value at most `maxLength`
        // characters; a page of the proxy form's sheet.
        std::function<QWidget *(QWidget *parent, const QString &label, const QString &key, int maxLength)>
            proxyValues;
        // The form of one rule of the profile: `rule`, or a new rule when
        // none; ends when the form closes (its save stores the rule).
        std::function<QCoro::Task<>(QWidget *context, qint64 profileId, std::optional<Rule> rule)> ruleForm;
        // The form of one proxy group of the profile: `group`, or a new one
        // when none; ends when the form closes (its save stores the group).
        std::function<QCoro::Task<>(QWidget *context, qint64 profileId, std::optional<ProxyGroup> group)>
            proxyGroupForm;
        // The form of one custom proxy (shared by every custom profile):
        // `proxy`, or a new one when none; ends when the form closes.
        std::function<QCoro::Task<>(QWidget *context, std::optional<CustomProxy> proxy)> customProxyForm;
    } customProfile;

    // The core's proxy and rule providers.
    ContextRoute providers;

    // The font family page the theme page's font card opens.
    PageFactory fontFamily;

    // The pages of the custom profile resources page.
    struct ResourceRoutes
    {
        PageFactory customProxies;
        PageFactory ruleProviders;
        PageFactory filters;
        PageFactory iconSets;
    } resources;

    // The icon picker of a proxy group, given its current icon and its
    // name: the picked or typed URL, "" to remove the icon, none when it
    // was closed otherwise.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString current, QString name)> iconPicker;

    // The sections of the dashboard's network sheets.
    std::map<NetworkSheetRoute, NetworkSectionsRoute> networkSheets;

    // The account card's plan picker: the chosen subscription's id, none
    // when it was closed otherwise.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context)> accountPlanPicker;

    // The simple mode's home, built under the dashboard's label.
    PageFactory simpleHome;
    // The simple home's line sheet for the group `groupName`.
    std::function<void(QWidget *context, const QString &groupName)> simpleLineSheet;
    // The simple home's plan picker: the chosen subscription's id, none when
    // it was closed otherwise.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context)> simplePlanPicker;

    // The rule editors the extend view opens.
    struct RuleRoutes
    {
        // The rule dialog over a rule or a new one; the rule answered.
        std::function<QCoro::Task<std::optional<Rule>>(QWidget *context, std::optional<Rule> rule)> edit;
        // The presets the user confirmed, parsed, in order; an empty one is
        // not offered.
        std::function<QCoro::Task<QList<Rule>>(QWidget *context)> presets;
        // The selection sheet; the picked text.
        std::function<QCoro::Task<std::optional<QString>>(QWidget *context, extendview::TextSelection selection)> selectText;
        // The added-rules and scripts pages, as further pages of a sheet;
        // an empty one is not offered.
        SheetPageFactory addedRules;
        SheetPageFactory scripts;
    } rules;
};

// The table in place.
[[nodiscard]] const Routes &routeTable();
// Installs `table` (start-up, or a test); gives the one it replaces.
Routes installRoutes(Routes table);

namespace routes {

// A new page of `label` under `parent`: its screen, or the plain titled
// frame.
[[nodiscard]] QWidget *page(PageLabel label, QWidget *parent);
[[nodiscard]] bool hasSheetPage(PageLabel label);
// Null without a sheet form.
[[nodiscard]] QWidget *sheetPage(PageLabel label, QWidget *parent, ScrollController *controller);

// Opens the tool's screen, or pushes the plain frame titled with its name.
void tool(ToolRoute route, QWidget *context);
[[nodiscard]] QString toolTitle(ToolRoute route);
// A new page of the tool under `parent`: its screen, or the plain frame
// titled with its name.
[[nodiscard]] QWidget *toolPage(ToolRoute route, QWidget *parent);

// Each runs its entry, or logs that the screen is not there and opens
// nothing.
void addProfile(QWidget *context);
void editProfile(QWidget *context, const Profile &profile);
void previewProfile(QWidget *context, const Profile &profile);
void extendProfile(QWidget *context, const Profile &profile);
void editCustomProfile(QWidget *context, const Profile &profile);
void editCustomProfileInSheet(QWidget *context, const Profile &profile);
void renameProfile(QWidget *context, const Profile &profile);
void addCustomProfile(QWidget *context, const QString &label, bool replace);
// The screens of one profile: pushed as the next page of a sheet inside
// one, else as a page; the plain titled frame while an entry is not filled.
void profileDns(QWidget *context, qint64 profileId);
void profileNtp(QWidget *context, qint64 profileId);
void profileTun(QWidget *context, qint64 profileId);
void profileSniffer(QWidget *context, qint64 profileId);
void customProfileRules(QWidget *context, qint64 profileId);
void customProfileProviders(QWidget *context, qint64 profileId);
void customProfileDialers(QWidget *context, qint64 profileId);
void customProfileMore(QWidget *context, qint64 profileId);
// The value list of a field of the custom proxy under edit, as the next
// page of the form's sheet `context` lies in.
void proxyValues(QWidget *context, const QString &label, const QString &key, int maxLength);
void providers(QWidget *context);
// The font family page: its screen, or the plain frame titled with its
// name.
[[nodiscard]] QWidget *fontFamily(QWidget *parent);
// The pages the custom profile resources page opens: each its screen, or
// the plain frame titled with its name.
[[nodiscard]] QWidget *customProxies(QWidget *parent);
[[nodiscard]] QWidget *ruleProviders(QWidget *parent);
[[nodiscard]] QWidget *filters(QWidget *parent);
[[nodiscard]] QWidget *iconSets(QWidget *parent);
// The icon picker's answer; none (and one info line) while the entry is not
// filled.
[[nodiscard]] QCoro::Task<std::optional<QString>> iconPicker(QWidget *context, QString current, QString name);
// The plan picker's answer; none (and one info line) while the entry is not
// filled.
[[nodiscard]] QCoro::Task<std::optional<QString>> accountPlanPicker(QWidget *context);
// The simple home under `parent`, or the dashboard's plain frame while the
// entry is not filled.
[[nodiscard]] QWidget *simpleHome(QWidget *parent);
// Opens the line sheet of the group, or logs that it is not there.
void simpleLineSheet(QWidget *context, const QString &groupName);
// The simple plan picker's answer; none (and one info line) while the entry
// is not filled.
[[nodiscard]] QCoro::Task<std::optional<QString>> simplePlanPicker(QWidget *context);
// The sections of a network sheet; none while the entry is not filled.
[[nodiscard]] QList<QWidget *> networkSheetSections(NetworkSheetRoute route, Screen &sheet, QWidget *parent);

// The identity of a label's page, the same across rebuilds of the page
// table: the label's name ("proxies").
[[nodiscard]] QString pageKey(PageLabel label);

} // namespace routes
