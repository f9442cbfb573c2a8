/*
 * Joins a ProfileCard with a context menu region and turns presses, the info button and menu
 * choices into three callbacks that the owner sets. Content flows down through setContent to the
 * card and the menu; choices come back up through run to onEntry. The menu is rebuilt from the
 * stored content whenever the content or the texts change.
 */
#include "app/views/profiles/profile_item.h"

#include "app/icons/app_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/icons/profile_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/views/profiles/profile_card.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/popups/popup_menu.h"

#include <QPointer>
#include <QVBoxLayout>

namespace profileitem {

// Has no default label, so compilers can warn about an enumerator without a case; such an entry
// would get the trash glyph.
const Glyph &glyphOf(ProfileMenuEntry entry)
{
    switch (entry) {
    case ProfileMenuEntry::edit:
        return AppGlyphs::edit();
    case ProfileMenuEntry::rename:
        return profileglyphs::rename();
    case ProfileMenuEntry::finalConfig:
        return profileglyphs::finalConfig();
    case ProfileMenuEntry::extend:
        return profileglyphs::extend();
    case ProfileMenuEntry::sync:
        return AppGlyphs::refresh();
    case ProfileMenuEntry::more:
        return profileglyphs::more();
    case ProfileMenuEntry::copyLink:
        return profileglyphs::link();
    case ProfileMenuEntry::exportFile:
        return profileglyphs::exportFile();
    case ProfileMenuEntry::remove:
        break;
    }
    return kitglyphs::trash();
}

} // namespace profileitem

using namespace profileitem;

// The region wraps the card, so `_look` has to be declared before `_region` for this
// initialization order to hold.
ProfileItem::ProfileItem(QWidget *parent)
    : View(parent)
    , _look(new ProfileCard)
    , _region(new ContextMenuRegion(this, std::nullopt, _look))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_region);
    // The callbacks are looked up at the time of the press, so the owner may set or replace them
    // after construction.
    _look->setOnSelect([this] {
        if (onSelect)
            onSelect();
    });
    _look->setOnInfo([this] {
        if (onInfo)
            onInfo();
    });
    // The menu's labels in the language of the look, again after a switch.
    onTexts([this] {
        // Before the first setContent there is no profile to build a menu for.
        if (_set)
            _region->setItems(menuItems());
    });
}

void ProfileItem::setContent(const ProfileItemContent &content)
{
    // Without `_set`, a first content equal to the default one would be skipped and the menu never
    // filled.
    if (_set && content == _content)
        return;
    _set = true;
    _content = content;
    _look->setContent(_content.card);
    _region->setItems(menuItems());
}

std::optional<QList<CommonPopupMenuItem>> ProfileItem::menuItems() const
{
    // No list at all, rather than an empty one, tells the region that there is no menu during an
    // update.
    if (isUpdating())
        return std::nullopt;
    const AppLocalizations &texts = currentAppLocalizations();
    // A menu item may be pressed after the card is gone, so its handler holds a guarded pointer.
    // The const_cast is needed because run is not const.
    const QPointer<ProfileItem> self(const_cast<ProfileItem *>(this));
    const auto itemOf = [&](ProfileMenuEntry entry) {
        CommonPopupMenuItem item;
        item.label = profileMenuLabel(texts, entry);
        item.icon = glyphOf(entry);
        item.isDanger = entry == ProfileMenuEntry::remove;
        // "More" only opens its children and so gets no handler. For a file profile the result is
        // edit, extend, more with finalConfig and exportFile inside, then remove.
        if (entry != ProfileMenuEntry::more)
            item.onPressed = [self, entry] {
                if (self)
                    self->run(entry);
            };
        return item;
    };
    QList<CommonPopupMenuItem> items;
    for (const ProfileMenuNode &node : profileMenuEntries(_content.profile.type)) {
        CommonPopupMenuItem item = itemOf(node.entry);
        for (const ProfileMenuEntry child : node.children)
            item.children.append(itemOf(child));
        items.append(std::move(item));
    }
    return items;
}

void ProfileItem::updateProfile()
{
    // Other types are ignored, matching the menu, which offers sync to url profiles alone.
    if (_content.profile.type == ProfileType::url)
        run(ProfileMenuEntry::sync);
}

void ProfileItem::run(ProfileMenuEntry entry)
{
    // Every choice passes here; `more` is a submenu heading and is never reported to the owner.
    if (entry != ProfileMenuEntry::more && onEntry)
        onEntry(entry);
}
