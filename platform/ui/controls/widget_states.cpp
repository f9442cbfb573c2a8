/*
 * Holds a set of interaction states and emits changed() only when a write alters it, after
 * storing, so listeners read the new value.
 */
#include "platform/ui/controls/widget_states.h"

namespace ui {

WidgetStatesController::WidgetStatesController(WidgetStates initial, QObject *parent)
    : QObject(parent)
    , _states(initial)
{
}

void WidgetStatesController::update(WidgetState state, bool on)
{
    setValue(_states.with(state, on));
}

void WidgetStatesController::setValue(WidgetStates states)
{
    if (states == _states)
        return;
    _states = states;
    emit changed();
}

} // namespace ui
