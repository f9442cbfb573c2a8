/*
 * Puts a check box at the end of a decorated row and lets a tap on the row mean two things,
 * depending on whether selection is under way. Taps just run the owner's callbacks; selection
 * state comes in through setSelection(), which passes it to both the check box and the row.
 */
#include "app/widgets/lists/list_selected.h"

#include "app/widgets/inputs/input.h"

#include <QVBoxLayout>

SelectedDecorationListItem::SelectedDecorationListItem(SelectedDecorationListItemOptions options, QWidget *parent)
    : View(parent)
    , _options(std::move(options))
{
    // The new value is ignored, since onSelected takes no argument and the owner works out the
    // selection.
    _check = new CommonCheckBox(_options.selected, [this](bool) {
        if (_options.onSelected)
            _options.onSelected();
    });
    _item = new DecorationListItem({.title = _options.title,
                                    .subtitle = _options.subtitle,
                                    .trailing = _check,
                                    .selected = _options.selected,
                                    .titleGap = _options.titleGap,
                                    .padding = QMarginsF(16, 0, 0, 0),
                                    .onTap = [this] { tapped(); },
                                    .minTextPadding = _options.minTextPadding,
                                    .invalid = _options.invalid});
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_item);
}

void SelectedDecorationListItem::tapped()
{
    // Chosen at the time of the tap, so setSelection() can switch the mode without rebuilding the
    // row.
    const std::function<void()> &action = _options.selecting ? _options.onSelected : _options.onPressed;
    if (action)
        action();
}

void SelectedDecorationListItem::setSelection(bool selected, bool selecting)
{
    _options.selected = selected;
    _options.selecting = selecting;
    _check->setValue(selected);
    _item->setSelected(selected);
}
