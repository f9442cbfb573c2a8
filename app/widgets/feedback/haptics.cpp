/*
 * Keeps one process-wide pointer to the innermost live counter; each counter remembers the one it
 * covers and puts it back when destroyed, so counters must end in reverse order of creation.
 */
#include "app/widgets/feedback/haptics.h"

namespace haptics {

namespace hapticsdetail {

SelectionClickCounter *&innermost()
{
    static SelectionClickCounter *counter = nullptr;
    return counter;
}

} // namespace hapticsdetail

void selectionClick()
{
    if (SelectionClickCounter *counter = hapticsdetail::innermost())
        ++counter->_count;
}

SelectionClickCounter::SelectionClickCounter()
    : _outer(hapticsdetail::innermost())
{
    hapticsdetail::innermost() = this;
}

SelectionClickCounter::~SelectionClickCounter()
{
    hapticsdetail::innermost() = _outer;
}

} // namespace haptics
