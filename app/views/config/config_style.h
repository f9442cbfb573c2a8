#pragma once

// The metrics of the core option screens: the general page and the port
// dialog.

#include "app/widgets/boxes/animated_size_box.h"

#include <QMargins>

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
