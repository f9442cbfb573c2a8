#pragma once

// The metrics of the about page.

struct AboutPageStyle
{
    int sideMargin = 0;
    // Above the icon, and between the parts of the hero.
    int heroTop = 0;
    int heroSpacing = 0;
    // Between the hero and the "More" section.
    int sectionGap = 0;
    int bottomGap = 0;
    // The description's lines are at most this wide.
    double descriptionWidth = 0;
};

inline constexpr AboutPageStyle defaultAboutPage{
    .sideMargin = 16,
    .heroTop = 16,
    .heroSpacing = 12,
    .sectionGap = 4,
    .bottomGap = 20,
    .descriptionWidth = 420};
