#pragma once

// The card of one stored profile in the profiles grid: plain content in
// (the profile and its look), intents out. A press asks to select the
// profile, the icon button asks for the subscription information, and the
// menu of its type (none while updating, offered through a
// ContextMenuRegion) asks for one of its entries. The page that shows the
// card watches for it and turns the intents into commands.

#include "app/views/profiles/profiles_content.h"
#include "platform/ui/controls/view.h"

#include <functional>
#include <optional>

class ContextMenuRegion;
class ProfileCard;
struct CommonPopupMenuItem;

class ProfileItem final : public ui::View
{
public:
    explicit ProfileItem(QWidget *parent = nullptr);

    // A new look and menu only when the content changed.
    void setContent(const ProfileItemContent &content);

    // The intents.
    std::function<void()> onSelect;
    std::function<void()> onInfo;
    std::function<void(ProfileMenuEntry entry)> onEntry;

    [[nodiscard]] const ProfileItemContent &content() const { return _content; }
    [[nodiscard]] const Profile &profile() const { return _content.profile; }
    [[nodiscard]] bool isUpdating() const { return _content.card.updating; }
    [[nodiscard]] ProfileCard *look() const { return _look; }
    [[nodiscard]] ContextMenuRegion *menuRegion() const { return _region; }
    // The menu as the region offers it now; none while updating.
    [[nodiscard]] std::optional<QList<CommonPopupMenuItem>> menuItems() const;

    // The "Sync" entry: asked for a url profile only.
    void updateProfile();

private:
    void run(ProfileMenuEntry entry);

    ProfileItemContent _content;
    bool _set = false;
    ProfileCard *_look;
    ContextMenuRegion *_region;
};
