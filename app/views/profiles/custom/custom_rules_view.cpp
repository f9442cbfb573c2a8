/*
 * Shows the rules of a profile by configuring the generic list editor with callbacks instead of
 * overriding it. The callbacks capture a shared RulesState, which has to exist before the widget
 * because the base class takes its parameters in its constructor; the view enters itself into that
 * state last. Reading the list fills the state's content, from which the row builder later takes
 * the problem texts and the quick editor its starting text. Edits leave through the rules action,
 * and the list here is not changed directly.
 */
#include "app/views/profiles/custom/custom_rules_view.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/rule_item.h"
#include "app/views/shared/form/rule_preset_sheet.h"
#include "app/icons/custom_profile_glyphs.h"
#include "app/icons/extend_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/models/clash_config/rule_text.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/custom_rules_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/views/profiles/custom/custom_quick_edit.h"
#include "app/views/profiles/custom/custom_rules_content.h"

#include "platform/cells/task.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace customrules {

// Held by both the view and the callbacks of its base class, so a callback that outlives the view
// still has valid memory and finds `view` null.
struct RulesState
{
    qint64 profileId = 0;
    // The content as last read.
    CustomRulesContent content;
    // Null until the constructor body has run, and again once the view is destroyed.
    QPointer<CustomRulesView> view;
};

} // namespace customrules

namespace {

using customrules::RulesState;

SearchFields searchFieldsOf(const Rule &rule)
{
    SearchFields fields;
    for (const QString &field : rule.searchFields())
        fields.append(field);
    return fields;
}

// Runs `task` of the view while it is shown.
template <class F>
void spawnOn(const std::shared_ptr<RulesState> &state, F &&task, const QString &what)
{
    // This test covers only the start. A task that goes on after a wait has to guard itself, as
    // quickActions and confirmDelete do.
    if (state->view)
        cells::spawn(task(state->view.data()), what);
}

// The title, the empty text and the add menu are read once, when the view is built; the row menu
// looks its texts up again on each call.
form::ListEditorPage<Rule, qint64>::Params paramsOf(const std::shared_ptr<RulesState> &state)
{
    const AppLocalizations &texts = currentAppLocalizations();
    QList<CommonPopupMenuItem> addMenu{
        {.label = texts.quickActions(),
         .icon = extendglyphs::bolt(),
         .onPressed = [state] { spawnOn(state, [](CustomRulesView *v) { return v->quickActions(); }, u"rule presets"_s); }},
    };
    return {
        .title = texts.rule(),
        .itemsOf = [state](cells::Ref &ref) -> std::optional<QList<Rule>> {
            // The whole content is stored, not just the rules, because the row builder gets no Ref
            // and finds the problem of its row there.
            state->content = customRulesContent(ref, state->profileId);
            return state->content.rules;
        },
        .itemBuilder = [state](const form::ListEditorItem<Rule> &item) -> QWidget * {
            const qint64 id = item.row.id;
            auto *row = new RuleItem({.onSelected = item.state.toggle, .onPressed = [state](const Rule &rule) {
                                          spawnOn(state, [rule](CustomRulesView *v) { return v->addOrUpdate(rule); },
                                                  u"rule form"_s);
                                      }});
            // A rule without issues has no entry in the map, so a missing key is passed on as
            // nullopt and not as an empty text.
            const auto problem = state->content.problems.constFind(id);
            row->setContent({.rule = item.row,
                             .isSelected = item.state.selected,
                             .isSelecting = item.state.selecting,
                             .allowMatchTarget = false,
                             .checked = true,
                             .problem = problem == state->content.problems.cend() ? std::nullopt
                                                                                  : std::optional<QString>(*problem)});
            return row;
        },
        .onReorder =
            [state](int oldIndex, int newIndex) {
                if (state->view)
                    state->view->action(customRulesActionProvider)->moveRule(state->profileId, oldIndex, newIndex);
            },
        .onAdd = [state] { spawnOn(state, [](CustomRulesView *v) { return v->addOrUpdate(std::nullopt); }, u"rule form"_s); },
        .onQuickEdit = [state] { spawnOn(state, [](CustomRulesView *v) { return v->quickEdit(); }, u"rules quick edit"_s); },
        .addMenuItems = std::move(addMenu),
        .emptyText = texts.ruleEmpty(),
        .itemExtent = std::nullopt,
        .keyOf = [](const Rule &rule) { return rule.id; },
        .onDelete =
            [state](const QSet<qint64> &ids) {
                if (state->view)
                    state->view->action(customRulesActionProvider)
                        ->deleteRules(state->profileId, QList<qint64>(ids.begin(), ids.end()));
            },
        .searchTextsOf = &searchFieldsOf,
        .itemMenuOf = [state](const Rule &rule) -> QList<CommonPopupMenuItem> {
            const AppLocalizations &t = currentAppLocalizations();
            const qint64 id = rule.id;
            return {
                {.label = t.copy(),
                 .icon = customprofileglyphs::copy(),
                 .onPressed = [state, id] {
                     if (state->view)
                         state->view->duplicate(id);
                 }},
                {.label = t.delete_(),
                 .icon = kitglyphs::trash(),
                 .onPressed =
                     [state, id] {
                         spawnOn(state, [id](CustomRulesView *v) { return v->confirmDelete(id); }, u"delete rule"_s);
                     },
                 .isDanger = true},
            };
        },
        .keyText = {},
    };
}

} // namespace

// The state is made in a delegating constructor so that the base class and `_state` can be given
// the same pointer.
CustomRulesView::CustomRulesView(qint64 profileId, QWidget *parent)
    : CustomRulesView(std::make_shared<RulesState>(RulesState{profileId, {}, {}}), parent)
{
}

// The base is initialised before the member, whatever the order written, so `state` is still full
// when paramsOf copies it into the callbacks.
CustomRulesView::CustomRulesView(std::shared_ptr<RulesState> state, QWidget *parent)
    : ListEditorPage(paramsOf(state), parent)
    , _state(std::move(state))
{
    _state->view = this;
}

CustomRulesView::~CustomRulesView() = default;

qint64 CustomRulesView::profileId() const
{
    return _state->profileId;
}

QCoro::Task<> CustomRulesView::addOrUpdate(std::optional<Rule> rule)
{
    // The route entry may be unset, and a press on a rule then does nothing.
    if (!routeTable().customProfile.ruleForm)
        co_return;
    QCoro::Task<> opening = routeTable().customProfile.ruleForm(this, _state->profileId, std::move(rule));
    co_await std::move(opening);
}

QCoro::Task<> CustomRulesView::quickActions()
{
    // The view can be destroyed while the sheet is open, so after the wait it is reached only
    // through `self`.
    QPointer<CustomRulesView> self(this);
    const QList<Rule> presets = co_await RulePresetSheet::show(this);
    if (!self || presets.isEmpty())
        co_return;
    self->action(customRulesActionProvider)->putRules(self->_state->profileId, presets);
}

QCoro::Task<> CustomRulesView::quickEdit()
{
    // A copy of the list as last read. Rules that are still loading give no text to start from, so
    // no editor opens.
    const std::optional<QList<Rule>> rules = _state->content.rules;
    if (!rules)
        co_return;
    const AppLocalizations &texts = currentAppLocalizations();
    // The apply step captures the action and the id in place of the view, so it does not need the
    // view to be alive.
    const std::shared_ptr<CustomRulesAction> rulesAction = action(customRulesActionProvider);
    const qint64 profileId = _state->profileId;
    QuickEditApply apply = [rulesAction, profileId](const QString &text) -> QCoro::Task<> {
        // An exception thrown here is carried by the task to whoever awaits it, which is how the
        // editor learns that the text was refused.
        rulesAction->applyQuickEdit(profileId, text);
        co_return;
    };
    co_await showCustomQuickEdit(this, std::move(apply), encodeRuleList(*rules), texts.ruleListInvalid(),
                                 EditorSchema::rules, texts.rule());
}

QCoro::Task<> CustomRulesView::confirmDelete(qint64 id)
{
    QPointer<CustomRulesView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question{.text = texts.deleteTip(texts.rule()), .title = texts.tip()};
    const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
    // A dismissed dialog gives none, and none compares unequal to true just as false does, so only
    // an explicit yes deletes.
    if (!self || answer != true)
        co_return;
    self->action(customRulesActionProvider)->deleteRules(self->_state->profileId, {id});
}

void CustomRulesView::duplicate(qint64 id)
{
    action(customRulesActionProvider)->duplicateRules(_state->profileId, {id});
}

void fillCustomRulesRoutes(Routes &table)
{
    table.customProfile.rules = [](QWidget *parent, qint64 id) { return makeScreen<CustomRulesView>(id, parent); };
}
