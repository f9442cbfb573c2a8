#pragma once

// The metrics and durations of the profiles screens: the profile grid and
// cards, the reorder sheet and the profile editor.

struct ProfilesGridStyle
{
    // The grid's side insets and the gap under its last row.
    double sideInset = 0;
    double bottomGap = 0;
    // The width of a card at text scale 1, and the gap between cards.
    double minCardWidth = 0;
    double spacing = 0;
    // The source icon's side, the gap under the title and the card's padding
    // above and below its row, together.
    double iconSide = 0;
    double titleGap = 0;
    double verticalPadding = 0;
};

inline constexpr ProfilesGridStyle defaultProfilesGrid{
    .sideInset = 16,
    .bottomGap = 16,
    .minCardWidth = 300,
    .spacing = 12,
    .iconSide = 40,
    .titleGap = 4,
    .verticalPadding = 20};

struct ReorderProfilesStyle
{
    int sideInset = 0;
    int bottomGap = 0;
    int dialogWidth = 0;
};

inline constexpr ReorderProfilesStyle defaultReorderProfiles{
    .sideInset = 16,
    .bottomGap = 16,
    .dialogWidth = 360};

struct ProfileCardStyle
{
    int indicatorSide = 0;
};

inline constexpr ProfileCardStyle defaultProfileCard{
    .indicatorSide = 24};

struct EditProfileStyle
{
    // The form's sides and the gap between its rows.
    int sidePadding = 0;
    int bottomPadding = 0;
    double rowGap = 0;
};

inline constexpr EditProfileStyle defaultEditProfile{
    .sidePadding = 16,
    .bottomPadding = 16,
    .rowGap = 24};
