#pragma once

#include "app/widgets/accessibility/accessibility.h"

#include <QAccessible>
#include <QPointer>

#include <memory>
#include <vector>

// Stands in for an assistive technology and records every event the kit
// sends, until it goes; inactive, it only records (nothing should come).
class AccessibleEvents final
{
public:
    struct Seen
    {
        QAccessible::Event type;
        QPointer<QObject> object;
        int child = -1;
        // The interface it was about, when it has no object of its own.
        QAccessibleInterface *iface = nullptr;
    };

    explicit AccessibleEvents(bool active = true)
    {
        if (active)
            _standIn = std::make_unique<KitAccessibility::AssistiveStandIn>([this](QAccessibleEvent *event) {
                events.push_back({event->type(), event->object(), event->child(),
                                  event->object() ? nullptr : event->accessibleInterface()});
            });
    }

    [[nodiscard]] int count(QAccessible::Event type, const QObject *object = nullptr, int child = -2) const
    {
        int n = 0;
        for (const Seen &seen : events) {
            if (seen.type == type && (!object || seen.object == object) && (child == -2 || seen.child == child))
                ++n;
        }
        return n;
    }

    std::vector<Seen> events;

private:
    std::unique_ptr<KitAccessibility::AssistiveStandIn> _standIn;
};
