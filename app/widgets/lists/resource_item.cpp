/*
 * Shows one resource as a card row with a title, a time or "unknown" subtitle, an end box holding
 * a loader, a size chip or nothing, and a context menu. setContent takes each new content, stores
 * it, and either makes a new row or updates the one in place. The tap, where editing is offered,
 * and the menu entries all go through run to the onAction callback. Until the first setContent
 * there is no row, so the other methods check for that.
 */
#include "app/widgets/lists/resource_item.h"

#include "app/l10n/l10n.h"
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/style/resource_item_style.h"
#include "app/widgets/text/text.h"

#include "platform/ui/look/look.h"
#include "platform/ui/look/look_styles.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// Decides both whether the card gets a tap and whether a change of menu needs a new row.
bool offersEdit(const ResourceItemContent &content)
{
    return content.menu.contains(ResourceItemAction::edit);
}

// The time text while there is a time or the file information loads.
bool showsTime(const ResourceItemContent &content)
{
    return content.time.has_value() || content.loading;
}

// Updating wins over a size: content with sizeText "2 MB" shows the loader while updating and the
// chip once updating ends.
ResourceItem::Trailing trailingOf(const ResourceItemContent &content)
{
    if (content.updating)
        return ResourceItem::Trailing::loader;
    if (content.sizeText)
        return ResourceItem::Trailing::chip;
    return ResourceItem::Trailing::nothing;
}

} // namespace

ResourceItem::ResourceItem(QWidget *parent)
    : View(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The description is composed of messages: composed again in a new
    // language.
    onTexts([this] { describe(); });
}

// A built row has exactly one of the two subtitle widgets; before the first content there is
// neither and the text is empty.
QString ResourceItem::subtitleText() const
{
    if (_time)
        return _time->text();
    return _unknown ? _unknown->text() : QString();
}

void ResourceItem::setContent(const ResourceItemContent &content)
{
    if (_built && content == _content)
        return;
    // Both flags compare with the old content, so they must be worked out before _content is
    // replaced. Going from loading to a known time keeps showsTime true, so the row stays and only
    // its time text changes.
    const bool rebuild = !_built || content.title != _content.title || showsTime(content) != showsTime(_content)
                         || offersEdit(content) != offersEdit(_content);
    const bool trailingChanged = !_built || trailingOf(content) != _trailing || content.sizeText != _content.sizeText;
    // Stored before any widget is made, because applyTrailing, applyMenu and describe read
    // _content.
    _content = content;
    _built = true;
    if (rebuild) {
        // The card row holds the widgets it was made with: new texts or a
        // new tap make a new row; the trailing box moves over to it.
        ContextMenuRegion *old = _region;
        if (trailingChanged) {
            // A new row takes a new end with its child in place: nothing to
            // cross-fade, and the row measures the child it is made with.
            _end = new FadeThroughBox(this, Qt::AlignRight | Qt::AlignVCenter);
            applyTrailing();
        } else {
            // Takes the box out of the old row, which would otherwise delete it as its child
            // further down.
            _end->setParent(this);
        }
        _title = new RowText(_content.title, &BuildContextExtension::listTitleStyle, 1, true);
        // Both are cleared first, so that the one not made again does not point into the row about
        // to be deleted.
        _time = nullptr;
        _unknown = nullptr;
        QWidget *subtitle = nullptr;
        if (showsTime(_content)) {
            _time = new LastUpdateTimeText;
            subtitle = _time;
        } else {
            _unknown = new RowText(currentAppLocalizations().unknown(), &BuildContextExtension::listCaptionStyle, 1);
            subtitle = _unknown;
        }
        DecorationListItemOptions options{.title = _title, .subtitle = subtitle, .trailing = _end, .readOnly = true};
        if (offersEdit(_content))
            options.onTap = [this] { run(ResourceItemAction::edit); };
        _card = new DecorationListItem(std::move(options));
        _region = new ContextMenuRegion(this, std::nullopt, _card);
        layout()->addWidget(_region);
        // Qt leaves a child added to an already visible parent hidden, and setParent hides the
        // widget it moves, so the row and the box are both shown explicitly.
        _region->show();
        _end->show();
        // Comes last, when the kept box and the member pointers already belong to the new row; on
        // the first build it is null and the delete does nothing.
        delete old;
        updateGeometry();
    }
    if (_time)
        _time->setContent(LastUpdateTimeContent{.lastUpdate = _content.time,
                                                .style = BuildContextExtension::listCaptionStyle(look().theme())});
    // A row that stays cross-fades its end to the new child.
    if (trailingChanged && !rebuild)
        applyTrailing();
    // Runs for a kept row too, since a menu change that leaves the edit entry as it was makes no
    // new row.
    applyMenu();
    describe();
}

void ResourceItem::describe()
{
    // The row reads as its title, then what it shows: the time (or
    // "Unknown"), the size, and that it updates.
    if (ListTile *tile = _card ? _card->tile() : nullptr) {
        // Runs only once a card exists, as a language change can come before the first content.
        tile->setAccessibleLabel(_content.title);
        QStringList parts;
        if (!showsTime(_content))
            parts.append(currentAppLocalizations().unknown());
        if (_content.updating)
            parts.append(currentAppLocalizations().update());
        else if (_content.sizeText)
            parts.append(*_content.sizeText);
        tile->setAccessibleDescription(parts.join(QStringLiteral(", ")));
    }
}

void ResourceItem::applyMenu()
{
    const AppLocalizations &texts = currentAppLocalizations();
    QList<CommonPopupMenuItem> items;
    for (const ResourceItemAction entry : _content.menu) {
        // The guarded pointer turns a press that arrives after the item is destroyed into a no-op.
        QPointer<ResourceItem> self(this);
        auto pressed = [self, entry] {
            if (self)
                self->run(entry);
        };
        switch (entry) {
        case ResourceItemAction::sync:
            items.append({.label = texts.sync(), .onPressed = pressed});
            break;
        case ResourceItemAction::edit:
            items.append({.label = texts.edit(), .onPressed = pressed});
            break;
        case ResourceItemAction::copyLink:
            items.append({.label = texts.copyLink(), .onPressed = pressed});
            break;
        }
    }
    _region->setItems(items);
}

void ResourceItem::applyTrailing()
{
    // Remembers what the box shows, for setContent to compare with the next content and for
    // lookChanged to know whether a chip is there.
    _trailing = trailingOf(_content);
    switch (_trailing) {
    case Trailing::loader: {
        auto *loader = new CommonCircleLoading;
        loader->setFixedSize(defaultResourceItem.loaderSide, defaultResourceItem.loaderSide);
        _end->setChild(loader, QStringLiteral("loader"));
        break;
    }
    case Trailing::chip: {
        const ui::Look &l = look();
        auto *chip = new TonalChip({.label = *_content.sizeText,
                                    .backgroundColor = l.color(&colour::ColorScheme::secondaryContainer),
                                    .foregroundColor = l.color(&colour::ColorScheme::onSecondaryContainer)});
        chip->setAccessibleName(*_content.sizeText);
        // The key includes the size, so "2 MB" and "3 MB" count as different children, while the
        // loader and the empty end have fixed keys.
        _end->setChild(chip, QStringLiteral("chip:") + *_content.sizeText);
        break;
    }
    case Trailing::nothing:
        _end->setChild(new QWidget, QStringLiteral("nothing"));
        break;
    }
    _end->updateGeometry();
    // The row's slot around the box (a sortable trailing slot) measures it
    // again.
    if (QWidget *slot = _end->parentWidget(); slot && slot != this)
        slot->updateGeometry();
}

void ResourceItem::lookChanged()
{
    if (!_built)
        return;
    // The style is handed over as a value taken from the theme, so a new look has to set it again.
    if (_time)
        _time->setContent(LastUpdateTimeContent{.lastUpdate = _content.time,
                                                .style = BuildContextExtension::listCaptionStyle(look().theme())});
    // The chip holds the colours it was made with and is made again; its key stays the same
    // because the size has not changed.
    if (_trailing == Trailing::chip)
        applyTrailing();
}

void ResourceItem::run(ResourceItemAction action)
{
    if (onAction)
        onAction(action);
}

QSize ResourceItem::sizeHint() const
{
    // Size questions go to the row once it exists, and to the base class before that.
    return _region ? _region->sizeHint() : View::sizeHint();
}

int ResourceItem::heightForWidth(int width) const
{
    return _region ? _region->heightForWidth(width) : View::heightForWidth(width);
}
