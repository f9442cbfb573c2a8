/*
 * Opens screens through one process-wide table of factories that is read anew at each call. What
 * happens for an unfilled entry depends on what the caller expects: page makers give a plain
 * titled frame, pickers log a line and answer none, and the sheet lookups give null or an empty
 * list. Actions log a line and open nothing, except the tools and the profile's own pages, which
 * show the titled frame. Those profile pages also choose between the next page of a sheet and a
 * push on the navigator.
 */
#include "app/shell/navigation/routes.h"

#include "app/foundation/text/common_print.h"
#include "app/enum/enum_labels.h"
#include "app/l10n/l10n.h"
#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/sheets/paged_sheet.h"

#include "platform/cells/cells.h"
#include "platform/cells_widgets/cell_watcher.h"

#include <QVBoxLayout>
#include <QWidget>

namespace {

// The table starts with no entry filled, so a lookup before installRoutes takes the fallback path.
// The reference is mutable because installRoutes replaces the contents through it.
Routes &installed()
{
    static Routes table;
    return table;
}

void missing(const char *name)
{
    commonPrint().log(QStringLiteral("the %1 screen is not available").arg(QLatin1String(name)), LogLevel::info);
}

// Tests the entry first, because calling an empty std::function throws std::bad_function_call. The
// name serves only the log line and is no key into the table.
template <class F, class... Args>
void run(const F &entry, const char *name, Args &&...args)
{
    if (entry)
        entry(std::forward<Args>(args)...);
    else
        missing(name);
}

QWidget *titledFrame(const QString &title, QWidget *parent)
{
    return new CommonScaffold(parent, new QWidget, CommonScaffoldContent{.title = title});
}

// The title is taken by value so that the coroutine frame owns it; a reference could outlive its
// string once the task is suspended.
QCoro::Task<> pushTitledFrame(QWidget *context, QString title)
{
    const std::optional<bool> ignored = co_await BaseNavigator::push<bool>(context, titledFrame(title, context));
    (void)ignored;
}

// The page of `make` (or the plain frame titled `title`) for the profile:
// the next page of the sheet `context` lies in, else a page pushed on its
// navigator.
QCoro::Task<> pushProfilePage(QWidget *context, ProfilePageFactory make, qint64 profileId, QString title)
{
    // Choosing between screen and frame waits until build is called, so both branches below share
    // the choice. The sheet calls it when the route makes its page, the navigator branch at once
    // with the context as parent.
    auto build = [make = std::move(make), profileId, title](QWidget *parent) -> QWidget * {
        return make ? make(parent, profileId) : titledFrame(title, parent);
    };
    if (isSheetPage(context)) {
        auto route = std::make_unique<PagedSheetRoute>(
            [build = std::move(build)](QWidget *parent, ScrollController *) { return build(parent); });
        const std::optional<bool> ignored = co_await ui::navigatorOf(context).push<bool>(std::move(route));
        (void)ignored;
        // Ending here is required, since build was moved into the route above and must not be
        // called again below.
        co_return;
    }
    const std::optional<bool> ignored = co_await BaseNavigator::push<bool>(context, build(context));
    (void)ignored;
}

// The factory arrives as a reference into the table, but the coroutine takes it by value. The task
// therefore keeps its own copy even if installRoutes replaces the table while it is suspended.
void openProfilePage(QWidget *context, const ProfilePageFactory &make, qint64 profileId, QString title)
{
    cells::spawn(pushProfilePage(context, make, profileId, std::move(title)), QStringLiteral("profile page"));
}

} // namespace

const Routes &routeTable()
{
    return installed();
}

Routes installRoutes(Routes table)
{
    // The exchange hands back the previous table, so a test can restore it with a second call. The
    // Routes object itself stays in place, and a reference from routeTable() then shows the new
    // entries.
    return std::exchange(installed(), std::move(table));
}

namespace routes {

QWidget *page(PageLabel label, QWidget *parent)
{
    const auto &pages = installed().pages;
    // Both the key and the function are checked, because a map can hold a label with an empty
    // function, for instance after operator[] created it.
    if (const auto it = pages.find(label); it != pages.end() && it->second)
        return it->second(parent);
    // The leading :: is needed because the parameter named label hides the function of that name.
    return titledFrame(::label(label), parent);
}

bool hasSheetPage(PageLabel label)
{
    const auto &sheets = installed().sheetPages;
    const auto it = sheets.find(label);
    return it != sheets.end() && it->second;
}

QWidget *sheetPage(PageLabel label, QWidget *parent, ScrollController *controller)
{
    if (!hasSheetPage(label))
        return nullptr;
    // The key is known to be there with a filled function after the check above, so at() does not
    // throw.
    return installed().sheetPages.at(label)(parent, controller);
}

QString toolTitle(ToolRoute route)
{
    const AppLocalizations &t = currentAppLocalizations();
    // Without a default case, a compiler that warns about unhandled enum values points here when a
    // ToolRoute is added. The empty string after the switch covers a value outside the enum.
    switch (route) {
    case ToolRoute::general:
        return t.general();
    case ToolRoute::network:
        return t.network();
    case ToolRoute::dns:
        return QStringLiteral("DNS");
    case ToolRoute::advanced:
        return t.advancedConfig();
    case ToolRoute::theme:
        return t.theme();
    case ToolRoute::hotKeys:
        return t.hotkeyManagement();
    case ToolRoute::backup:
        return t.backupAndRestore();
    case ToolRoute::customResources:
        return t.customProfileResources();
    case ToolRoute::resources:
        return t.resources();
    case ToolRoute::logs:
        return t.logs();
    case ToolRoute::dnsQueries:
        return t.dnsQueries();
    case ToolRoute::about:
        return t.about();
    case ToolRoute::developer:
        return t.developerMode();
    case ToolRoute::disclaimer:
        return t.disclaimer();
    case ToolRoute::onDemand:
        return t.onDemand();
    case ToolRoute::addedRules:
        return t.addedRules();
    case ToolRoute::scripts:
        return t.script();
    case ToolRoute::userAgents:
        return t.userAgent();
    }
    return {};
}

QWidget *toolPage(ToolRoute route, QWidget *parent)
{
    // This map is filled separately from the tools map, so a tool can have a screen in tool()
    // while this function still gives the titled frame, or the other way round.
    const auto &pages = installed().toolPages;
    if (const auto it = pages.find(route); it != pages.end() && it->second)
        return it->second(parent);
    return titledFrame(toolTitle(route), parent);
}

void tool(ToolRoute route, QWidget *context)
{
    const auto &tools = installed().tools;
    // A filled entry does its own opening and gets the widget that asks, not a parent to build
    // under. Only the fallback below makes a page here and pushes it.
    if (const auto it = tools.find(route); it != tools.end() && it->second) {
        it->second(context);
        return;
    }
    cells::spawn(pushTitledFrame(context, toolTitle(route)), QStringLiteral("tool page"));
}

QCoro::Task<std::optional<QString>> iconPicker(QWidget *context, QString current, QString name)
{
    const auto &entry = installed().iconPicker;
    if (!entry) {
        missing("icon-picker");
        // Calling the lambda on the spot gives a task that answers none, so the caller can await
        // the result in either case. It must capture nothing: the lambda object is gone at the end
        // of this statement, while the task may live on.
        return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    }
    return entry(context, std::move(current), std::move(name));
}

QCoro::Task<std::optional<QString>> accountPlanPicker(QWidget *context)
{
    const auto &entry = installed().accountPlanPicker;
    if (!entry) {
        missing("account-plan-picker");
        return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    }
    return entry(context);
}

QWidget *simpleHome(QWidget *parent)
{
    // The condition binds a reference to the entry and tests whether it is filled, so the function
    // is not copied.
    if (const auto &entry = installed().simpleHome)
        return entry(parent);
    return titledFrame(::label(PageLabel::dashboard), parent);
}

void simpleLineSheet(QWidget *context, const QString &groupName)
{
    run(installed().simpleLineSheet, "simple-line-sheet", context, groupName);
}

QCoro::Task<std::optional<QString>> simplePlanPicker(QWidget *context)
{
    const auto &entry = installed().simplePlanPicker;
    if (!entry) {
        missing("simple-plan-picker");
        return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    }
    return entry(context);
}

void addProfile(QWidget *context)
{
    run(installed().profile.add, "add-profile", context);
}

void editProfile(QWidget *context, const Profile &profile)
{
    run(installed().profile.edit, "edit-profile", context, profile);
}

void previewProfile(QWidget *context, const Profile &profile)
{
    run(installed().profile.preview, "preview-profile", context, profile);
}

void extendProfile(QWidget *context, const Profile &profile)
{
    run(installed().profile.extend, "extend-profile", context, profile);
}

void editCustomProfile(QWidget *context, const Profile &profile)
{
    run(installed().profile.editCustom, "custom-profile", context, profile);
}

void renameProfile(QWidget *context, const Profile &profile)
{
    run(installed().profile.rename, "rename-profile", context, profile);
}

void addCustomProfile(QWidget *context, const QString &label, bool replace)
{
    run(installed().profile.addCustom, "new-custom-profile", context, label, replace);
}

void editCustomProfileInSheet(QWidget *context, const Profile &profile)
{
    run(installed().profile.editCustomInSheet, "custom-profile sheet", context, profile);
}

// With the entry unfilled and the context inside a sheet, this adds a frame titled "DNS" as the
// sheet's next page; outside a sheet the same frame is pushed on the navigator. No line is logged
// in either case.
void profileDns(QWidget *context, qint64 profileId)
{
    openProfilePage(context, installed().profile.dns, profileId, QStringLiteral("DNS"));
}

void profileNtp(QWidget *context, qint64 profileId)
{
    openProfilePage(context, installed().profile.ntp, profileId, QStringLiteral("NTP"));
}

void profileTun(QWidget *context, qint64 profileId)
{
    // The title is looked up on each call but shown only while the entry is empty; a filled
    // factory receives just the parent and the profile id.
    openProfilePage(context, installed().profile.tun, profileId, currentAppLocalizations().tun());
}

void profileSniffer(QWidget *context, qint64 profileId)
{
    openProfilePage(context, installed().profile.sniffer, profileId, currentAppLocalizations().sniffer());
}

void customProfileRules(QWidget *context, qint64 profileId)
{
    openProfilePage(context, installed().customProfile.rules, profileId, currentAppLocalizations().rule());
}

void customProfileProviders(QWidget *context, qint64 profileId)
{
    openProfilePage(context, installed().customProfile.providers, profileId, currentAppLocalizations().providers());
}

void customProfileDialers(QWidget *context, qint64 profileId)
{
    openProfilePage(context, installed().customProfile.dialers, profileId, currentAppLocalizations().dialerProxy());
}

void customProfileMore(QWidget *context, qint64 profileId)
{
    openProfilePage(context, installed().customProfile.more, profileId, currentAppLocalizations().more());
}

void proxyValues(QWidget *context, const QString &label, const QString &key, int maxLength)
{
    const auto &make = installed().customProfile.proxyValues;
    // An unfilled entry opens nothing here, unlike the profile pages above, which fall back to a
    // titled frame.
    if (!make) {
        missing("proxy values");
        return;
    }
    // The page is made before the sheet places it: a host that provides
    // the form's scope holds it, so it reads the working copy from the start.
    cells::ProviderContainer *scope = &cells::containerOf(context);
    // The lambda holds copies of the factory and the strings because it can run after this
    // function has returned. The container is held as a plain pointer, so it has to be alive when
    // the page is made.
    auto route = std::make_unique<PagedSheetRoute>(
        [make, label, key, maxLength, scope](QWidget *, ScrollController *) -> QWidget * {
            auto *host = new QWidget;
            cells::provideContainer(host, *scope);
            auto *fill = new QVBoxLayout(host);
            // The host is only a wrapper, and the layout's default margins would inset the page
            // inside the sheet.
            fill->setContentsMargins(0, 0, 0, 0);
            fill->addWidget(make(host, label, key, maxLength));
            return host;
        });
    // No isSheetPage test comes before this push, so the caller has to pass a context that lies in
    // the form's sheet.
    cells::spawn(ui::navigatorOf(context).push<bool>(std::move(route)), QStringLiteral("proxy values"));
}

namespace {

// Logs nothing for an empty entry; the titled frame is the only sign that the screen is not filled
// in.
QWidget *resourcePage(const PageFactory &entry, const QString &title, QWidget *parent)
{
    return entry ? entry(parent) : titledFrame(title, parent);
}

} // namespace

QWidget *fontFamily(QWidget *parent)
{
    return resourcePage(installed().fontFamily, currentAppLocalizations().fontFamily(), parent);
}

QWidget *customProxies(QWidget *parent)
{
    return resourcePage(installed().resources.customProxies, currentAppLocalizations().proxies(), parent);
}

QWidget *ruleProviders(QWidget *parent)
{
    return resourcePage(installed().resources.ruleProviders, currentAppLocalizations().ruleProviders(), parent);
}

QWidget *filters(QWidget *parent)
{
    return resourcePage(installed().resources.filters, currentAppLocalizations().filters(), parent);
}

QWidget *iconSets(QWidget *parent)
{
    return resourcePage(installed().resources.iconSets, currentAppLocalizations().iconSets(), parent);
}

void providers(QWidget *context)
{
    run(installed().providers, "providers", context);
}

QList<QWidget *> networkSheetSections(NetworkSheetRoute route, Screen &sheet, QWidget *parent)
{
    const auto &sheets = installed().networkSheets;
    if (const auto it = sheets.find(route); it != sheets.end() && it->second)
        return it->second(sheet, parent);
    // The empty list comes without a log line, so a caller cannot tell an unfilled entry from a
    // sheet that has no sections.
    return {};
}

QString pageKey(PageLabel label)
{
    // The key comes from the enum's name, not from the shown title, so it does not depend on the
    // language. The simple home adds "/simple" to it, which keeps its key apart from the normal
    // dashboard's.
    return enumName(label);
}

} // namespace routes
