#pragma once

// The kit's haptic feedback. The desktop platforms here have no haptic
// engine, so the feedback is a hook that does nothing by itself; a
// `SelectionClickCounter` in scope counts the clicks, as tests need.
//
//   haptics::SelectionClickCounter clicks;
//   slideAcrossThreeSlots();
//   EXPECT_EQ(clicks.count(), 3);

namespace haptics {

// The short tick of a selection that changes under the finger.
void selectionClick();

// Counts the selection clicks while it lives; the innermost one counts.
class SelectionClickCounter final
{
public:
    SelectionClickCounter();
    ~SelectionClickCounter();
    SelectionClickCounter(const SelectionClickCounter &) = delete;
    SelectionClickCounter &operator=(const SelectionClickCounter &) = delete;

    [[nodiscard]] int count() const { return _count; }

private:
    friend void selectionClick();

    int _count = 0;
    SelectionClickCounter *_outer;
};

} // namespace haptics
