/*
 * Shows the added rules as a reorderable, selectable list with header buttons above and the target
 * and global rules rows below. Content comes in through setContent, which refreshes only as much
 * as the change needs; presses, drags and the back action go out as intents. The stored content
 * changes only in setContent, so the owner has to answer an intent with new content. Row handlers
 * carry rule ids, while moves are given as list positions.
 */
#include "app/views/profiles/extend/standard_content.h"
#include "app/icons/kit_glyphs.h"

#include "app/screen_support/page_scopes.h"
#include "app/icons/extend_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/views/profiles/extend/match_target_item.h"
#include "app/views/shared/form/rule_item.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/super_reorderable_list.h"

#include "platform/ui/route/pop_scope.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace extendview {

namespace standarddetail {

// The rule row is the one child of its list row by this name.
const QString kRuleRowName = QStringLiteral("ruleRow");

Button *iconButton(const Glyph &glyph, const QString &tooltip, std::function<void()> onPressed)
{
    auto *button = new Button(ButtonKind::icon);
    button->setIcon(glyph);
    button->setTooltip(tooltip);
    button->setOnPressed(std::move(onPressed));
    return button;
}

// An added rule as the form kit's rule row shows it: a MATCH target is
// allowed, and nothing checks the target against the profile's groups.
RuleItemContent itemContentOf(const RuleRowContent &row, bool selecting)
{
    return {.rule = row.rule, .isSelected = row.selected, .isSelecting = selecting, .allowMatchTarget = true};
}

} // namespace standarddetail

StandardContent::StandardContent(QString selectionKey, StandardIntents intents, QWidget *parent)
    : ui::View(parent)
    , _selectionKey(std::move(selectionKey))
    , _intents(std::move(intents))
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(0);

    _headerActions = new QWidget;
    auto *actions = new QHBoxLayout(_headerActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    column->addWidget(new ListHeader(texts.addedRules(), {_headerActions}, QMarginsF(16, 0, 16, 0)));
    column->addSpacing(8);

    // Starts with no rows; setContent supplies the count, and buildRow reads the stored content
    // for the index it is asked for.
    _list = new SuperSliverReorderableList(
        [this](int index) { return buildRow(index); }, 0,
        [this](int from, int to) {
            if (_intents.move)
                _intents.move(from, to);
        },
        SuperSliverReorderableList::Options{
            .autoScrollerVelocityScalar = 50,
            .proxyDecorator = [](QWidget *row, ui::Animation &lift,
                                 QWidget *parent) { return commonProxyDecorator(row, lift, parent); },
        });
    auto *listRow = new QHBoxLayout;
    listRow->setContentsMargins(16, 0, 16, 0);
    listRow->addWidget(_list);
    column->addLayout(listRow);
    column->addSpacing(16);

    _matchTarget = new MatchTargetItem([this] { call(_intents.selectMatchTarget); }, this);
    // The rows carry their own side insets.
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(_matchTarget);
    _globalRules = new MoreActionButton(texts.controlGlobalAddedRules(), [this] { call(_intents.openGlobalRules); });
    rows->addWidget(_globalRules);
    column->addLayout(rows);

    // The guard covers a widget that is gone by the time the coroutine runs: then the pop is
    // allowed. Otherwise handleBack decides, so back first clears a selection and leaves only once
    // there is none.
    new ui::CommonPopScope(this, [self = QPointer<StandardContent>(this)](QWidget *) -> QCoro::Task<bool> {
        co_return !self || self->handleBack();
    });
}

// Each intent is optional, and an empty std::function would throw when called.
void StandardContent::call(const std::function<void()> &intent)
{
    if (intent)
        intent();
}

void StandardContent::setContent(const AddedRulesContent &content)
{
    if (content == _content)
        return;
    // Compared before _content is replaced. Only the rules count here, so a change that leaves
    // them equal updates the rows in place.
    const bool listChanged = content.rules != _content.rules;
    // Must be stored before the list is touched, because buildRow takes its data from here.
    _content = content;
    rebuildHeader();
    // Going from 3 rows to 4 sets the new count; 3 rows in another order keep the count, so the
    // list is told to reload; a tick on one row takes the last branch.
    if (listChanged && _list->itemCount() != int(_content.rows.size())) {
        _list->setItemCount(int(_content.rows.size()));
    } else if (listChanged) {
        _list->reload();
    } else {
        for (int i = 0; i < int(_content.rows.size()); ++i) {
            // Rows the list has no widget for are skipped; they get the current content when
            // buildRow makes them.
            if (RuleItem *r = row(i))
                r->setContent(standarddetail::itemContentOf(_content.rows.at(i), _content.selecting));
        }
    }
}

void StandardContent::rebuildHeader()
{
    // Selection changes that leave the same actions keep the buttons.
    if (_content.actions == _shownActions)
        return;
    _shownActions = _content.actions;
    // A button may be the one whose press changed the selection: it goes
    // once its press has returned.
    for (Button *button : std::as_const(_buttons)) {
        button->hide();
        button->deleteLater();
    }
    _buttons.clear();
    const AppLocalizations &texts = currentAppLocalizations();
    for (const HeaderAction action : _shownActions) {
        Button *button = nullptr;
        switch (action) {
        case HeaderAction::quickActions:
            button = standarddetail::iconButton(extendglyphs::bolt(), texts.quickActions(),
                                                [this] { call(_intents.quickActions); });
            break;
        case HeaderAction::add:
            button = standarddetail::iconButton(kitglyphs::plus(), texts.add(), [this] { call(_intents.add); });
            break;
        case HeaderAction::remove:
            button =
                standarddetail::iconButton(extendglyphs::remove(), texts.delete_(), [this] { call(_intents.remove); });
            break;
        case HeaderAction::selectAll:
            button = new Button(ButtonKind::filled);
            button->setLabel(texts.selectAll());
            button->setOnPressed([this] { call(_intents.selectAll); });
            break;
        }
        _headerActions->layout()->addWidget(button);
        // Appended in step with _shownActions, which headerButton relies on to match an action to
        // its button.
        _buttons.append(button);
    }
}

QWidget *StandardContent::buildRow(int index)
{
    if (index < 0 || index >= _content.rows.size())
        return nullptr;
    // The handlers hold the id, not the index: after a move the index could point at another rule.
    const qint64 id = _content.rows.at(index).id;
    auto *host = new ui::View;
    new ItemPositionProvider(host, itemPositionOf(index, int(_content.rows.size())));
    auto *r = new RuleItem({.onSelected = [this, id] { toggle(id); }, .onPressed = [this, id](const Rule &) { tap(id); }},
                           host);
    r->setObjectName(standarddetail::kRuleRowName);
    r->setContent(standarddetail::itemContentOf(_content.rows.at(index), _content.selecting));
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(r);
    new DragStartListener(host, DragStartListener::Kind::delayed);
    return host;
}

Button *StandardContent::headerButton(HeaderAction action) const
{
    const qsizetype at = _shownActions.indexOf(action);
    // With the actions add and remove shown, remove is found at 1 and gives the second button; an
    // action not shown gives -1 and so null.
    return at < 0 ? nullptr : _buttons.at(at);
}

RuleItem *StandardContent::row(int index) const
{
    QWidget *host = _list->rowWidget(index);
    if (!host)
        return nullptr;
    // Looks only at the host's direct children, by the name set in buildRow; the cast gives null
    // if that child is not a RuleItem.
    return dynamic_cast<RuleItem *>(
        host->findChild<QWidget *>(standarddetail::kRuleRowName, Qt::FindDirectChildrenOnly));
}

void StandardContent::toggle(qint64 ruleId)
{
    if (_intents.toggle)
        _intents.toggle(ruleId);
}

void StandardContent::tap(qint64 ruleId)
{
    if (_content.selecting) {
        toggle(ruleId);
        return;
    }
    if (_intents.edit)
        _intents.edit(ruleId);
}

bool StandardContent::handleBack()
{
    if (!_content.selecting)
        return true;
    // The answer stays false even if this intent brings in new content with selecting off, so one
    // back never both clears and leaves.
    call(_intents.clearSelection);
    return false;
}

} // namespace extendview
