#pragma once

// The triangle of a section that folds: it points down while folded and
// turns half a turn, in 200 ms along the standard curve, to point up when
// the section expands. Built expanded, it points up at once. The triangle is
// drawn filled (emphasis 1) in the size and colour of the nearest icon
// theme (24 and the look's on-surface without one).

#include "app/models/glyph_record.h"
#include "app/widgets/style/list_row_style.h"
#include "platform/ui/controls/view.h"

#include <memory>

namespace ui {
class AnimationController;
class CurvedAnimation;
} // namespace ui

class CommonExpandIcon final : public ui::View
{
public:
    explicit CommonExpandIcon(bool isExpanded, QWidget *parent = nullptr,
                              const ExpandIconStyle &st = defaultExpandIcon);
    ~CommonExpandIcon() override;

    // Turns to the new state over the kit's duration, or at once.
    void setExpanded(bool isExpanded, ui::Anim anim = ui::Anim::animated);
    [[nodiscard]] bool isExpanded() const { return _expanded; }
    // The turn painted now: 0 (down) to 0.5 (up).
    [[nodiscard]] double turns() const;
    [[nodiscard]] bool isTurning() const;

    // The rounded triangle pointing down on the 24-unit grid.
    [[nodiscard]] static const Glyph &triangle();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ensureController();

    const ExpandIconStyle &_st;
    bool _expanded;
    std::unique_ptr<ui::AnimationController> _controller;
    std::unique_ptr<ui::CurvedAnimation> _turns;
};
