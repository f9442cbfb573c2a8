/*
 * Fills the generic list editor page with the texts of one list-valued proxy field. The page's
 * callbacks and the view share a ValuesState: itemsOf stores the values it has just read there,
 * and adding, editing, reordering and deleting compute a complete new list from them. That list is
 * written with setStrings under the state's key. A row press or Add goes through addOrUpdate,
 * which awaits the entry dialog before it saves.
 */
#include "app/views/profiles/custom/proxy_values_view.h"

#include "app/foundation/base/collection_helpers.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/custom_proxy_form_action.h"
#include "app/views/profiles/custom/proxy_values_content.h"
#include "app/widgets/dialogs/entry_dialog.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/cells/task.h"

#include <QPointer>
#include <QVBoxLayout>

namespace proxyvalues {

// Shared between the view and its callbacks because the page's parameters are built before the
// view exists, when there is no view pointer to capture yet.
struct ValuesState
{
    QString label;
    QString key;
    int maxLength = 0;
    // The values as last read.
    QStringList values;
    // Null until the constructor body has run and again after the view is destroyed, so the
    // callbacks check it before each use.
    QPointer<ProxyValuesView> view;
};

} // namespace proxyvalues

namespace {

using proxyvalues::ValuesState;

form::ListEditorPage<QString, QString>::Params paramsOf(const std::shared_ptr<ValuesState> &state)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // One handler serves both cases: a row press passes its value to edit, and Add passes nullopt
    // to append.
    const auto edit = [state](std::optional<QString> value) {
        if (state->view)
            cells::spawn(state->view->addOrUpdate(std::move(value)), QStringLiteral("editing proxy values"));
    };
    return {
        .title = state->label,
        .itemsOf = [state](cells::Ref &ref) -> std::optional<QList<QString>> {
            // The stored copy must match what the page shows, since the reorder and delete
            // callbacks below work on it.
            state->values = proxyvalues::proxyValuesOf(ref, state->key);
            return state->values;
        },
        .itemBuilder = [edit](const form::ListEditorItem<QString> &item) -> QWidget * {
            // Copied because the press handler keeps it after the item reference has ended.
            const QString value = item.row;
            auto *row = new SelectedDecorationListItem({.selected = item.state.selected,
                                                         .selecting = item.state.selecting,
                                                         .title = RowText::title(value),
                                                         .onSelected = item.state.toggle,
                                                         .onPressed = [edit, value] { edit(value); }});
            row->setAccessibleName(value);
            return row;
        },
        .onReorder =
            [state](int oldIndex, int newIndex) {
                // The indices refer to the list itemsOf last returned, so the move is made on a
                // copy of that list and written back whole.
                if (state->view)
                    state->view->action(customProxyFormActionProvider)
                        ->setStrings(state->key, ListExt::copyAndReorder(state->values, oldIndex, newIndex));
            },
        .onAdd = [edit] { edit(std::nullopt); },
        .onQuickEdit = {},
        .addMenuItems = {},
        .emptyText = texts.nullTip(state->label),
        .itemExtent = std::nullopt,
        .keyOf = [](const QString &value) { return value; },
        .onDelete =
            [state](const QSet<QString> &removed) {
                // Values are their own keys, so duplicates cannot be told apart: removing "a" from
                // ["a", "b", "a"] leaves ["b"].
                if (state->view)
                    state->view->action(customProxyFormActionProvider)
                        ->setStrings(state->key, proxyvalues::valuesAfterDelete(state->values, removed));
            },
        .searchTextsOf = {},
        .itemMenuOf = {},
        .keyText = {},
    };
}

} // namespace

// Delegates so that one state object, made once, reaches both paramsOf and the _state member.
ProxyValuesView::ProxyValuesView(QString label, QString key, int maxLength, QWidget *parent)
    : ProxyValuesView(std::make_shared<ValuesState>(ValuesState{std::move(label), std::move(key), maxLength, {}, {}}), parent)
{
}

// The base is initialised before the member, so paramsOf copies the pointer into its callbacks
// before state is moved from.
ProxyValuesView::ProxyValuesView(std::shared_ptr<ValuesState> state, QWidget *parent)
    : ListEditorPage(paramsOf(state), parent)
    , _state(std::move(state))
{
    _state->view = this;
}

ProxyValuesView::~ProxyValuesView() = default;

const QString &ProxyValuesView::key() const
{
    return _state->key;
}

void ProxyValuesView::save(const QStringList &values)
{
    action(customProxyFormActionProvider)->setStrings(_state->key, values);
}

QCoro::Task<> ProxyValuesView::addOrUpdate(std::optional<QString> value)
{
    // The dialog suspends this coroutine, and the view may be destroyed meanwhile. self detects
    // that, and the local state pointer keeps the shared data alive.
    QPointer<ProxyValuesView> self(this);
    std::shared_ptr<ValuesState> state = _state;
    ListEntryRequest request{.existing = state->values,
                             .value = value,
                             .maxLength = state->maxLength,
                             .label = state->label,
                             .itemValidator = {}};
    const std::optional<QStringList> entered = co_await showListEntryDialog(this, std::move(request));
    // A dialog closed without a result and an empty result both leave the stored values untouched.
    if (!self || !entered || entered->isEmpty())
        co_return;
    // state->values is read after the dialog, so changes read while it was open are kept. If the
    // edited value has vanished by then, nothing matches and the list is saved unchanged.
    self->save(proxyvalues::valuesAfterEntry(state->values, *entered, value));
}

void fillProxyValuesRoute(Routes &table)
{
    table.customProfile.proxyValues = [](QWidget *parent, const QString &label, const QString &key, int maxLength) {
        return makeScreen<ProxyValuesView>(label, key, maxLength, parent);
    };
}
