#pragma once

// The metrics of the custom-profile editor's shared form pieces: the
// share-link dialog's field and the dialer screen's list.

#include "app/widgets/style/text_input_style.h"

// The link field: three lines high, its error under it at most three lines.
inline constexpr TextInputStyle shareLinkInput{
    .lineHeight = 24, .padding = 16, .top = 8, .belowGap = 4, .helperLines = 2, .errorLines = 3};
inline constexpr int kShareLinkLines = 3;

struct DialerListStyle
{
    // The list's side insets and the gap under its last row (the top is the
    // content top inset).
    int side = 0;
    int bottom = 0;
};

inline constexpr DialerListStyle defaultDialerList{.side = 16, .bottom = 24};

struct RuleFormStyle
{
    // The column's side insets, the gap between sections and under the last.
    int side = 0;
    int sectionGap = 0;
    int bottom = 0;
    // Between an info button and the value after it.
    int infoGap = 0;
    // The content field's share of a row at least.
    int fieldMinWidth = 0;
};

inline constexpr RuleFormStyle defaultRuleForm{.side = 16, .sectionGap = 8, .bottom = 24, .infoGap = 8,
                                               .fieldMinWidth = 120};

// The external-resources page and the provider options form: the same
// list insets.
inline constexpr DialerListStyle defaultProvidersList{.side = 16, .bottom = 24};
