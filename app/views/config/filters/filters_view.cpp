/*
 * Wires the filter list of the settings into a generic list editor page. The callbacks made in
 * paramsOf and the page share one State: itemsOf stores the list it hands to the page, and
 * reordering, deleting and the dialog start from that stored list. Each change computes a whole
 * new list with the filterscontent functions and passes it to setFilters.
 */
#include "app/views/config/filters/filters_view.h"

#include "app/l10n/l10n.h"
#include "app/actions/filters_action.h"
#include "app/views/config/filters/filter_dialog.h"
#include "app/views/config/filters/filters_content.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/text/filter_regex_text.h"
#include "app/widgets/text/text.h"
#include "platform/cells/task.h"

#include <QPointer>
#include <QVBoxLayout>

namespace filtersview {

// What the page's callbacks share: the filters last shown and the page.
struct State
{
    // Written by itemsOf whenever it runs and empty until then, so an edit before that finds no
    // filter.
    QList<Filter> filters;
    // Null until the constructor body runs and again once the page is destroyed, so the callbacks
    // test it before use.
    QPointer<FiltersView> view;
};

} // namespace filtersview

FilterItem::FilterItem(const Filter &filter, const form::ListEditorRowState &state, std::function<void()> onEdit,
                       QWidget *parent)
    : ui::View(parent)
    , _item(new SelectedDecorationListItem(
          {.selected = state.selected,
           .selecting = state.selecting,
           .title = new TooltipText({.text = filter.label, .maxLines = 1, .overflow = TextOverflow::ellipsis}),
           .subtitle = new FilterRegexText(filter.regex),
           .onSelected = state.toggle,
           .onPressed = std::move(onEdit)},
          this))
{
    _item->setAccessibleName(filter.label);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_item);
}

namespace {

form::ListEditorPage<Filter, QString>::Params paramsOf(const std::shared_ptr<filtersview::State> &state)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const auto setFilters = [state](const QList<Filter> &filters) {
        if (state->view)
            state->view->action(filtersActionProvider)->setFilters(filters);
    };
    // Rows are keyed by label, so the set onDelete receives holds labels, and filters sharing a
    // label are deleted together.
    return {
        .title = texts.filters(),
        .itemsOf = [state](cells::Ref &ref) -> std::optional<QList<Filter>> {
            state->filters = filtersContent(ref).filters;
            return state->filters;
        },
        .itemBuilder = [state](const form::ListEditorItem<Filter> &item) -> QWidget * {
            // The label is captured, not the row's position, so editing still finds the filter
            // after the order has changed.
            const QString label = item.row.label;
            return new FilterItem(item.row, item.state, [state, label] {
                if (state->view)
                    cells::spawn(state->view->addOrUpdate(label), QStringLiteral("editing a filter"));
            });
        },
        .onReorder =
            [state, setFilters](int oldIndex, int newIndex) {
                setFilters(filterscontent::afterReorder(state->filters, oldIndex, newIndex));
            },
        .onAdd =
            [state] {
                if (state->view)
                    cells::spawn(state->view->addOrUpdate(std::nullopt), QStringLiteral("adding a filter"));
            },
        .onQuickEdit = {},
        .addMenuItems = {},
        .emptyText = texts.nullTip(texts.filters()),
        .itemExtent = std::nullopt,
        .keyOf = [](const Filter &filter) { return filter.label; },
        .onDelete = [state, setFilters](
                        const QSet<QString> &labels) { setFilters(filterscontent::afterDelete(state->filters, labels)); },
        .searchTextsOf = [](const Filter &filter) { return SearchFields{filter.label, filter.regex}; },
        .itemMenuOf = {},
        .keyText = {},
    };
}

} // namespace

FiltersView::FiltersView(QWidget *parent)
    : FiltersView(std::make_shared<filtersview::State>(), parent)
{
}

// The base is initialized first, while state still holds its pointer, and paramsOf copies that
// pointer into the callbacks; only then is it moved into _state.
FiltersView::FiltersView(std::shared_ptr<filtersview::State> state, QWidget *parent)
    : ListEditorPage(paramsOf(state), parent)
    , _state(std::move(state))
{
    _state->view = this;
}

FiltersView::~FiltersView() = default;

QCoro::Task<> FiltersView::addOrUpdate(std::optional<QString> label)
{
    std::optional<Filter> edited;
    if (label) {
        for (const Filter &filter : std::as_const(_state->filters)) {
            if (filter.label == *label) {
                edited = filter;
                break;
            }
        }
        // An unknown label opens no dialog; going on without a filter would show an empty form
        // titled as an addition.
        if (!edited)
            co_return;
    }
    QPointer<FiltersView> self(this);
    auto *dialog = new FilterDialog(container(), edited, filterscontent::labelsTaken(_state->filters, label));
    const std::optional<Filter> filter = co_await showCommonDialog<Filter>(dialog, this);
    if (!self || !filter)
        co_return;
    // The list is taken from the state after the wait, so one stored there while the dialog was
    // open is the one changed. If the edited label has vanished meanwhile, the list is passed on
    // unchanged.
    action(filtersActionProvider)
        ->setFilters(filterscontent::afterAddOrUpdate(self->_state->filters, *filter, label));
}
