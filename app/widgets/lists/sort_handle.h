#pragma once

// The grip of a sortable row. A press on it starts the reorder drag of its
// row in the enclosing SuperSliverReorderableList at once. From the
// keyboard: focus it, press space or a select key to grab the row, move it
// with the up and down arrows, drop it with the same key or Escape; losing
// focus drops it too. While focused it keeps its row in view as the row
// moves.
//
// It paints the handle glyph in a 40 × 40 circle inside a 48 × 48 box that
// takes the pointer as a whole; the circle's fill runs over 200 ms between
// the grabbed, focused and resting colours.

#include "app/widgets/style/list_row_style.h"
#include "platform/ui/controls/view.h"

#include <QColor>

#include <chrono>
#include <memory>

class Glyph;

namespace ui {
class AnimationController;
} // namespace ui

class SortHandle : public ui::View
{
public:
    // `index` stands for the row's index outside a reorderable list; inside
    // one the handle follows its row's index there.
    SortHandle(QWidget *parent, int index, double size = defaultReorder.handleSize);
    ~SortHandle() override;

    [[nodiscard]] int index() const { return _index; }
    void setIndex(int index);
    [[nodiscard]] bool isGrabbed() const { return _grabbed; }
    // The circle's fill as painted now.
    [[nodiscard]] QColor fillColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

    // Three full-width bars, not mirrored.
    [[nodiscard]] static const Glyph &glyph();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    [[nodiscard]] QColor targetFill() const;
    void setGrabbed(bool grabbed);
    // Runs the fill from `shown` to the colour of the state now.
    void restartFill(const QColor &shown);
    void indexChanged(int index);

    int _index;
    double _size;
    bool _grabbed = false;
    QColor _fillFrom;
    QColor _fillTo;
    std::unique_ptr<ui::AnimationController> _fill;
};
