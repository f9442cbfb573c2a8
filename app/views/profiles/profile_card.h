#pragma once

// The look of one profile's card, from plain content: a plain CommonCard
// (selected while the profile is current) holding one row of the card
// height: the source icon (a "Subscription info" button while the
// subscription reports a usage), the label with its expiry chip and 4 px
// below the traffic, and at the end a 300 ms cross-fade between a 24 × 24
// spinner while updating and the short time since the last update.

#include "app/views/profiles/profiles_content.h"
#include "platform/ui/controls/view.h"

#include <functional>

class ChipTitle;
class CommonCard;
class FadeBox;
class ListTile;
class RowText;
class SourceIcon;

class ProfileCard final : public ui::View
{
public:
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
