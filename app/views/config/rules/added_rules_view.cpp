/*
 * Shows the global rules as a list that can be searched, selected, reordered and edited. A watch
 * on the rules and selection cells feeds setPageContent, which indexes changed rules before
 * refresh combines them with the query and the selection into the content that the scaffold, the
 * empty state and the rows are drawn from. Edits and selection changes go to AddedRulesAction
 * rather than into the page's own fields, while the query is kept locally. The coroutines hold the
 * page in a QPointer, because it can be destroyed while a dialog is open.
 */
#include "app/views/config/rules/added_rules_view.h"

#include "app/views/shared/form/list_editor_page.h"
#include "app/views/shared/form/rule_dialog.h"
#include "app/views/shared/form/rule_item.h"
#include "app/views/shared/form/rule_preset_sheet.h"
#include "app/foundation/base/unique_id.h"
#include "app/icons/extend_glyphs.h"
#include "app/icons/form_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/actions/added_rules_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/screen_support/page_scopes.h"
#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/route/pop_scope.h"
#include "platform/ui/scope/scopes.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The rule row is the one child of its list row by this name.
const QString kRuleRowName = u"ruleRow"_s;

// The list between its insets: 16 at the sides, the docked bars' inset plus
// 16 below.
class RulesColumn final : public ui::VStack
{
public:
    explicit RulesColumn(SuperSliverReorderableList *list)
        : VStack(nullptr, {.padding = QMargins(16, 0, 16, 16)})
    {
        add(list);
        // The inset is cut to whole pixels: 34.5 gives 34 + 16 = 50 below. With the 0.0 fallback
        // the padding equals the one set at construction.
        onScope<ui::BottomInsetScope>([this](double inset) { setPadding(QMargins(16, 0, 16, int(inset) + 16)); },
                                      0.0);
    }
};

// One list row: the rule row in its position scope, with the key and id it
// shows now. A row that scrolls out is given the next rule that scrolls in.
class RuleRowHost final : public ui::View
{
public:
    using Intent = std::function<void(const RuleRowHost &)>;

    // The intents are told the host, which knows what it shows now.
    RuleRowHost(const Intent &onSelected, const Intent &onPressed, ItemPosition position)
        : _position(new ItemPositionProvider(this, position))
        , _item(new RuleItem({.onSelected = [this, onSelected] { onSelected(*this); },
                              .onPressed = [this, onPressed](const Rule &) { onPressed(*this); }},
                             this))
    {
        // AddedRulesView::row looks the item up by this name among the host's direct children.
        // Nested any deeper it would not be found, and selection changes would no longer reach the
        // built row.
        _item->setObjectName(kRuleRowName);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(_item);
    }

    // Serves a new host and a recycled one alike, so whatever differs between rows has to be set
    // here. The two callbacks were bound once, at construction, and read key() and id() when they
    // fire; a stale id here would open the wrong rule.
    void showRule(const QString &key, qint64 id, ItemPosition position, const RuleItemContent &content)
    {
        setObjectName(key);
        _key = key;
        _id = id;
        _position->setValue(position);
        _item->setContent(content);
    }

    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] qint64 id() const { return _id; }

private:
    ItemPositionProvider *_position;
    RuleItem *_item;
    QString _key;
    qint64 _id = 0;
};

SearchFields searchFieldsOf(const Rule &rule)
{
    SearchFields fields;
    for (const QString &field : rule.searchFields())
        fields.append(field);
    return fields;
}

} // namespace

AddedRulesView::AddedRulesView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
    , _key(uniqueId())
{
    const AppLocalizations &texts = currentAppLocalizations();
    SuperSliverReorderableList::Options options;
    // The parent named here is the lambda's own parameter and hides the page's constructor
    // argument.
    options.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *parent) {
        return commonProxyDecorator(row, lift, parent);
    };
    options.reuseRow = [this](QWidget *row, int index) { return showRow(row, index); };
    // The list starts with no rows; refresh sets the count once the rules have arrived.
    _list = new SuperSliverReorderableList(
        [this](int index) { return buildRow(index); }, 0,
        [this](int from, int to) {
            // The indexes count shown rows but are handed on as positions in the global rules. The
            // two agree while the full list is shown in its order, which a search breaks, so a
            // drop is ignored whenever the content is not draggable.
            if (!_content.draggable)
                return;
            action(addedRulesActionProvider)->move(from, to);
        },
        options);
    // A controller from the caller is used as it is and not owned; without one the page makes its
    // own and keeps it in _ownController.
    if (!controller) {
        _ownController = sheetScrollController(parent);
        controller = _ownController.get();
    }
    _scroll = new ScrollView(nullptr, controller);
    _scroll->setWidget(new RulesColumn(_list));

    auto *empty = new NullStatus({.title = texts.nullTip(texts.rule()), .illustration = NullStatusIllustration::rules});
    // The empty title is composed of messages: composed again in a new
    // language.
    onTexts([empty] {
        const AppLocalizations &now = currentAppLocalizations();
        empty->setContent({.title = now.nullTip(now.rule()), .illustration = NullStatusIllustration::rules});
    });
    _switcher = new NullStatusSwitcher(empty, _scroll, {.loading = true});
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _switcher), {.title = texts.addedRules()});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);

    // The answer says whether the page may close. With a selection, clearSelection returns true
    // and the answer is false, so the first Back ends selecting and the next one leaves. A page
    // that is already gone does not hold the route back.
    new ui::CommonPopScope(this, [self = QPointer<AddedRulesView>(this)](QWidget *) -> QCoro::Task<bool> {
        co_return !self || !self->clearSelection();
    });

    // Registered last, because setPageContent uses the list, the switcher and the scaffold, which
    // must exist before the first content comes in.
    watch().part([this](cells::Ref &ref) { setPageContent(addedRulesPageContent(ref, _key)); });
}

AddedRulesView::~AddedRulesView() = default;

// Tells a change of the rules from a change of the selection alone, so that toggling one row
// neither indexes the rules again nor reloads the list.
void AddedRulesView::setPageContent(const AddedRulesPageContent &content)
{
    const bool rulesChanged = content.rules != _page.rules;
    _page = content;
    if (rulesChanged) {
        // Must come before refresh, which reads the keys and search texts and finds rules through
        // the index.
        indexRules();
        refresh();
        // An edited rule keeps its id and so its key, and refresh compares rows by key and
        // position alone. The reload has the list take up the new values whatever that comparison
        // found.
        _list->reload();
    } else {
        refresh();
    }
}

// Keeps three containers in step with the rules: entry i of _keys and of _searchTexts belongs to
// rule i, and _index maps its key back to i. Rules with ids 7 and 3 give the keys "7", "3" and the
// index 7 to 0, 3 to 1.
void AddedRulesView::indexRules()
{
    _keys.reset();
    _searchTexts.clear();
    _index.clear();
    // Leaves _keys unset while the rules have not loaded, which differs from the set but empty
    // list of a user without rules.
    if (!_page.rules)
        return;
    _keys.emplace();
    _keys->reserve(_page.rules->size());
    _searchTexts.reserve(_page.rules->size());
    QSet<qint64> seen;
    for (qsizetype i = 0; i < _page.rules->size(); ++i) {
        const Rule &rule = _page.rules->at(i);
        const QString key = addedrulescontent::keyOf(rule);
        _keys->append(key);
        _index.insert(key, i);
        _searchTexts.append(_texts.textOf(rule.id, rule, &searchFieldsOf));
        seen.insert(rule.id);
    }
    // Lets go of the search texts of rules that are no longer in the list, so the store does not
    // grow with each deleted rule.
    _texts.retain(seen);
}

// Derives the content anew from the keys, the query and the selection, then picks the cheapest
// update of the list: a new item count, a reload, or new content for the rows already built.
void AddedRulesView::refresh()
{
    // Copied before _content is replaced, since the choice at the end compares the two. The
    // arrived value is likewise taken from the old content and so carries over from call to call.
    const form::ListEditorContent previous = _content;
    _content = form::listEditorContent({.keys = _keys,
                                        .searchTexts = _searchTexts,
                                        .arrived = _content.arrived,
                                        .searchable = true,
                                        .query = _query,
                                        .selection = _page.selection});
    // Reads the selecting and delete state from _content, so it has to follow the assignment.
    applyScaffold();
    switch (_content.body) {
    case form::ListEditorBody::nothing:
        _switcher->setState({.loading = true});
        break;
    case form::ListEditorBody::empty:
        _switcher->setState({.loading = false, .isEmpty = true});
        break;
    case form::ListEditorBody::noResults:
        _switcher->setState({.loading = false, .isEmpty = true, .isSearching = true});
        break;
    case form::ListEditorBody::list:
        _switcher->setState({.loading = false});
        break;
    }
    // Selected flags are left out of the comparison on purpose of the in-place path: a row whose
    // flag alone differs still counts as the same row.
    const bool sameRows = previous.rows.size() == _content.rows.size() &&
                          std::equal(previous.rows.begin(), previous.rows.end(), _content.rows.begin(),
                                     [](const form::ListEditorRowContent &a, const form::ListEditorRowContent &b) {
                                         return a.key == b.key && a.position == b.position;
                                     });
    // Draggable counts too, because the drag listener is attached in buildRow and the in-place
    // update below can neither add nor remove it.
    if (!sameRows || previous.draggable != _content.draggable) {
        // A move turns rows 7, 3 into 3, 7 and leaves the count at 2, so the count cannot announce
        // it and a reload is needed.
        if (_list->itemCount() != int(_content.rows.size()))
            _list->setItemCount(int(_content.rows.size()));
        else
            _list->reload();
        return;
    }
    // Only the selection moved: the built rows take it in place.
    for (int i = 0; i < int(_content.rows.size()); ++i) {
        // Null for a row that is not built; such a row gets its current content from showRow when
        // it scrolls in.
        RuleItem *item = row(i);
        const Rule *rule = ruleOf(_content.rows.at(i).key);
        if (item && rule) {
            item->setContent({.rule = *rule,
                              .isSelected = _content.rows.at(i).selected,
                              .isSelecting = _content.selecting,
                              .allowMatchTarget = true});
        }
    }
}

// Runs on each refresh, so also on each new query, but replaces the scaffold's content only when
// the selecting or delete state differs from the one last applied. The first call goes through
// because _applied is still empty.
void AddedRulesView::applyScaffold()
{
    const auto applied = std::make_tuple(_content.selecting, _content.deleteEnabled, true);
    if (_applied == applied)
        return;
    _applied = applied;
    const AppLocalizations &texts = currentAppLocalizations();
    CommonScaffoldContent content{.title = texts.addedRules()};
    if (_content.selecting) {
        content.selectionActions = form::selectionBarActions(
            _content.deleteEnabled, [this] { cells::spawn(deleteSelected(), u"deleting added rules"_s); }, [this] { selectAll(); });
    } else {
        IconButtonData addButton;
        addButton.glyph = formglyphs::plusCircle();
        addButton.tooltip = texts.add();
        addButton.onPressed = Callback<void()>([this] { cells::spawn(add(), u"adding a rule"_s); });
        IconButtonData quick;
        quick.glyph = extendglyphs::bolt();
        quick.tooltip = texts.quickActions();
        quick.onPressed = Callback<void()>([this] { cells::spawn(quickActions(), u"adding preset rules"_s); });
        content.barActions = {addButton, quick};
    }
    // Set in both modes, so a search can go on while rows are selected.
    content.searchState = AppBarSearchState{
        .onSearch = Callback<void(const QString &)>([this](const QString &text) { setQuery(text); })};
    _scaffold->setContent(std::move(content));
}

// The pointer leads into _page.rules and is dead after the next setPageContent. Copy the rule
// before a co_await, as edit does.
const Rule *AddedRulesView::ruleOf(const QString &key) const
{
    const auto at = _index.constFind(key);
    return _page.rules && at != _index.cend() ? &_page.rules->at(*at) : nullptr;
}

QWidget *AddedRulesView::buildRow(int index)
{
    // The list asks for a widget by index, so an index without a rule gets an empty one instead of
    // null.
    if (index < 0 || index >= _content.rows.size() || !ruleOf(_content.rows.at(index).key))
        return new QWidget;
    // The callbacks take the key and id from the host they are given, not from index, which is
    // outdated once the host is reused for another row.
    auto *host = new RuleRowHost([this](const RuleRowHost &shown) { toggle(shown.key()); },
                                 [this](const RuleRowHost &shown) {
                                     cells::spawn(edit(shown.id()), u"editing a rule"_s);
                                 },
                                 _content.rows.at(index).position);
    (void)showRow(host, index);
    if (_content.draggable)
        new DragStartListener(host, DragStartListener::Kind::delayed);
    return host;
}

// Each check returns before the host is touched, so false means the row still shows what it did.
// The cast turns away the plain widget buildRow gives for an index without a rule.
bool AddedRulesView::showRow(QWidget *row, int index)
{
    auto *host = dynamic_cast<RuleRowHost *>(row);
    if (!host || index < 0 || index >= _content.rows.size())
        return false;
    const form::ListEditorRowContent &shown = _content.rows.at(index);
    const Rule *rule = ruleOf(shown.key);
    if (!rule)
        return false;
    host->showRule(shown.key, rule->id, shown.position,
                   {.rule = *rule,
                    .isSelected = shown.selected,
                    .isSelecting = _content.selecting,
                    .allowMatchTarget = true});
    return true;
}

// Null both for a row that is not built and for the empty placeholder, which has no child of that
// name.
RuleItem *AddedRulesView::row(int index) const
{
    QWidget *host = _list->rowWidget(index);
    return host ? host->findChild<RuleItem *>(kRuleRowName, Qt::FindDirectChildrenOnly) : nullptr;
}

void AddedRulesView::setQuery(const QString &text)
{
    SearchQuery next(text);
    // Compares the parsed queries, so typing that leaves the query equal does not redraw the list.
    if (next == _query)
        return;
    _query = std::move(next);
    refresh();
}

QCoro::Task<> AddedRulesView::add()
{
    QPointer<AddedRulesView> self(this);
    const std::optional<Rule> rule = co_await AddOrEditRuleDialog::show(this, std::nullopt);
    // The dialog gives no rule when it is dismissed, and then nothing is written.
    if (self && rule)
        self->action(addedRulesActionProvider)->put(*rule);
}

QCoro::Task<> AddedRulesView::edit(qint64 id)
{
    // Copied by value because the rules can be replaced while the dialog is open. An id that has
    // left the list since the press ends the edit without a dialog.
    std::optional<Rule> edited;
    if (const Rule *rule = ruleOf(QString::number(id)))
        edited = *rule;
    if (!edited)
        co_return;
    QPointer<AddedRulesView> self(this);
    const std::optional<Rule> rule = co_await AddOrEditRuleDialog::show(this, edited);
    if (self && rule)
        self->action(addedRulesActionProvider)->put(*rule);
}

QCoro::Task<> AddedRulesView::quickActions()
{
    QPointer<AddedRulesView> self(this);
    const QList<Rule> rules = co_await RulePresetSheet::show(this);
    if (self && !rules.isEmpty())
        self->action(addedRulesActionProvider)->putAll(rules);
}

// Sends the whole next selection rather than the one change. The row is redrawn when the selection
// cell reports back through the watch.
void AddedRulesView::toggle(const QString &key)
{
    const QSet<QString> next = form::toggledSelection(_page.selection, key);
    action(addedRulesActionProvider)->select(_key, addedrulescontent::idsOf(QStringList(next.begin(), next.end())));
}

void AddedRulesView::selectAll()
{
    // Takes the shown content and the selection separately, as a search can leave selected rules
    // out of sight.
    const QSet<QString> next = form::selectAllSelection(_content, _page.selection);
    action(addedRulesActionProvider)->select(_key, addedrulescontent::idsOf(QStringList(next.begin(), next.end())));
}

// The result tells the pop scope whether Back has been used up by the selection.
bool AddedRulesView::clearSelection()
{
    if (!_content.selecting)
        return false;
    action(addedRulesActionProvider)->select(_key, {});
    return true;
}

QCoro::Task<> AddedRulesView::deleteSelected()
{
    QPointer<AddedRulesView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question{.text = texts.deleteMultipTip(texts.rule()), .title = texts.tip()};
    const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
    // A dismissed dialog gives an empty optional, which also differs from true, so it counts as a
    // refusal.
    if (!self || answer != true)
        co_return;
    // Worked out after the answer, from the content of that moment, and before the first write,
    // since deleting can change both _content and the selection it is computed from. The kept keys
    // stay selected.
    const form::ListEditorDeletion deletion = form::listEditorDeletion(self->_content, self->_page.selection);
    const std::shared_ptr<AddedRulesAction> rules = self->action(addedRulesActionProvider);
    rules->deleteRules(addedrulescontent::idsOf(deletion.deleted));
    rules->select(self->_key, addedrulescontent::idsOf(QStringList(deletion.kept.begin(), deletion.kept.end())));
}
