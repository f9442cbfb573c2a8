/*
 * Holds the root navigator in one function-local slot that turns null when the navigator is
 * destroyed.
 */
#include "platform/ui/route/root_navigator.h"

#include "platform/ui/route/navigator.h"

#include <QPointer>

namespace ui {

namespace {

QPointer<Navigator> &rootSlot()
{
    static QPointer<Navigator> slot;
    return slot;
}

} // namespace

Navigator *rootNavigator()
{
    return rootSlot().data();
}

void setRootNavigator(Navigator *navigator)
{
    rootSlot() = navigator;
}

RootNavigatorScope::RootNavigatorScope(Navigator *navigator)
    : _previous(rootNavigator())
{
    setRootNavigator(navigator);
}

RootNavigatorScope::~RootNavigatorScope()
{
    // Null if the earlier navigator was destroyed meanwhile; the slot is then left empty.
    setRootNavigator(qobject_cast<Navigator *>(_previous.data()));
}

} // namespace ui
