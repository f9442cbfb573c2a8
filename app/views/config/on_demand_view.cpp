/*
 * Builds the page once, then keeps it in step with the watched content. User commands don't touch
 * the widgets: they go to the settings action, and the changed cells come back through setContent,
 * which compares them with the last content and updates only what differs. The dialogs and the
 * permission request run as spawned coroutines, so the page may be gone when they resume. _content
 * and _rows are the shared state that the row builder, the commands and the button styling read.
 */
#include "app/views/config/on_demand_view.h"

#include "app/foundation/base/unique_id.h"
#include "app/l10n/l10n.h"
#include "app/views/config/config_style.h"
#include "app/actions/settings_action.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/edit_view.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/screen_support/page_scopes.h"
#include "app/widgets/text/text.h"

#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A row of the list with its place in the group.
class SsidSlot final : public ui::View
{
public:
    SsidSlot(QWidget *row, ItemPosition position)
    {
        new ItemPositionProvider(this, position);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(row);
        _row = row;
    }
    // Claimed for every row, since whether the wrapped row depends on the width is only asked when
    // a height is needed.
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // A title may wrap to a second line, so the height must follow the width; a row without
        // that dependence gives its size hint.
        return _row->hasHeightForWidth() ? _row->heightForWidth(width) : _row->sizeHint().height();
    }

private:
    QWidget *_row;
};

TooltipText *twoLines(const QString &text)
{
    return new TooltipText({.text = text, .maxLines = 2, .overflow = TextOverflow::ellipsis});
}

} // namespace

OnDemandView::OnDemandView(QWidget *parent)
    : Screen(parent)
    , _selectionKey(uniqueId())
{
    const AppLocalizations &texts = currentAppLocalizations();

    _authorize = new Button(ButtonKind::filled);
    _authorize->setOnPressed([this] { tapAuthorize(); });
    // Sized before its row measures it.
    styleAuthorize();
    auto *permission = new ListItem({.title = twoLines(texts.locationPermission()), .trailing = _authorize});

    _add = new Button(ButtonKind::icon);
    _add->setIcon(editAddGlyph());
    _add->setTooltip(texts.add());
    _add->setOnPressed([this] { addOrUpdate(std::nullopt); });
    _delete = new Button(ButtonKind::icon);
    _delete->setIcon(editDeleteGlyph());
    _delete->setTooltip(texts.delete_());
    _delete->setOnPressed([this] { deleteSelected(); });
    _selectAll = new Button(ButtonKind::filled);
    _selectAll->setLabel(texts.selectAll());
    _selectAll->setOnPressed([this] { selectAll(); });

    _empty = new NullStatus({.title = texts.ssidsEmpty(), .illustration = NullStatusIllustration::wifi});
    // It fills what it is given: the page's column gives it a fixed room.
    _empty->setFixedHeight(defaultOnDemandPage.emptyHeight);
    // Starts with no items; setContent gives the real count once rows are known.
    _list = new SuperSliverReorderableList([this](int index) { return buildRow(index); }, 0,
                                           [this](int from, int to) { reorder(from, to); });

    _column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 20)});
    _column->add(generateSectionV3({permission}, texts.prerequisites(), texts.locationPermissionDesc()));
    _column->add(new ListHeader(texts.excludeSsids(), {_add, _delete, _selectAll}));
    _column->add(_empty);
    _column->add(_list);
    _column->add(new ListFooter(texts.excludeSsidsDesc()));

    auto *body = new ScrollView;
    body->setObjectName(QStringLiteral("onDemandBody"));
    body->setWidget(_column);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new BaseScaffold(this, texts.onDemand(), new AppBarClearance(nullptr, body)));

    // Comes last because setContent uses the buttons, the column and the list without null checks.
    watch().part([this](cells::Ref &ref) { setContent(onDemandContent(ref, _selectionKey)); });
}

void OnDemandView::setContent(const OnDemandContent &content)
{
    // _built lets the first content through even when it equals the default one (denied, no names,
    // no selection); otherwise the buttons and the empty state would never be set up.
    if (_built && content == _content)
        return;
    // Worked out before _content is overwritten, as the old permission is needed for the
    // comparison.
    const bool permissionChanged = !_built || content.permission != _content.permission;
    _built = true;
    _content = content;

    const QList<ondemand::HeaderAction> actions = ondemand::headerActions(content);
    _add->setVisible(actions.contains(ondemand::HeaderAction::add));
    _delete->setVisible(actions.contains(ondemand::HeaderAction::remove));
    _selectAll->setVisible(actions.contains(ondemand::HeaderAction::selectAll));

    const QList<ExcludedSsidRowContent> rows = ondemand::rows(content);
    if (rows != _rows) {
        const bool recount = rows.size() != _rows.size();
        // Stored before the list is told, because buildRow reads _rows and would otherwise build
        // from the old entries.
        _rows = rows;
        // Going from 3 names to 4 sets a new count; selecting one of 3 or swapping two keeps the
        // count and only reloads.
        if (recount)
            _list->setItemCount(int(_rows.size()));
        else
            _list->reload();
    }
    // Exactly one of the two is shown, without animation.
    _column->toggle(_empty, _rows.isEmpty(), ui::Anim::instant);
    _column->toggle(_list, !_rows.isEmpty(), ui::Anim::instant);

    if (permissionChanged)
        styleAuthorize();
}

QWidget *OnDemandView::buildRow(int index)
{
    // The index must lie within _rows. The handlers below capture the name and not the index, so
    // they still mean the same entry after a reorder.
    const ExcludedSsidRowContent row = _rows.at(index);
    auto *item = new SelectedDecorationListItem({.selected = row.selected,
                                                 .selecting = _content.selecting(),
                                                 .title = twoLines(row.ssid),
                                                 .onSelected = [this, ssid = row.ssid] { toggleSelected(ssid); },
                                                 .onPressed = [this, ssid = row.ssid] { tapRow(ssid); }});
    new DragStartListener(item, DragStartListener::Kind::delayed);
    return new SsidSlot(item, row.position);
}

void OnDemandView::lookChanged()
{
    // Before the first content there is no known permission to style for; setContent does it then.
    if (_built)
        styleAuthorize();
}

void OnDemandView::styleAuthorize()
{
    const AppLocalizations &texts = currentAppLocalizations();
    // As wide as the wider label, so that it keeps its width when the
    // permission changes.
    int width = 0;
    // Measures on the button itself, which leaves the last label on it, so the real one must be
    // set afterwards. Label widths of 80 and 120 give a minimum of 120 for either permission.
    for (const QString &label : ondemand::authorizeLabels(texts)) {
        _authorize->setLabel(label);
        width = std::max(width, _authorize->sizeHint().width());
    }
    _authorize->setLabel(ondemand::authorizeLabel(_content.permission, texts));
    _authorize->setMinimumWidth(width);
    // Stays default when granted, so that setting it replaces the error colours of an earlier
    // refusal. The colours come from the current look, which is why lookChanged runs this again.
    ButtonStyle style;
    if (_content.permission != WifiSsidPermission::granted) {
        const ui::Look &l = look();
        style.background = l.color(&colour::ColorScheme::error);
        style.foreground = l.color(&colour::ColorScheme::onError);
    }
    _authorize->setStyle(style);
    _authorize->updateGeometry();
}

void OnDemandView::addOrUpdate(const std::optional<QString> &editing)
{
    cells::spawn(askSsid(editing), QStringLiteral("editing an excluded SSID"));
}

// Takes `editing` by value: the coroutine goes on after its caller has returned, when a reference
// could dangle.
QCoro::Task<> OnDemandView::askSsid(std::optional<QString> editing)
{
    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<OnDemandView> self(this);
    // A copy, which the validator also captures, so the check doesn't shift if the list changes
    // while the dialog is open.
    const QStringList opened = _content.ssids;
    auto *dialog = new InputDialog({.title = editing ? texts.editSsid() : texts.addSsid(),
                                    .value = editing.value_or(QString()),
                                    .validator = [opened, editing](const QString &text) {
                                        return ondemand::checkSsid(text, opened, editing, currentAppLocalizations());
                                    },
                                    .maxLength = ondemand::kSsidMaxLength});
    const std::optional<QString> entered = co_await showCommonDialog<QString>(dialog, this);
    // Stops when the page is gone, when the dialog gave no value, or when an edit left the name as
    // it was: editing "Home" to "Home" writes nothing.
    if (!self || !entered || (editing && *entered == *editing))
        co_return;
    if (editing)
        self->action(settingsActionProvider)->replaceExcludedSsid(*editing, *entered);
    else
        self->action(settingsActionProvider)->addExcludedSsid(*entered);
}

void OnDemandView::tapRow(const QString &ssid)
{
    // While something is selected a tap extends or shrinks the selection; taking out the last name
    // brings back tap to edit.
    if (_content.selecting())
        toggleSelected(ssid);
    else
        addOrUpdate(ssid);
}

void OnDemandView::toggleSelected(const QString &ssid)
{
    // Only the cell is written; the rows change when the new selection arrives in setContent.
    action(settingsActionProvider)
        ->setExcludedSsidSelection(_selectionKey, ondemand::selectionToggled(_content.selection, ssid));
}

void OnDemandView::deleteSelected()
{
    const auto settings = action(settingsActionProvider);
    // Removal comes first because it needs the selection. Clearing it afterwards ends selection
    // mode, so the header returns to Add.
    settings->removeExcludedSsids(_content.selection);
    settings->setExcludedSsidSelection(_selectionKey, {});
}

void OnDemandView::selectAll()
{
    action(settingsActionProvider)
        ->setExcludedSsidSelection(_selectionKey, ondemand::selectAllToggled(_content.ssids, _content.selection));
}

void OnDemandView::reorder(int from, int to)
{
    // Both indexes pass through unchanged, so the list and moveExcludedSsid must agree on what
    // `to` counts.
    action(settingsActionProvider)->moveExcludedSsid(from, to);
}

void OnDemandView::tapAuthorize()
{
    // No default case, so a compiler that checks enum switches can point here when a permission
    // value is added.
    switch (_content.permission) {
    case WifiSsidPermission::granted:
        return;
    case WifiSsidPermission::permanentlyDenied:
        cells::spawn(showGuide(), QStringLiteral("location permission guide"));
        return;
    case WifiSsidPermission::denied:
        cells::spawn(requestPermission(), QStringLiteral("location permission"));
        return;
    }
}

QCoro::Task<> OnDemandView::requestPermission()
{
    // The page can be closed while the system's question is open; the pointer then turns null and
    // nothing more is shown.
    QPointer<OnDemandView> self(this);
    const auto settings = action(settingsActionProvider);
    auto asking = settings->requestLocationPermission();
    const std::optional<WifiSsidPermission> answer = co_await std::move(asking);
    if (!self || !answer)
        co_return;
    // Asked again here because the answer may differ from the permission the tap started with.
    if (*answer == WifiSsidPermission::permanentlyDenied) {
        co_await self->showGuide();
        co_return;
    }
    // A granted answer needs no step here: the button is restyled when the watched permission
    // changes.
    if (*answer != WifiSsidPermission::denied)
        co_return;
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog denied{.text = texts.locationPermissionDeniedMessage(),
                         .title = texts.locationPermissionRequired(),
                         .confirmText = texts.go(),
                         .cancelText = texts.cancel()};
    auto showing = showMessageDialog(std::move(denied));
    (void)co_await std::move(showing);
}

QCoro::Task<> OnDemandView::showGuide()
{
    // No member is used after the await, so this coroutine keeps no pointer to the page.
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog guide{.text = texts.locationPermissionGuide(),
                        .title = texts.locationPermissionRequired(),
                        .confirmText = texts.confirm(),
                        .cancelable = false};
    auto showing = showMessageDialog(std::move(guide));
    (void)co_await std::move(showing);
}
