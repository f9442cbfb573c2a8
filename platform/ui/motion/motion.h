#pragma once

// The one reduce-motion switch. While it is on, every animation of the kit
// has zero length: controllers jump to their end, springs to their target.
// The application sets it from the desktop's accessibility preference; the
// GUI test programs turn it on, and a test about motion turns it off for its
// own length with a MotionScope.

#include <chrono>

namespace ui {

[[nodiscard]] bool reduceMotion();
void setReduceMotion(bool on);

// `duration`, or zero while motion is reduced.
[[nodiscard]] std::chrono::milliseconds motionDuration(std::chrono::milliseconds duration);

// Sets the switch for its own lifetime and restores the previous value.
class MotionScope final
{
public:
    explicit MotionScope(bool reduce);
    ~MotionScope();
    MotionScope(const MotionScope &) = delete;
    MotionScope &operator=(const MotionScope &) = delete;

private:
    bool _previous;
};

} // namespace ui
