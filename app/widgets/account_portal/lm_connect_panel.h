#pragma once

// The simple home's connect panel: a status chip, the round connect button
// and, under it, the run time and speed while running or the one-line hint
// otherwise.
//
// | state     | chip         | chip colour     | button   | button colour |
// |-----------|--------------|-----------------|----------|---------------|
// | suspended | "连接已暂停" | #FF9F0A         | "已暂停" | #FF9F0A       |
// | running   | "已连接"     | lmGood          | "已连接" | lmGood        |
// | stopped   | "未连接"     | lmSecondaryLabel| "点击连接"| lmAccent     |
//
// The button is a circle 184 across, a gradient from the top left at 88 %
// to the full colour at the bottom right, over a glow of the colour at 32 %
// (painted, no graphics effect). A colour change runs over 280 ms, easing
// out, on the frame ticker. A tap reports `onTap`; the page decides what it
// does.

#include "app/widgets/account_portal/lm_simple_home_content.h"

#include "platform/ui/controls/view.h"

#include <functional>

class LmPressable;
class LmText;
class GlyphIcon;

namespace lmconnect {
class StatusChip;
class ButtonFace;
} // namespace lmconnect

class LmConnectPanel final : public ui::View
{
public:
    explicit LmConnectPanel(QWidget *parent = nullptr);
    ~LmConnectPanel() override;

    void setContent(const LmConnectContent &content);
    [[nodiscard]] const LmConnectContent &content() const { return _content; }

    std::function<void()> onTap;

    // What the chip and the button show now, for tests and readers.
    [[nodiscard]] QString chipText() const;
    [[nodiscard]] QColor chipColor() const;
    [[nodiscard]] QString buttonLabel() const;
    // The colour the button is heading to (the animation's end).
    [[nodiscard]] QColor buttonColor() const;
    [[nodiscard]] LmPressable *button() const { return _button; }
    [[nodiscard]] LmText *runTime() const { return _runTime; }
    [[nodiscard]] LmText *speed() const { return _speed; }
    [[nodiscard]] LmText *hint() const { return _hint; }

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void apply(bool animate);

    LmConnectContent _content;
    bool _applied = false;
    lmconnect::StatusChip *_chip;
    LmPressable *_button;
    lmconnect::ButtonFace *_face;
    LmText *_runTime;
    LmText *_speed;
    LmText *_hint;
};
