#pragma once

// The metrics of the core option screens.

#include "app/widgets/boxes/animated_size_box.h"

#include <QMargins>

struct OnDemandPageStyle
{
    // The empty state of the list: its illustration and text, centred.
    int emptyHeight = 0;
};

inline constexpr OnDemandPageStyle defaultOnDemandPage{.emptyHeight = 320};

struct GeneralPageStyle
{
    // Around the column of sections.
    QMargins padding;
};

struct PortDialogStyle
{
    // Between two port fields.
    int fieldGap = 0;
    // The column's height as the four optional fields come and go.
    AnimatedSizeBoxStyle resize;
};

inline constexpr GeneralPageStyle defaultGeneralPage{.padding = QMargins(16, 0, 16, 20)};

// 24 between fields; 200 ms, easing out quadratically.
[[nodiscard]] const PortDialogStyle &defaultPortDialog();
