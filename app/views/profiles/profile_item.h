#pragma once

// The card of one profile in the profiles grid.
//
// - ProfileCard: the look, from plain content: a plain CommonCard (selected
//   while the profile is current) holding one row of the card height: the
//   source icon (a "Subscription info" button while the subscription
//   reports a usage), the label with its expiry chip and 4 px below the
//   traffic, and at the end a 300 ms cross-fade between a 24 × 24 spinner
//   while updating and the short time since the last update.
// - ProfileItem: the card of one stored profile: it follows the profile's
//   updating key, selects the profile on a press and offers the menu of its
//   type (no menu while updating) through a ContextMenuRegion.

#include "app/pages/screen.h"
#include "app/views/profiles/profiles_content.h"

#include <QCoroTask>

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace cells {
class ProviderContainer;
}

class ChipTitle;
class ProfilesAction;
class CommonCard;
class ContextMenuRegion;
class FadeBox;
class ListTile;
class RowText;
class SourceIcon;
struct CommonPopupMenuItem;

class ProfileCard final : public ui::View
{
public:
    static constexpr int kIndicatorSide = 24;

    explicit ProfileCard(QWidget *parent = nullptr);

    // A new row only when the title, the traffic, the expiry or the icon's
    // button changes; the trailing part cross-fades on its own.
    void setContent(const ProfileCardContent &content);
    void setOnSelect(std::function<void()> onSelect);
    void setOnInfo(std::function<void()> onInfo);

    [[nodiscard]] const ProfileCardContent &content() const { return _content; }
    // The card height of the look: profileItemHeight of its line heights.
    [[nodiscard]] double cardHeight() const;
    [[nodiscard]] CommonCard *card() const { return _card; }
    [[nodiscard]] SourceIcon *icon() const { return _icon; }
    [[nodiscard]] ChipTitle *title() const { return _title; }
    // Null without traffic.
    [[nodiscard]] RowText *traffic() const { return _traffic; }
    [[nodiscard]] FadeBox *trailing() const { return _trailing; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildRow();
    void updateTrailing();
    void updateIcon();

    ProfileCardContent _content;
    std::function<void()> _onSelect;
    std::function<void()> _onInfo;
    bool _built = false;
    CommonCard *_card = nullptr;
    ListTile *_tile = nullptr;
    SourceIcon *_icon;
    FadeBox *_trailing;
    ChipTitle *_title = nullptr;
    RowText *_traffic = nullptr;
};

// What a card's menu entries and its icon button do; the page's are the
// real commands, tests give recording ones.
struct ProfileItemCommands
{
    using Command = std::function<void(QWidget *context, const Profile &profile)>;

    Command edit;
    Command rename;
    Command finalConfig;
    Command extend;
    Command sync;
    Command copyLink;
    Command exportFile;
    Command remove;
    Command subscriptionInfo;
};

// Edit, rename, the preview and extend through the profile screens' entry
// points; sync under the profiles busy flag; the clipboard, the save dialog
// and the delete question with the provider warning.
[[nodiscard]] ProfileItemCommands profileItemCommands();

namespace profilecommands {

// Sync: the profile's update by the profiles action of `cells` under the
// profiles busy flag of `cells`, a failure shown in the "Tip" dialog.
QCoro::Task<> syncProfile(cells::ProviderContainer &cells, Profile profile);
// Copy link: the URL as plain text, then "Copied successfully" while
// `context` is shown.
void copyLink(QWidget *context, const Profile &profile);
// Export file: the profile's bytes to the save dialog under the proposed
// name, then "Export successful" while `context` is shown; a failure as an
// error notice.
QCoro::Task<> exportFile(QPointer<QWidget> context, Profile profile);
// Delete: asks (naming the profiles that use it as a provider) and deletes
// only on Confirm.
QCoro::Task<> deleteProfile(std::shared_ptr<ProfilesAction> action, Profile profile);

} // namespace profilecommands

class ProfileItem : public Screen
{
public:
    using OnSelect = std::function<void(qint64 id)>;

    ProfileItem(Profile profile, std::optional<qint64> currentProfileId, OnSelect onSelect,
                ProfileItemCommands commands, QWidget *parent = nullptr);
    ~ProfileItem() override;

    // The same profile (by id) as the list holds it now.
    void setProfile(Profile profile, std::optional<qint64> currentProfileId);

    [[nodiscard]] const Profile &profile() const { return _profile; }
    [[nodiscard]] bool isUpdating() const { return _updating; }
    [[nodiscard]] ProfileCard *look() const { return _look; }
    [[nodiscard]] ContextMenuRegion *menuRegion() const { return _region; }
    // The menu as the region offers it now; none while updating.
    [[nodiscard]] std::optional<QList<CommonPopupMenuItem>> menuItems() const;

    // The "Sync" entry: updates the profile when it is a url profile.
    void updateProfile();

private:
    void run(ProfileMenuEntry entry);
    void refresh();

    Profile _profile;
    std::optional<qint64> _currentProfileId;
    OnSelect _onSelect;
    ProfileItemCommands _commands;
    bool _updating = false;
    ProfileCard *_look;
    ContextMenuRegion *_region;
};
