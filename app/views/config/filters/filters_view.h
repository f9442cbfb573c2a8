#pragma once

// The filters page: the named patterns that proxy groups pick proxies by,
// in their order. A list editor page over the settings document's filters,
// keyed by label: search over label and pattern, add and edit through the
// filter dialog, reorder, select and delete. Every change is one
// `FiltersAction::setFilters`.

#include "app/views/shared/form/list_editor_page.h"
#include "app/models/app_setting_props.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class SelectedDecorationListItem;

namespace filtersview {
struct State;
} // namespace filtersview

// One filter's row: the label, the pattern under it, and the round check
// box; a tap toggles while selecting, else edits.
class FilterItem final : public ui::View
{
public:
    FilterItem(const Filter &filter, const form::ListEditorRowState &state, std::function<void()> onEdit,
               QWidget *parent = nullptr);

    [[nodiscard]] SelectedDecorationListItem *item() const { return _item; }

private:
    SelectedDecorationListItem *_item;
};

class FiltersView : public form::ListEditorPage<Filter, QString>
{
public:
    explicit FiltersView(QWidget *parent = nullptr);
    ~FiltersView() override;

    // The filter dialog over a new filter, or over the filter labelled
    // `label`; the answer is stored.
    QCoro::Task<> addOrUpdate(std::optional<QString> label);

private:
    FiltersView(std::shared_ptr<filtersview::State> state, QWidget *parent);

    std::shared_ptr<filtersview::State> _state;
};
