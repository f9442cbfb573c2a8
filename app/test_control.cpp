#include "app/test_control.h"

#if defined(LARKMOOR_TEST_HOOKS)

#include "app/bootstrap/startup_trace.h"
#include "app/frame_trace.h"
#include "app/foundation/text/common_print.h"
#include "app/core/completion.h"
#include "app/foundation/records/record_json.h"
#include "app/foundation/base/snowflake.h"
#include "app/models/account_portal.h"
#include "app/actions/backup_action.h"
#include "app/common/net/dav_client.h"
#include "app/models/dav_props.h"
#include "app/actions/core_action.h"
#include "app/actions/custom_rules_action.h"
#include "app/actions/icon_sets_action.h"
#include "app/actions/lm_account.h"
#include "app/actions/lm_simple_mode.h"
#include "app/actions/profiles_action.h"
#include "app/actions/proxies_action.h"
#include "app/actions/settings_action.h"
#include "app/actions/setup_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/profiles.h"
#include "app/providers/rules.h"
#include "app/providers/runtime.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/state/global_state.h"
#include "app/widgets/lists/record_list.h"
#include "app/widgets/lists/tracker_info_content.h"
#include "app/widgets/lists/tracker_info_list.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/views/tools/disclaimer_view.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/popups/tooltip.h"

#include "platform/cells/cells.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

namespace test_control_detail {

// A command line longer than this ends the connection.
constexpr qint64 maxLineBytes = 64 * 1024;

using CellReader = std::function<Json(cells::ProviderContainer &)>;

template <class T, class P>
CellReader valueOf(const P &provider)
{
    return [&provider](cells::ProviderContainer &cells) { return rec::writeValue<T>(cells.read(provider)); };
}

// A profile without its age key.
Json profileJson(const Profile &profile)
{
    Json json = profile.toJson();
    json.erase("ageSecretKey");
    return json;
}

// The sign-in state as the screens read it; it holds no token.
Json accountJson(const LmAccountState &state)
{
    Json json = Json::object();
    json["setUp"] = state.setUp;
    json["stage"] = rec::writeValue(state.stage);
    json["email"] = state.email ? Json(state.email->toStdString()) : Json();
    json["profileId"] = state.profileId ? Json(*state.profileId) : Json();
    json["subscriptionId"] = state.subscriptionId ? Json(state.subscriptionId->toStdString()) : Json();
    Json subscriptions = Json::array();
    for (const LmSubscription &subscription : state.subscriptions)
        subscriptions.push_back(rec::writeJson(subscription));
    json["subscriptions"] = std::move(subscriptions);
    json["links"] = rec::writeJson(state.links);
    json["busy"] = state.busy;
    json["lastError"] = state.lastError ? Json(state.lastError->toStdString()) : Json();
    return json;
}

// The cells a test may read. Settings that hold secrets are not among them.
const std::map<std::string, CellReader> &cellReaders()
{
    static const std::map<std::string, CellReader> readers = {
        {"coreStatus", valueOf<CoreStatus>(coreStatusProvider)},
        {"init", valueOf<bool>(initProvider)},
        {"currentPageLabel", valueOf<PageLabel>(currentPageLabelProvider)},
        {"runTime", valueOf<std::optional<qint64>>(runTimeProvider)},
        {"currentProfileId", valueOf<std::optional<qint64>>(currentProfileIdProvider)},
        {"currentProfile",
         [](cells::ProviderContainer &cells) {
             const std::optional<Profile> profile = cells.read(currentProfileProvider);
             return profile ? profileJson(*profile) : Json();
         }},
        {"profiles",
         [](cells::ProviderContainer &cells) {
             Json list = Json::array();
             for (const Profile &profile : cells.read(profilesProvider))
                 list.push_back(profileJson(profile));
             return list;
         }},
        {"groups", valueOf<QList<Group>>(groupsProvider)},
        {"delays", valueOf<DelayMap>(delayDataSourceProvider)},
        {"totalTraffic", valueOf<Traffic>(totalTrafficProvider)},
        {"proxiesStyle", valueOf<ProxiesStyleProps>(proxiesStyleSettingProvider)},
        {"logCount", [](cells::ProviderContainer &cells) { return Json(cells.read(logsProvider).size()); }},
        {"developerMode", [](cells::ProviderContainer &cells) { return Json(cells.read(appSettingProvider).developerMode); }},
        // The inbound settings, without the controller's secret.
        {"inbound",
         [](cells::ProviderContainer &cells) {
             const PatchClashConfig core = cells.read(patchClashConfigProvider);
             return Json{{"externalController", core.externalController == ExternalControllerStatus::open},
                         {"mixedPort", core.mixedPort},
                         {"port", core.port},
                         {"socksPort", core.socksPort}};
         }},
        {"locale",
         [](cells::ProviderContainer &cells) {
             const std::optional<QString> locale = cells.read(appSettingProvider).locale;
             return locale ? Json(locale->toStdString()) : Json();
         }},
        // The sign-in state as the screens read it: it holds no token.
        {"account", [](cells::ProviderContainer &cells) { return accountJson(cells.read(lmAccountStateProvider)); }},
        // Whether the simple mode takes effect (the flag, with a portal).
        {"simpleMode", [](cells::ProviderContainer &cells) { return Json(cells.read(lmSimpleModeProvider)->isOn()); }},
        {"acceptedDisclaimerVersion",
         [](cells::ProviderContainer &cells) {
             return Json(cells.read(appSettingProvider).acceptedDisclaimerVersion);
         }},
        {"requests",
         [](cells::ProviderContainer &cells) {
             Json list = Json::array();
             const FixedList<TrackerInfoPtr> requests = cells.read(requestsProvider);
             for (const TrackerInfoPtr &request : requests.list())
                 list.push_back(request->toJson());
             return list;
         }},
    };
    return readers;
}

QString textArgument(const Json &arguments, std::size_t index)
{
    if (!arguments.is_array() || arguments.size() <= index || !arguments[index].is_string())
        throw std::invalid_argument("argument " + std::to_string(index) + " must be a text");
    return QString::fromStdString(arguments[index].get<std::string>());
}

qint64 integerArgument(const Json &arguments, std::size_t index)
{
    if (!arguments.is_array() || arguments.size() <= index || !arguments[index].is_number_integer())
        throw std::invalid_argument("argument " + std::to_string(index) + " must be an integer");
    return arguments[index].get<qint64>();
}

const Json &objectArgument(const Json &arguments, std::size_t index)
{
    if (!arguments.is_array() || arguments.size() <= index || !arguments[index].is_object())
        throw std::invalid_argument("argument " + std::to_string(index) + " must be an object");
    return arguments[index];
}

bool boolArgument(const Json &arguments, std::size_t index)
{
    if (!arguments.is_array() || arguments.size() <= index || !arguments[index].is_boolean())
        throw std::invalid_argument("argument " + std::to_string(index) + " must be true or false");
    return arguments[index].get<bool>();
}

// The finished archive copied to where the test keeps it, as a file save
// does it: whole or not at all, a failure raised with its reason.
QCoro::Task<bool> copiedArchive(QString archive, QString target)
{
    QFile source(archive);
    QSaveFile copy(target);
    if (!source.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly) || copy.write(source.readAll()) < 0
        || !copy.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(target, copy.errorString()).toStdString());
    co_return true;
}

QCoro::Task<std::optional<QString>> archiveAt(QString path)
{
    co_return path;
}

QCoro::Task<std::optional<QString>> downloadedArchive(std::shared_ptr<const DAVClient> client, QString path)
{
    co_await client->download(path);
    co_return path;
}

// The actions a test may call; each answers what the action answers.
QCoro::Task<Json> callAction(cells::ProviderContainer &cells, const std::string &name, const Json &arguments)
{
    if (name == "addProfileFromLink") {
        const QString link = textArgument(arguments, 0);
        const std::shared_ptr<ProfilesAction> action = cells.read(profilesActionProvider);
        co_await action->addProfileFromLink(link);
        co_return Json();
    }
    if (name == "setRunning") {
        const bool running = boolArgument(arguments, 0);
        const std::shared_ptr<SetupAction> action = cells.read(setupActionProvider);
        const bool done = co_await action->setRunning(running);
        co_return Json(done);
    }
    // The current profile applied again, as leaving its editor does: writes
    // made through this control after the profile became current reach the
    // core only so.
    if (name == "applyProfile") {
        const std::shared_ptr<SetupAction> action = cells.read(setupActionProvider);
        const bool done = co_await action->applyProfile();
        co_return Json(done);
    }
    if (name == "restartCore") {
        const std::shared_ptr<CoreAction> action = cells.read(coreActionProvider);
        const bool done = co_await action->restartCore();
        co_return Json(done);
    }
    if (name == "changeProxyDebounce") {
        const QString group = textArgument(arguments, 0);
        const QString proxy = textArgument(arguments, 1);
        cells.read(proxiesActionProvider)->changeProxyDebounce(group, proxy);
        co_return Json();
    }
    if (name == "updateGroups") {
        const std::shared_ptr<ProxiesAction> action = cells.read(proxiesActionProvider);
        co_await action->updateGroups();
        co_return Json();
    }
    if (name == "delayTestPageGroup") {
        const QString group = textArgument(arguments, 0);
        const std::shared_ptr<ProxiesAction> action = cells.read(proxiesActionProvider);
        co_await action->delayTestPageGroup(group, DelayTestPageGroupOptions{.matchSearch = false});
        co_return Json();
    }
    // The pieces of a custom profile, each stored as its editor stores it;
    // each answers the new item's id.
    if (name == "addCustomProfile") {
        const QString label = textArgument(arguments, 0);
        co_return Json(cells.read(profilesActionProvider)->addCustomProfile(label));
    }
    if (name == "putCustomProxy") {
        // The definition in the core's own keys.
        const CustomProxy proxy{.id = Snowflake::shared().id(), .definition = JsonMap(objectArgument(arguments, 0))};
        (void)co_await cells.future(customProxiesProvider);
        cells.notifier(customProxiesProvider).put(proxy);
        co_return Json(proxy.id);
    }
    if (name == "putProxyGroup") {
        const qint64 profileId = integerArgument(arguments, 0);
        // The definition as the core reads it; JSON is YAML.
        const ProxyGroup group = ProxyGroup{.id = Snowflake::shared().id()}.withDefinitionYaml(
            QString::fromStdString(objectArgument(arguments, 1).dump()));
        (void)co_await cells.future(proxyGroupsProvider(profileId));
        if (!cells.notifier(proxyGroupsProvider(profileId)).put(group))
            throw std::invalid_argument("another group has the name");
        co_return Json(group.id);
    }
    if (name == "putRule") {
        const qint64 profileId = integerArgument(arguments, 0);
        const Rule rule = Rule::parse(textArgument(arguments, 1), Snowflake::shared().id());
        // As the editor does it: on the loaded list, whose first key the
        // new rule's key goes before.
        (void)co_await cells.future(profileRulesProvider(profileId));
        cells.read(customRulesActionProvider)->putRule(profileId, rule);
        co_return Json(rule.id);
    }
    // What a custom profile holds as stored: its groups' names and its
    // rules' lines, in order.
    if (name == "customProfile") {
        const qint64 profileId = integerArgument(arguments, 0);
        const QList<ProxyGroup> groups = co_await cells.future(proxyGroupsProvider(profileId));
        const QList<Rule> rules = co_await cells.future(profileRulesProvider(profileId));
        Json answer = {{"groups", Json::array()}, {"rules", Json::array()}};
        for (const ProxyGroup &group : groups)
            answer["groups"].push_back(rec::toJsonText(group.name));
        for (const Rule &rule : rules)
            answer["rules"].push_back(rec::toJsonText(rule.rawValue()));
        co_return answer;
    }
    // Makes the profile current, as a click on its card does.
    if (name == "selectProfile") {
        cells.read(profilesActionProvider)->selectProfile(integerArgument(arguments, 0));
        co_return Json();
    }
    if (name == "updateProfile") {
        const qint64 profileId = integerArgument(arguments, 0);
        for (const Profile &profile : cells.read(profilesProvider)) {
            if (profile.id == profileId) {
                co_await cells.read(profilesActionProvider)->updateProfile(profile);
                co_return Json();
            }
        }
        throw std::invalid_argument("no such profile");
    }
    // The profiles in the order of the ids given; the others after them.
    if (name == "reorderProfiles") {
        QList<Profile> rest = cells.read(profilesProvider);
        QList<Profile> ordered;
        for (std::size_t index = 0; arguments.is_array() && index < arguments.size(); ++index) {
            const qint64 id = integerArgument(arguments, index);
            for (qsizetype at = 0; at < rest.size(); ++at) {
                if (rest[at].id == id) {
                    ordered.append(rest.takeAt(at));
                    break;
                }
            }
        }
        cells.read(profilesActionProvider)->reorderProfiles(ordered + rest);
        co_return Json();
    }
    // A backup to a local archive file and a restore from one, run as the
    // backup page runs them (busy flag, a failure shown to the user); each
    // answers true when done, null when it failed.
    if (name == "backupTo") {
        const QString target = textArgument(arguments, 0);
        const std::shared_ptr<BackupAction> backups = cells.read(backupActionProvider);
        const BackupAction::Deliver deliver = [target](QString archive) { return copiedArchive(archive, target); };
        auto run = [backups, deliver] { return backups->backup(deliver); };
        const std::optional<bool> done = co_await globalState().loadingRun(
            std::move(run), LoadingTag::backup_restore, {.title = QStringLiteral("Backup"), .cells = &cells});
        co_return done ? Json(*done) : Json();
    }
    if (name == "restoreFrom") {
        const QString source = textArgument(arguments, 0);
        const std::shared_ptr<BackupAction> backups = cells.read(backupActionProvider);
        const BackupAction::Obtain obtain = [source](QString) { return archiveAt(source); };
        auto run = [backups, obtain] { return backups->restore(RestoreOption::all, obtain); };
        const std::optional<bool> done = co_await globalState().loadingRun(
            std::move(run), LoadingTag::backup_restore, {.title = QStringLiteral("Restore"), .cells = &cells});
        co_return done ? Json(*done) : Json();
    }
    // The restore from a WebDAV server (its address, user and password), as
    // the backup page's restore from the server runs it.
    if (name == "restoreFromDav") {
        const DAVProps props{.uri = textArgument(arguments, 0), .user = textArgument(arguments, 1),
                             .password = textArgument(arguments, 2)};
        const auto client = std::make_shared<const DAVClient>(props);
        const std::shared_ptr<BackupAction> backups = cells.read(backupActionProvider);
        const BackupAction::Obtain obtain = [client](QString path) { return downloadedArchive(client, path); };
        auto run = [backups, obtain] { return backups->restore(RestoreOption::all, obtain); };
        const std::optional<bool> done = co_await globalState().loadingRun(
            std::move(run), LoadingTag::backup_restore, {.title = QStringLiteral("Restore"), .cells = &cells});
        co_return done ? Json(*done) : Json();
    }
    if (name == "setDeveloperMode") {
        cells.read(settingsActionProvider)->setDeveloperMode(boolArgument(arguments, 0));
        co_return Json();
    }
    // An icon set from the index at a URL, under a name; answers its id.
    if (name == "importIconSet") {
        const QString url = textArgument(arguments, 0);
        const QString label = textArgument(arguments, 1);
        const std::shared_ptr<IconSetsAction> action = cells.read(iconSetsActionProvider);
        const IconSet set = co_await action->importUrl(url, label);
        co_return Json(set.id);
    }
    throw std::invalid_argument("no such action: " + name);
}

Json okAnswer(Json value)
{
    Json answer = Json::object();
    answer["ok"] = true;
    answer["value"] = std::move(value);
    return answer;
}

Json errorAnswer(const QString &error)
{
    Json answer = Json::object();
    answer["ok"] = false;
    answer["error"] = rec::toJsonText(error);
    return answer;
}

bool sameUserPeer(QLocalSocket &socket)
{
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}

// Only a socket left by an earlier run is replaced; any other file at the
// path stays and the control is not opened.
void clearStaleSocket(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return;
    if (!S_ISSOCK(info.st_mode))
        throw std::runtime_error("LARKMOOR_TEST_CONTROL names a file that is not a socket");
    QLocalServer::removeServer(path);
}

// The consent page that is open now (pushed, not yet answered), or null.
DisclaimerView *openConsentPage()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (DisclaimerView *page : window->findChildren<DisclaimerView *>()) {
            if (page->isConsentMode() && !page->isAnswered())
                return page;
        }
    }
    return nullptr;
}

// A place on the screen as the geometry command answers it.
Json placeJson(QPoint topLeft, QSize size, bool visible, bool enabled)
{
    Json answer = Json::object();
    answer["x"] = topLeft.x();
    answer["y"] = topLeft.y();
    answer["width"] = size.width();
    answer["height"] = size.height();
    answer["visible"] = visible;
    answer["enabled"] = enabled;
    return answer;
}

// The texts a person reads in `widget`: the accessible names of its visible
// descendants (text widgets name themselves by their text), in tree order.
Json textsIn(QWidget *widget)
{
    Json texts = Json::array();
    for (QWidget *child : widget->findChildren<QWidget *>()) {
        if (child->isVisible() && !child->accessibleName().isEmpty() && !child->visibleRegion().isEmpty())
            texts.push_back(rec::toJsonText(child->accessibleName()));
    }
    // The editor's completion list paints its rows and names them itself.
    if (QAccessibleInterface *list = widget->objectName() == QLatin1String("editorCompletionPopup")
            ? QAccessible::queryAccessibleInterface(widget)
            : nullptr) {
        for (int i = 0; i < list->childCount(); ++i) {
            if (QAccessibleInterface *row = list->child(i); row && !row->object())
                texts.push_back(rec::toJsonText(row->text(QAccessible::Name)));
        }
    }
    return texts;
}

// Whether a click at the centre of `widget` reaches it (or a widget inside
// it) rather than something drawn over it, such as a dialog.
bool takesClickAtCentre(QWidget *widget)
{
    const QWidget *hit = QApplication::widgetAt(widget->mapToGlobal(widget->rect().center()));
    return hit && (hit == widget || widget->isAncestorOf(hit));
}

// Where a widget is on the screen and whether it takes input, found by its
// object name, by its accessible name (a button's label) or, for a text
// label (a message dialog's text), by the text it shows: among the visible
// ones the first that a click at its centre reaches, else the first visible
// one, else the first one found (then "visible" is false). "texts" holds
// what it reads (textsIn).
// A text may be given whole or, with `textStart`, by its beginning: a
// message whose second line is another program's words.
Json geometryOf(const QString &name, const QString &label, const QString &text, bool textStart)
{
    if (int(!name.isEmpty()) + int(!label.isEmpty()) + int(!text.isEmpty()) != 1)
        throw std::invalid_argument("the geometry command needs one of a name, a label and a text");
    const auto matches = [&](QWidget *widget) {
        if (!text.isEmpty()) {
            const auto *shown = qobject_cast<QLabel *>(widget);
            return shown && (textStart ? shown->text().startsWith(text) : shown->text() == text);
        }
        return name.isEmpty() ? widget->accessibleName() == label : widget->objectName() == name;
    };
    QWidget *found = nullptr;
    QWidget *shown = nullptr;
    QWidget *reached = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        QList<QWidget *> candidates = window->findChildren<QWidget *>();
        candidates.prepend(window);
        for (QWidget *widget : candidates) {
            if (!matches(widget))
                continue;
            if (!found)
                found = widget;
            if (!widget->isVisible() || !widget->window()->isVisible())
                continue;
            if (!shown)
                shown = widget;
            if (takesClickAtCentre(widget)) {
                reached = widget;
                break;
            }
        }
        if (reached)
            break;
    }
    found = reached ? reached : shown ? shown : found;
    if (!found)
        throw std::runtime_error("no widget " + (!text.isEmpty() ? "showing " + text
                                                 : name.isEmpty() ? "labelled " + label
                                                                  : "named " + name)
                                                    .toStdString());
    Json answer = placeJson(found->mapToGlobal(QPoint(0, 0)), found->size(),
                            found->isVisible() && found->window()->isVisible() && !found->visibleRegion().isEmpty(),
                            found->isEnabled());
    answer["texts"] = textsIn(found);
    // What an editable or chosen value reads (a field's text, a combo
    // box's choice, a button's label).
    if (const auto *edit = qobject_cast<QLineEdit *>(found))
        answer["text"] = rec::toJsonText(edit->text());
    else if (const auto *combo = qobject_cast<QComboBox *>(found))
        answer["text"] = rec::toJsonText(combo->currentText());
    else if (const auto *button = qobject_cast<QAbstractButton *>(found))
        answer["text"] = rec::toJsonText(button->text());
    return answer;
}

// Every shown widget with the accessible name `label`, in the order they
// are found, each with its place on the screen: for a label that several
// rows carry (the Backup rows of two sections).
Json everyGeometryOf(const QString &label)
{
    Json answer = Json::array();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (widget->accessibleName() != label || !widget->isVisible() || !widget->window()->isVisible()
                || widget->visibleRegion().isEmpty())
                continue;
            answer.push_back(placeJson(widget->mapToGlobal(QPoint(0, 0)), widget->size(), true, widget->isEnabled()));
        }
    }
    return answer;
}

// A rectangle of a painted list's viewport on the screen, and whether any of
// it shows.
Json paintedGeometry(const PaintedList &list, const QRectF &inViewport)
{
    const QRect rect = inViewport.toAlignedRect();
    return placeJson(list.viewport()->mapToGlobal(rect.topLeft()), rect.size(),
                     list.isVisible() && list.window()->isVisible() && rect.intersects(list.viewport()->rect()),
                     list.isEnabled());
}

// The proxy grids on screen (the tab pages', the list view's, the dashboard
// sheet's).
QList<ProxyGrid *> shownGrids()
{
    QList<ProxyGrid *> grids;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // The grid declares no meta-object of its own, so it is told apart
        // from other scroll views by its C++ type.
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            auto *grid = dynamic_cast<ProxyGrid *>(widget);
            if (grid && grid->isVisible() && grid->window()->isVisible() && !grid->visibleRegion().isEmpty())
                grids.append(grid);
        }
    }
    return grids;
}

// A painted proxy card by its id ("<group>.<proxy>"): where it is drawn,
// whether it shows the selection and the delay it shows (null for none).
Json cardGeometryOf(const QString &id)
{
    for (ProxyGrid *grid : shownGrids()) {
        const std::optional<std::pair<int, int>> place = grid->placeOf(id);
        if (!place)
            continue;
        const auto [row, column] = *place;
        const QRectF card =
            grid->cardRect(row, column).translated(0, grid->drawnRect(row).top() - grid->rowRect(row).top());
        Json answer = paintedGeometry(*grid, card);
        const std::optional<ProxyCardContent> content = grid->contentOf(row, column);
        answer["selected"] = content && content->live.selected;
        answer["delay"] = content && content->live.delay ? Json(*content->live.delay) : Json();
        return answer;
    }
    throw std::runtime_error("no proxy card " + id.toStdString() + " in a shown grid");
}

// The painted header row of a group in the list view.
Json headerGeometryOf(const QString &group)
{
    for (ProxyGrid *grid : shownGrids()) {
        for (int index = 0; index < grid->content().groups.size(); ++index) {
            const int row = grid->headerRowOf(index);
            if (grid->content().groups[index].name == group && row >= 0)
                return paintedGeometry(*grid, grid->drawnRect(row));
        }
    }
    throw std::runtime_error("no header of group " + group.toStdString() + " in a shown grid");
}

// A painted row of the top panel of an open popup menu, by its label.
Json menuItemGeometryOf(const QString &label)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            auto *menu = dynamic_cast<CommonPopupMenu *>(widget);
            if (!menu || !menu->isVisible() || !menu->window()->isVisible())
                continue;
            const std::vector<popupmenu::Level> levels = menu->levels();
            if (levels.empty())
                continue;
            const popupmenu::Level &top = levels.back();
            const int first = top.parent ? 1 : 0;
            for (int index = 0; index < top.items.size(); ++index) {
                if (top.items[index].label != label)
                    continue;
                const QRect rect = menu->rowRect(first + index).toAlignedRect();
                return placeJson(menu->mapToGlobal(rect.topLeft()), rect.size(), true, top.items[index].enabled());
            }
        }
    }
    throw std::runtime_error("no open menu has a row " + label.toStdString());
}

// The rows of the shown record lists (the logs, the DNS queries) as they
// are drawn: each with its place on the screen, its time stamp, the texts
// of its labels and its body lines.
Json recordRows()
{
    Json rows = Json::array();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            // The list has no meta-object of its own: found by its type.
            auto *records = dynamic_cast<RecordList *>(widget);
            if (!records || !records->isVisible() || !records->window()->isVisible() || !records->list())
                continue;
            const PaintedList &list = *records->list();
            const RowExtentIndex::Range range = list.rowsInView();
            for (int row = range.first; row <= range.last && row < records->keys().size(); ++row) {
                const RecordContent content = records->contentAt(row);
                Json answer = paintedGeometry(list, list.drawnRect(row));
                answer["timestamp"] = rec::toJsonText(content.timestamp);
                Json labels = Json::array();
                for (const RecordLabelContent &label : content.labels)
                    labels.push_back(rec::toJsonText(label.text));
                answer["labels"] = labels;
                Json body = Json::array();
                for (const RecordBodyLine &line : content.body)
                    body.push_back(rec::toJsonText(line.fullText()));
                answer["body"] = body;
                rows.push_back(answer);
            }
        }
    }
    return rows;
}

// The rows of the shown connection and request lists as they are drawn:
// each with its place on the screen, the list it is in ("live" for the
// connections, "recent" for the requests), and what the row holds (its
// host, its byte counts, its speeds and the speed text it paints).
Json trackerRows()
{
    const auto rowJson = [](const PaintedList &list, int row, const TrackerInfo &info, bool live) {
        Json answer = paintedGeometry(list, list.drawnRect(row));
        answer["list"] = live ? "live" : "recent";
        answer["id"] = rec::toJsonText(info.id);
        answer["host"] = rec::toJsonText(info.metadata.host);
        answer["destinationPort"] = rec::toJsonText(info.metadata.destinationPort);
        answer["upload"] = info.upload;
        answer["download"] = info.download;
        answer["uploadSpeed"] = info.uploadSpeed ? Json(*info.uploadSpeed) : Json();
        answer["downloadSpeed"] = info.downloadSpeed ? Json(*info.downloadSpeed) : Json();
        if (live)
            answer["speedText"] = rec::toJsonText(trackerinfo::speedText(info));
        return answer;
    };
    Json rows = Json::array();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            auto *base = dynamic_cast<TrackerListBase *>(widget);
            if (!base || !base->isVisible() || !base->window()->isVisible() || !base->list())
                continue;
            const PaintedList &list = *base->list();
            const RowExtentIndex::Range range = list.rowsInView();
            if (auto *live = dynamic_cast<TrackerInfoAnimatedList *>(base)) {
                for (int row = range.first; row <= range.last && row < list.rowCount(); ++row) {
                    const auto &entries = live->keyedList()->entries();
                    const auto *item = std::size_t(row) < entries.size()
                                           ? static_cast<const TrackerRow *>(entries[std::size_t(row)].item.get())
                                           : nullptr;
                    if (item && item->info)
                        rows.push_back(rowJson(list, row, *item->info, true));
                }
            } else if (auto *recent = dynamic_cast<TrackerInfoList *>(base)) {
                for (int row = range.first; row <= range.last && row < list.rowCount(); ++row) {
                    if (row < recent->infos().size() && recent->infos()[row])
                        rows.push_back(rowJson(list, row, *recent->infos()[row], false));
                }
            }
        }
    }
    return rows;
}

// The kit's open tooltips: each one's text, where its popup is, and the
// label of the widget it belongs to.
Json openTooltips()
{
    Json tips = Json::array();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window);
        for (QWidget *widget : widgets) {
            for (QObject *child : widget->children()) {
                const auto *tip = dynamic_cast<const Tooltip *>(child);
                QWidget *popup = tip && tip->isOpen() ? tip->popup() : nullptr;
                if (!popup || !popup->isVisible())
                    continue;
                Json answer = placeJson(popup->mapToGlobal(QPoint(0, 0)), popup->size(), true, true);
                answer["text"] = rec::toJsonText(tip->message());
                answer["of"] = rec::toJsonText(widget->accessibleName());
                tips.push_back(std::move(answer));
            }
        }
    }
    return tips;
}

// The widgets a test asked about by place, by the number it was given: a
// test that finds a target, waits for the screen to be still and then
// clicks asks where that same widget stands now, as a person looks again.
std::map<quint64, QPointer<QWidget>> &heldWidgets()
{
    static std::map<quint64, QPointer<QWidget>> held;
    return held;
}

// The widget at `place` (global) that a click at its centre reaches: its
// number, its accessible name and its place; nothing when what the click reaches there is not that widget or
// inside it (a dialog going away still covers it, say).
Json widgetAt(QRect place)
{
    QWidget *found = QApplication::widgetAt(place.center());
    while (found && QRect(found->mapToGlobal(QPoint(0, 0)), found->size()) != place)
        found = found->parentWidget();
    if (!found)
        return Json();
    static quint64 next = 0;
    const quint64 id = ++next;
    heldWidgets()[id] = found;
    Json answer = placeJson(place.topLeft(), place.size(), found->isVisible(), found->isEnabled());
    answer["id"] = id;
    answer["label"] = rec::toJsonText(found->accessibleName());
    return answer;
}

// Where the widget numbered `id` by widgetAt stands now; "gone" when it
// was deleted, "reached" whether a click at the same place in it still
// reaches it.
Json heldWidget(quint64 id, QPoint offset)
{
    const auto found = heldWidgets().find(id);
    QWidget *widget = found == heldWidgets().end() ? nullptr : found->second.data();
    if (!widget)
        return Json{{"gone", true}};
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    Json answer = placeJson(topLeft, widget->size(), widget->isVisible() && widget->window()->isVisible(),
                            widget->isEnabled());
    answer["gone"] = false;
    QWidget *hit = QApplication::widgetAt(topLeft + offset);
    answer["reached"] = hit && (hit == widget || widget->isAncestorOf(hit));
    return answer;
}

} // namespace test_control_detail

using namespace test_control_detail;

TestControl *TestControl::openFromEnvironment(GlobalState &state)
{
    const QString path = qEnvironmentVariable("LARKMOOR_TEST_CONTROL");
    if (path.isEmpty())
        return nullptr;
    return new TestControl(state, path);
}

TestControl::TestControl(GlobalState &state, const QString &path)
    : QObject(QCoreApplication::instance())
    , _state(state)
    , _server(new QLocalServer(this))
    , _frames(new FrameTrace(this))
{
    clearStaleSocket(path);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(path))
        throw std::runtime_error("the test control cannot listen: " + _server->errorString().toStdString());
    connect(_server, &QLocalServer::newConnection, this, &TestControl::accept);
}

void TestControl::accept()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUserPeer(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket); });
        readLines(socket);
    }
}

void TestControl::readLines(QLocalSocket *socket)
{
    // One command at a time per connection: the next line waits for the
    // answer to the one before.
    if (socket->property("busy").toBool())
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxLineBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(maxLineBytes + 1);
    if (!line.endsWith('\n')) {
        socket->abort();
        return;
    }
    socket->setProperty("busy", true);
    cells::spawn(answer(socket, line), QStringLiteral("test control"));
}

QCoro::Task<> TestControl::answer(QLocalSocket *socket, QByteArray line)
{
    QPointer<QLocalSocket> connection(socket);
    Json reply;
    try {
        const Json request = Json::parse(line.constData(), line.constData() + line.size());
        const std::string command = request.value("command", std::string());
        if (command == "trace") {
            Json steps = Json::array();
            for (const QString &step : startupTrace())
                steps.push_back(rec::toJsonText(step));
            reply = okAnswer(std::move(steps));
        } else if (command == "frames") {
            reply = okAnswer(_frames->takeReading());
        } else if (command == "quit") {
            // Posted, as the desktop's quit arrives; the application object
            // turns it into the window's request to terminate.
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
            reply = okAnswer(Json());
        } else if (command == "disclaimer") {
            DisclaimerView *page = openConsentPage();
            if (!page)
                throw std::runtime_error("no disclaimer is open");
            page->answer(request.value("agree", false));
            reply = okAnswer(Json());
        } else if (command == "widgetAt") {
            reply = okAnswer(widgetAt(QRect(request.value("x", 0), request.value("y", 0), request.value("width", 0),
                                            request.value("height", 0))));
        } else if (command == "held") {
            reply = okAnswer(heldWidget(request.value("id", quint64(0)),
                                        QPoint(request.value("dx", 0), request.value("dy", 0))));
        } else if (command == "geometry" && request.contains("card")) {
            reply = okAnswer(cardGeometryOf(QString::fromStdString(request.value("card", std::string()))));
        } else if (command == "geometry" && request.contains("menuItem")) {
            reply = okAnswer(menuItemGeometryOf(QString::fromStdString(request.value("menuItem", std::string()))));
        } else if (command == "geometry" && request.contains("tooltips")) {
            reply = okAnswer(openTooltips());
        } else if (command == "geometry" && request.contains("trackerRows")) {
            reply = okAnswer(trackerRows());
        } else if (command == "geometry" && request.contains("every")) {
            reply = okAnswer(everyGeometryOf(QString::fromStdString(request.value("every", std::string()))));
        } else if (command == "geometry" && request.contains("recordRows")) {
            reply = okAnswer(recordRows());
        } else if (command == "geometry" && request.contains("header")) {
            reply = okAnswer(headerGeometryOf(QString::fromStdString(request.value("header", std::string()))));
        } else if (command == "geometry") {
            reply = okAnswer(geometryOf(QString::fromStdString(request.value("name", std::string())),
                                        QString::fromStdString(request.value("label", std::string())),
                                        QString::fromStdString(request.value("text", std::string())),
                                        request.value("textStart", false)));
        } else if (command == "read") {
            if (!_state.hasContainer())
                throw std::runtime_error("the state container does not exist yet");
            const auto reader = cellReaders().find(request.value("cell", std::string()));
            if (reader == cellReaders().end())
                throw std::invalid_argument("no such cell");
            reply = okAnswer(reader->second(_state.container()));
        } else if (command == "call") {
            if (!_state.hasContainer())
                throw std::runtime_error("the state container does not exist yet");
            const Json arguments = request.value("arguments", Json::array());
            reply = okAnswer(co_await callAction(_state.container(), request.value("action", std::string()), arguments));
        } else {
            throw std::invalid_argument("no such command");
        }
    } catch (...) {
        reply = errorAnswer(compactError(std::current_exception()));
    }
    if (!connection)
        co_return;
    connection->write(QByteArray::fromStdString(reply.dump()) + '\n');
    connection->setProperty("busy", false);
    readLines(connection);
}

#endif
