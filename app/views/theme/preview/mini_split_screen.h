#pragma once

// Two miniatures in one picture: the first whole, the second over it right
// of a diagonal from 70 % along the top edge to 30 % along the bottom (the
// theme page shows light and dark this way for "Auto").

#include "app/views/theme/preview/mini_screen.h"

#include <QPainterPath>

// The second screen's region in a picture of `size`.
[[nodiscard]] QPainterPath miniSplitClip(QSizeF size);

// Paints both screens filling (0, 0, size), the second inside `clip`.
void paintMiniSplitScreen(QPainter &painter, QSizeF size, const MiniScreenContent &first,
                          const MiniScreenContent &second, const QPainterPath &clip);

class MiniSplitScreen final : public ui::View
{
public:
    explicit MiniSplitScreen(QWidget *parent = nullptr);

    // Repaints only when either content differs.
    void setContent(const MiniScreenContent &first, const MiniScreenContent &second);
    [[nodiscard]] const MiniScreenContent &first() const { return _first; }
    [[nodiscard]] const MiniScreenContent &second() const { return _second; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The clip of the last size painted, made again only for a new size.
    const QPainterPath &clip();

    MiniScreenContent _first;
    MiniScreenContent _second;
    QSize _clipSize;
    QPainterPath _clip;
};
