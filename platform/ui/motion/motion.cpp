/*
 * Keeps one process-wide flag that turns every duration passed through motionDuration() into zero;
 * nested scopes must end in reverse order, as each puts back the value it found.
 */
#include "platform/ui/motion/motion.h"

namespace ui {

namespace {

bool reduceMotionFlag = false;

} // namespace

bool reduceMotion()
{
    return reduceMotionFlag;
}

void setReduceMotion(bool on)
{
    reduceMotionFlag = on;
}

std::chrono::milliseconds motionDuration(std::chrono::milliseconds duration)
{
    return reduceMotionFlag ? std::chrono::milliseconds(0) : duration;
}

MotionScope::MotionScope(bool reduce)
    : _previous(reduceMotionFlag)
{
    reduceMotionFlag = reduce;
}

MotionScope::~MotionScope()
{
    reduceMotionFlag = _previous;
}

} // namespace ui
