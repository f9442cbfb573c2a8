#pragma once

// Paddings of the page frame that follow the text scale (NumExt::mAp: half
// the text scale, never enlarging).

#include <QMarginsF>

// 16 on all sides; scaled once, at the first read, and kept for the run.
[[nodiscard]] const QMarginsF &baseInfoEdgeInsets();
// Left 16, top 24, right 16, bottom 8; scaled once, at the first read.
[[nodiscard]] const QMarginsF &listHeaderPadding();
// 12, scaled at every read.
[[nodiscard]] double cardSpacing();
