#pragma once

// A glyph icon that fills in as it becomes selected, with a short pop: the
// fill runs 350 ms on ease-in-out-cubic, the pop 350 ms at a scale of
// 1 + 0.1 sin(πt) about the centre. Deselecting empties it without a pop,
// and a pop under way is not restarted. The first state is taken as given;
// only changes animate. The pop scales the painting; nothing is laid out
// again.
//
//   auto *icon = new AnimatedGlyph(entry, dashboardGlyph(), /*selected*/ true);
//   icon->setSelected(false);

#include "app/icons/glyph_icon.h"

#include <chrono>
#include <memory>

namespace ui {
class AnimationController;
}

class AnimatedGlyph final : public GlyphIcon
{
public:
    static constexpr std::chrono::milliseconds kFillDuration{350};
    static constexpr std::chrono::milliseconds kPopDuration{350};

    AnimatedGlyph(QWidget *parent, Glyph glyph, bool selected);
    ~AnimatedGlyph() override;

    // Instant: the fill jumps to the state, without a pop (a restored
    // selection).
    void setSelected(bool selected, ui::Anim anim = ui::Anim::animated);
    [[nodiscard]] bool isSelected() const { return _selected; }

    // The eased fill and the scale of the painting now.
    [[nodiscard]] double fill() const;
    [[nodiscard]] double popScale() const;

private:
    void ensureControllers();
    void follow();

    bool _selected;
    // Made on the first change, on the frame ticker of the widget's tree.
    std::unique_ptr<ui::AnimationController> _controller;
    std::unique_ptr<ui::AnimationController> _pop;
};
