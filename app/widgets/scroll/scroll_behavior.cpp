/*
 * Chooses the scroll bar for a scroll area from the behaviour found above it in the widget tree. A
 * missing scope, or one holding null, falls back to a shared default made on first use, so the
 * lookup yields a usable behaviour in both cases.
 */
#include "app/widgets/scroll/scroll_behavior.h"

#include "app/widgets/scroll/scroll_bar.h"

#include <QAbstractScrollArea>

#include <typeinfo>

bool BaseScrollBehavior::buildsBar() const
{
    return !isTouchPlatform(targetPlatform());
}

bool ScrollBehaviorScope::updateShouldNotify(const ScrollBehaviorPtr &old, const ScrollBehaviorPtr &now)
{
    if (!old || !now)
        return old != now;
    const BaseScrollBehavior &was = *old;
    const BaseScrollBehavior &is = *now;
    // typeid on references reads the dynamic type, so a show and a hide behaviour with equal
    // padding still count as different.
    return typeid(was) != typeid(is) || old->padding() != now->padding();
}

ScrollBehaviorPtr ScrollBehaviorScope::of(const QWidget *reader)
{
    if (const ScrollBehaviorScope *scope = nearest(reader); scope && scope->value())
        return scope->value();
    static const ScrollBehaviorPtr appWide = std::make_shared<BaseScrollBehavior>();
    return appWide;
}

CommonScrollBar *applyScrollBehavior(QAbstractScrollArea *area, ScrollController *controller, Qt::Orientation axis,
                                     bool reversed)
{
    if (axis != Qt::Vertical || CommonScrollBar::of(area))
        return nullptr;
    if (!ScrollBehaviorScope::of(area)->buildsBar())
        return nullptr;
    return new CommonScrollBar(area, controller, {.ownBar = false, .behaviorPadding = true, .reversed = reversed});
}

double zeroDividerExtentEstimation(std::optional<int> index, double)
{
    // Index 4 gives 100, index 3 gives 0.
    if (!index || *index % 2 != 0)
        return 0;
    return 100;
}
