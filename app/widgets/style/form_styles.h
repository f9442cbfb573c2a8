#pragma once

// The metrics of the form kit's widgets: the form row and the error banner.

#include <chrono>

struct FormRowStyle
{
    // Between the title and the trailing view.
    double gap = 16;
    // The title's lines before it is cut.
    int titleMaxLines = 2;
    // The trailing view's box: one list row high.
    double trailingHeight = 48;
    double trailingIconSize = 16;
    double trailingIconOpacity = 0.6;
};

struct ErrorBannerStyle
{
    double radius = 24;
    double padding = 16;
    // Below the block.
    double bottomSpace = 16;
    double iconSize = 20;
    // Between the glyph and the text.
    double iconGap = 8;
    std::chrono::milliseconds duration{300};
};

struct EntryButtonStyle
{
    double iconSize = 24;
};

struct SelectionSheetStyle
{
    // A value that leaves the list (added elsewhere) fades out this long.
    std::chrono::milliseconds leaveDuration{300};
};

struct RuleLineStyle
{
    // Between the type, the payload and the target of a rule's line.
    double gap = 16;
};

[[nodiscard]] const FormRowStyle &defaultFormRowStyle();
[[nodiscard]] const ErrorBannerStyle &defaultErrorBannerStyle();
[[nodiscard]] const EntryButtonStyle &defaultEntryButtonStyle();
[[nodiscard]] const SelectionSheetStyle &defaultSelectionSheetStyle();
[[nodiscard]] const RuleLineStyle &defaultRuleLineStyle();
