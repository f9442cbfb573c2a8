#pragma once

// One destination of the miniature's bar as a pressable area: invisible
// (the miniature paints the bar), a pointing hand under the pointer, a
// button named after its destination for assistive technology.

#include "platform/ui/controls/control.h"

#include <functional>

class MiniTapArea final : public ui::Control
{
public:
    MiniTapArea(const QString &name, QWidget *parent = nullptr);

    void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }

protected:
    void activate() override;
    // Invisible but for the keyboard's focus ring.
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> _onTap;
};
