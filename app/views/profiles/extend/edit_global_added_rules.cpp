/*
 * Shows a searchable list of global rules with one switch each, for a single profile. A watch part
 * reads the lists into `_lists` and `setQuery()` replaces `_query`; both then call `recompute()`,
 * which filters the rules and hands the result to `refresh()` to update the widgets. A flipped
 * switch goes out through the extend action and changes nothing held here, so the content follows
 * the watched lists.
 */
#include "app/views/profiles/extend/edit_global_added_rules.h"

#include "app/views/shared/form/rule_status_item.h"
#include "app/screen_support/page_scopes.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/extend_action.h"
#include "app/views/profiles/extend/rule_editors.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"

#include <QVBoxLayout>

namespace extendview {

EditGlobalAddedRules::EditGlobalAddedRules(qint64 profileId, QWidget *parent)
    : Screen(parent)
    , _profileId(profileId)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // With no page registered for this route, neither the button under the list nor the one in the
    // empty state is made, so nothing here can call `openAddedRules()`.
    const bool pageAvailable = bool(routeTable().rules.addedRules);

    auto *list = new ui::View;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(0);
    // The rows get a layout of their own, so that `refresh()` can append to it and still stay
    // above the button and the stretch.
    _rowsHost = new QVBoxLayout;
    _rowsHost->setContentsMargins(0, 0, 0, 0);
    _rowsHost->setSpacing(0);
    column->addLayout(_rowsHost);
    if (pageAvailable) {
        column->addSpacing(16);
        column->addWidget(new MoreActionButton(texts.goToConfigureAddedRules(), [this] { openAddedRules(); }));
    }
    column->addStretch(1);
    auto *scroll = new ScrollView;
    scroll->setWidget(list);

    Button *go = nullptr;
    if (pageAvailable) {
        go = new Button(ButtonKind::tonal);
        go->setLabel(texts.goToConfigureAddedRules());
        go->setOnPressed([this] { openAddedRules(); });
    }
    auto *empty = new NullStatus({.title = texts.nullTip(texts.rule()), .illustration = NullStatusIllustration::rules},
                                 go);
    _switcher = new NullStatusSwitcher(empty, scroll, {.loading = true});

    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _switcher),
                                   {.title = texts.editGlobalRules(),
                                    .searchState = AppBarSearchState{
                                        .onSearch = Callback<void(const QString &)>(
                                            [this](const QString &text) { setQuery(text); })}});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);

    // Registered last because the callback ends in `refresh()`, which needs `_rowsHost` and
    // `_switcher`.
    watch().part([this](cells::Ref &ref) {
        _lists = globalRulesLists(ref, _profileId);
        recompute();
    });
}

void EditGlobalAddedRules::setQuery(const QString &text)
{
    SearchQuery next(text);
    if (next == _query)
        return;
    _query = std::move(next);
    recompute();
}

void EditGlobalAddedRules::recompute()
{
    refresh(globalRulesContent(_lists.rules ? &*_lists.rules : nullptr,
                               _lists.disabled ? &*_lists.disabled : nullptr, _query, _searchTexts));
}

void EditGlobalAddedRules::refresh(GlobalRulesContent content)
{
    _content = std::move(content);
    QList<qint64> ids;
    for (const GlobalRuleRowContent &row : _content.rows)
        ids.append(row.id);
    // Widgets are rebuilt only when the ids or their order change; a flipped switch keeps them.
    // Filtering 4, 7, 9 down to 4, 9 rebuilds both rows, since each row's position in the list is
    // fixed when it is made.
    if (ids != _rowIds) {
        // The parent is the host made below, so deleting it takes the row along and leaves no
        // empty host in the layout.
        for (RuleStatusItem *row : std::as_const(_rows))
            delete row->parentWidget();
        _rows.clear();
        for (int i = 0; i < int(ids.size()); ++i) {
            const qint64 id = ids.at(i);
            auto *host = new ui::View;
            new ItemPositionProvider(host, itemPositionOf(i, int(ids.size())));
            auto *row = new RuleStatusItem([this, id](bool on) { setEnabled(id, on); }, host);
            auto *column = new QVBoxLayout(host);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(row);
            _rowsHost->addWidget(host);
            _rows.append(row);
        }
        _rowIds = ids;
    }
    // Rows and content have the same length and order by now, so one index serves both.
    for (int i = 0; i < int(_rows.size()); ++i)
        _rows.at(i)->setContent({_content.rows.at(i).rule, _content.rows.at(i).enabled});
    _switcher->setState(
        {.loading = _content.loading, .isEmpty = _content.rows.isEmpty(), .isSearching = _content.searching});
}

void EditGlobalAddedRules::setEnabled(qint64 ruleId, bool enabled)
{
    action(extendActionProvider)->setGlobalRuleEnabled(_profileId, ruleId, enabled);
}

void EditGlobalAddedRules::openAddedRules()
{
    openPageInSheet(this, routeTable().rules.addedRules);
}

} // namespace extendview
