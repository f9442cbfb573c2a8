/*
 * Sorts delays in three steps: by the class from delayClass, then by the number, then by the group
 * flag.
 */
#include "app/models/delay_state.h"

REC_INSTANTIATE(DelayState);

namespace delay_state_detail {

int delayClass(qint64 delay)
{
    if (delay > 0)
        return 0;
    if (delay == 0)
        return 1;
    return delay == -1 ? 2 : 3;
}

} // namespace delay_state_detail

int DelayState::compareTo(const DelayState &other) const
{
    using delay_state_detail::delayClass;
    const int mine = delayClass(delay);
    const int theirs = delayClass(other.delay);
    if (mine != theirs)
        return mine < theirs ? -1 : 1;
    // Within a class the smaller number comes first: 80 before 200, and -5 before -2.
    if (delay != other.delay)
        return delay < other.delay ? -1 : 1;
    if (group != other.group)
        return group ? -1 : 1;
    return 0;
}
