#pragma once

// The trailing edit button of a list row: a 48 × 48 icon button with the
// pencil glyph and a tooltip (its accessible name), running its action.

#include "app/widgets/buttons/buttons.h"

#include <functional>

struct DetailButtonStyle
{
    int side = 0;
};

inline constexpr DetailButtonStyle defaultDetailButton{.side = 48};

class DetailButton final : public Button
{
public:
    DetailButton(const QString &tooltip, std::function<void()> onPressed, QWidget *parent = nullptr,
                 const DetailButtonStyle &st = defaultDetailButton);
};
