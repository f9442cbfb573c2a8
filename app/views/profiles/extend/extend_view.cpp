/*
 * Shows the extend page of one profile: the mode header on top and, below it, the content of the
 * mode in force, either rules or scripts. Watches on the cells push fresh content into the
 * widgets, and the widgets answer with intents that call the extend action for this profile. The
 * view does not change its widgets on a press; it waits for the cells to bring the result back.
 * Intents that need an answer from the user run as coroutines, which can outlast the view.
 */
#include "app/views/profiles/extend/extend_view.h"

#include "app/foundation/base/unique_id.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/extend_action.h"
#include "app/actions/setup_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/providers/state/profile_state.h"
#include "app/views/profiles/extend/edit_global_added_rules.h"
#include "app/views/profiles/extend/extend_title.h"
#include "app/views/profiles/extend/match_target_item.h"
#include "app/views/profiles/extend/rule_editors.h"
#include "app/views/profiles/extend/script_content.h"
#include "app/views/profiles/extend/text_selection.h"
#include "app/views/profiles/extend/standard_content.h"
#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/navigation/page_routes.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/scroll/scroll_behavior.h"

#include "platform/cells/task.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace extendview {

ExtendView::ExtendView(qint64 profileId, QWidget *parent)
    : Screen(parent)
    , _profileId(profileId)
{
    // The page's body shows its bar on every platform.
    new ScrollBehaviorScope(this, std::make_shared<ShowBarScrollBehavior>());
    // Made inside the view, so that its parts find the view's scopes; the
    // scroll view takes it afterwards.
    _body = new ui::View(this);
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    _title = new ExtendTitle(
        [this](ExtendType type) { action(extendActionProvider)->setExtendType(_profileId, type); }, _body);
    column->addWidget(_title);
    // An empty place between the header and the stretch; showMode() puts the content of the
    // current mode into it.
    _contentHost = new QVBoxLayout;
    _contentHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_contentHost);
    column->addStretch(1);

    _scroll = new ScrollView(nullptr, nullptr, std::make_shared<ui::AlwaysScrollableScrollPhysics>());
    _scroll->setWidget(_body);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _scroll),
                                   {.title = currentAppLocalizations().extend()});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);

    _setup = action(setupActionProvider);
    // The profile's configuration stays read while the view is open.
    watch().bind(clashConfigProvider(profileId), [](const cells::AsyncValue<ClashConfig> &) {});
    // The header and the content are separate parts, so each is refreshed by the cells it reads
    // itself.
    watch().part([this](cells::Ref &ref) { _title->setContent(titleContent(ref, _profileId)); });
    watch().part([this](cells::Ref &ref) { showContent(ref); });
}

ExtendView::~ExtendView() = default;

// The edits in this view go to the extend action; the setup action is asked to apply the profile
// from this one place, when the view is left.
void ExtendView::leaving()
{
    if (_setup)
        _setup->autoApplyProfile();
}

// showMode() must come first: the lookups below go by the widget in place, so they then find the
// content of the mode just read. Only the cells of that mode are read after it.
void ExtendView::showContent(cells::Ref &ref)
{
    showMode(extendTypeOf(ref, _profileId));
    if (StandardContent *standard = standardContent()) {
        standard->setContent(
            addedRulesContent(ref, _profileId, standard->selectionKey(), bool(routeTable().rules.presets)));
        standard->matchTarget()->setContent(matchTargetContent(ref, _profileId));
    } else if (ScriptContent *script = scriptContent()) {
        script->setContent(scriptOptions(ref, _profileId));
    }
}

void ExtendView::showMode(ExtendType type)
{
    // Content of the same mode is kept, since this runs on each refresh. Going from standard to
    // script and back does build a new standard content, with a new selection key, so rules ticked
    // before are not ticked in it.
    if (_shown == type)
        return;
    _shown = type;
    delete _content;
    if (type == ExtendType::script)
        _content = makeScriptContent();
    else
        _content = makeStandardContent();
    _contentHost->addWidget(_content);
}

StandardContent *ExtendView::makeStandardContent()
{
    // Each standard content has a selection of its own.
    const QString key = uniqueId();
    const qint64 id = _profileId;
    return new StandardContent(
        key,
        StandardIntents{
            .add = [this] { cells::spawn(editRule(std::nullopt), u"adding a rule"_s); },
            .quickActions = [this] { cells::spawn(addPresets(), u"adding preset rules"_s); },
            .remove = [this] { cells::spawn(confirmRemove(), u"removing rules"_s); },
            .selectAll = [this, id, key] { action(extendActionProvider)->toggleAllRulesSelected(id, key); },
            .clearSelection = [this, key] { action(extendActionProvider)->clearRuleSelection(key); },
            .edit =
                [this](qint64 ruleId) {
                    // The id is looked up among the rules now shown; if the rule has gone, nothing
                    // opens. editRule() takes a copy, so a later change of the list leaves the
                    // rule being edited alone.
                    for (const Rule &rule : standardContent()->content().rules) {
                        if (rule.id == ruleId) {
                            cells::spawn(editRule(rule), u"editing a rule"_s);
                            return;
                        }
                    }
                },
            .toggle = [this, key](qint64 ruleId) { action(extendActionProvider)->toggleRuleSelected(key, ruleId); },
            .move = [this, id](int from, int to) { action(extendActionProvider)->moveRule(id, from, to); },
            .selectMatchTarget = [this] { cells::spawn(selectMatchTarget(), u"choosing the match target"_s); },
            .openGlobalRules = [this] { openGlobalRules(); },
        },
        _body);
}

ScriptContent *ExtendView::makeScriptContent()
{
    // Stays empty when the table has no scripts page, so the content is given no way to open one.
    std::function<void()> openScripts;
    if (SheetPageFactory scripts = routeTable().rules.scripts)
        openScripts = [this, scripts] { openPageInSheet(this, scripts); };
    return new ScriptContent(
        [this](qint64 scriptId) { action(extendActionProvider)->tapScript(_profileId, scriptId); },
        std::move(openScripts), _body);
}

StandardContent *ExtendView::standardContent() const
{
    // Null while the other mode is shown and before the first showMode(), so callers have to test
    // it.
    return dynamic_cast<StandardContent *>(_content.data());
}

ScriptContent *ExtendView::scriptContent() const
{
    return dynamic_cast<ScriptContent *>(_content.data());
}

QCoro::Task<> ExtendView::editRule(std::optional<Rule> rule)
{
    // A copy: the table may be replaced while the route runs.
    const auto edit = routeTable().rules.edit;
    if (!edit)
        co_return;
    // The view may be destroyed while the route is open. After the await, self is tested before
    // any member is used, and a dismissed editor writes nothing. The other coroutines of this view
    // follow the same pattern.
    QPointer<ExtendView> self(this);
    const std::optional<Rule> answered = co_await edit(this, std::move(rule));
    if (!self || !answered)
        co_return;
    self->action(extendActionProvider)->putRule(self->_profileId, *answered);
}

QCoro::Task<> ExtendView::addPresets()
{
    // A copy: the table may be replaced while the route runs.
    const auto presets = routeTable().rules.presets;
    if (!presets)
        co_return;
    QPointer<ExtendView> self(this);
    const QList<Rule> rules = co_await presets(this);
    if (!self || rules.isEmpty())
        co_return;
    self->action(extendActionProvider)->putRules(self->_profileId, rules);
}

QCoro::Task<> ExtendView::confirmRemove()
{
    StandardContent *standard = standardContent();
    if (!standard)
        co_return;
    // Taken before the question is asked, so the deletion applies to the selection the user was
    // asked about even if the mode changes meanwhile.
    const QString key = standard->selectionKey();
    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<ExtendView> self(this);
    // Named, not a temporary of the awaited call: this compiler destroys
    // such temporaries of a coroutine twice.
    MessageDialog question{.text = texts.deleteMultipTip(texts.rule()), .title = texts.tip()};
    const std::optional<bool> confirmed = co_await showMessageDialog(std::move(question));
    // Stops on a plain no and on a dialog closed without an answer, as an empty optional also
    // differs from true.
    if (!self || confirmed != true)
        co_return;
    self->action(extendActionProvider)->deleteSelectedRules(self->_profileId, key);
}

QCoro::Task<> ExtendView::selectMatchTarget()
{
    // A copy: the table may be replaced while the route runs.
    const auto selectText = routeTable().rules.selectText;
    if (!selectText)
        co_return;
    // The closures below hold this copy rather than the view, because the sheet calls them while
    // it is open and may do so after the view has gone.
    const qint64 id = _profileId;
    TextSelection selection{
        .title = currentAppLocalizations().matchTarget(),
        .sections = [id](cells::Ref &ref) { return matchTargetSections(ref, id); },
        .marked = [id](cells::Ref &ref) { return markedMatchTarget(ref, id); },
        .labelOf =
            [](const QString &text) { return text.isEmpty() ? currentAppLocalizations().followProfile() : text; },
    };
    QPointer<ExtendView> self(this);
    const std::optional<QString> picked = co_await selectText(this, std::move(selection));
    if (!self || !picked)
        co_return;
    // The pick is the raw text, not the label made by labelOf, so matchTargetOfPick() works on the
    // value and not on a translated word.
    self->action(extendActionProvider)->setMatchTarget(id, matchTargetOfPick(*picked));
}

void ExtendView::openGlobalRules()
{
    ui::navigatorOf(this).pushRoute(std::make_unique<CommonDesktopRoute>(makeScreen<EditGlobalAddedRules>(_profileId)));
}

// Finishes when the pushed page is done; its answer carries nothing for the caller and is dropped.
QCoro::Task<> showExtendView(QWidget *context, qint64 profileId)
{
    // Made under the context so that it finds the cells; the route takes it.
    auto *page = makeScreen<ExtendView>(profileId, context);
    const std::optional<bool> ignored = co_await BaseNavigator::push<bool>(context, page);
    (void)ignored;
}

} // namespace extendview
