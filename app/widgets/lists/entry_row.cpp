/*
 * Keeps a card row in step with plain content. Content waits in `_entry`, so setEntry and setParts
 * may come in either order: setParts builds the card from the widgets and the stored content,
 * setEntry stores new content, and both end in applyEntry, which pushes it to the card.
 */
#include "app/widgets/lists/entry_row.h"

#include "app/screen_support/page_scopes.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/lists/settings_rows.h"

#include <QHBoxLayout>

EntryRow::EntryRow(EntryRowIntents intents, EntryPlace place, QWidget *parent)
    : ui::View(parent)
    , _intents(std::move(intents))
    , _position(place == EntryPlace::own ? new ItemPositionProvider(this, ItemPosition::startAndEnd) : nullptr)
{
}

EntryRow::~EntryRow() = default;

void EntryRow::setParts(EntryRowParts parts)
{
    DecorationListItem *previous = _item;
    // Without a tap the card keeps its enabled colours.
    _taps = _entry.tappable;
    _item = new DecorationListItem({.title = parts.title,
                                    .subtitle = parts.detail,
                                    .leading = parts.leading,
                                    .trailing = parts.trailing,
                                    .selected = _entry.selected.value_or(false),
                                    .padding = parts.padding,
                                    .onTap = tapOf(_taps),
                                    .invalid = _entry.invalid,
                                    .readOnly = true},
                                   this);
    _item->setGeometry(rect());
    // The old card is deleted later because the call may come from its own tap; hidden meanwhile,
    // it does not show beside the new one. A child added to a visible parent stays hidden until
    // shown.
    if (previous) {
        previous->hide();
        previous->deleteLater();
        _item->show();
    }
    applyEntry();
}

void EntryRow::setEntry(const EntryRowContent &content)
{
    if (content == _entry)
        return;
    _entry = content;
    applyEntry();
    updateGeometry();
}

void EntryRow::setPosition(ItemPosition position)
{
    // Edits a copy: changing `_entry` itself would make setEntry find equal content and return
    // early.
    EntryRowContent content = _entry;
    content.position = position;
    setEntry(content);
}

void EntryRow::applyEntry()
{
    // Comes before the card check, so a row without parts already has its place.
    if (_position)
        _position->setValue(_entry.position);
    if (!_item)
        return;
    _item->setSelected(_entry.selected.value_or(false));
    _item->setInvalid(_entry.invalid);
    // `_taps` is what the card was last given, so the handler is replaced only when tappable
    // flips.
    if (_taps != _entry.tappable) {
        _taps = _entry.tappable;
        _item->setOnTap(tapOf(_taps));
    }
    CommonCard *card = _item->card();
    card->setAccessibleName(_entry.name);
    card->setAccessibleDescription(_entry.description);
    // Passes the optional whole, so "not selectable" stays apart from "not selected", which the
    // card shows alike.
    KitAccessibility::setSelected(card, _entry.selected);
}

std::function<void()> EntryRow::tapOf(bool taps)
{
    if (!taps)
        return {};
    return [this] {
        if (_intents.onTap)
            _intents.onTap();
    };
}

QWidget *EntryRow::endOf(const QList<QWidget *> &parts, int spacing, Qt::Alignment alignment)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget *part : parts)
        row->addWidget(part, 0, alignment);
    return box;
}

void EntryRow::showEndPart(QWidget *part, bool shown)
{
    // Asks relative to the row: isVisible() would be false for each part while the row itself is
    // hidden.
    if (part->isVisibleTo(this) == shown)
        return;
    part->setVisible(shown);
    // `part` must be a direct child of the box from endOf, since its parent is taken as the end.
    QWidget *end = part->parentWidget();
    end->updateGeometry();
    if (QWidget *slot = end->parentWidget()) {
        slot->updateGeometry();
        end->resize(end->sizeHint());
    }
}

int EntryRow::heightForWidth(int width) const
{
    if (!_item)
        return 0;
    return _item->hasHeightForWidth() ? _item->heightForWidth(width) : _item->sizeHint().height();
}

QSize EntryRow::sizeHint() const
{
    return _item ? _item->sizeHint() : QSize();
}

void EntryRow::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    // No layout holds the card, so it is resized by hand.
    if (_item)
        _item->setGeometry(rect());
}
