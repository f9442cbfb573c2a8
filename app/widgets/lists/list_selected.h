#pragma once

// The card row of a list whose rows can be selected for a bulk action: a
// round check box at its end, and a tap that opens the row or, while a
// selection is in progress, toggles it. The check box toggles either way.
//
//   auto *row = new SelectedDecorationListItem({.selected = chosen.contains(id), .selecting = !chosen.isEmpty(),
//                                               .title = RowText::title(name),
//                                               .onSelected = [=] { toggle(id); }, .onPressed = [=] { edit(id); }});

#include "app/widgets/lists/settings_rows.h"

class CommonCheckBox;

struct SelectedDecorationListItemOptions
{
    bool selected = false;
    bool selecting = false;
    QWidget *title = nullptr;
    QWidget *subtitle = nullptr;
    std::function<void()> onSelected;
    std::function<void()> onPressed;
    std::optional<double> titleGap;
    std::optional<double> minTextPadding;
    bool invalid = false;
};

class SelectedDecorationListItem final : public ui::View
{
public:
    explicit SelectedDecorationListItem(SelectedDecorationListItemOptions options, QWidget *parent = nullptr);

    // A new selection state from the list: this row's flag and whether any
    // row is selected.
    void setSelection(bool selected, bool selecting);

    [[nodiscard]] DecorationListItem *item() const { return _item; }
    [[nodiscard]] CommonCheckBox *checkBox() const { return _check; }

private:
    void tapped();

    SelectedDecorationListItemOptions _options;
    CommonCheckBox *_check;
    DecorationListItem *_item;
};
