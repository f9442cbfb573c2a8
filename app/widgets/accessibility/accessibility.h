#pragma once

// Hiding a widget and everything below it from accessibility services while
// it stays on screen (a placeholder, a bar on its way out). A widget must be
// marked (hidden or not) before anything asks for its accessible interface,
// best in its constructor; from then on the mark can change at any time.

#include <QAccessible>

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace KitAccessibility {

void setHidden(QWidget *widget, bool hidden);
// The role the widget reports (a painted button reports a button, not a
// plain client area).
void setRole(QWidget *widget, QAccessible::Role role);
[[nodiscard]] bool isHidden(const QWidget *widget);
// The accessible name of `widget` or of its nearest ancestor that has one
// (the window's title last): what a scroll area or a list without a name
// of its own reads as (a frame is named by its title).
[[nodiscard]] QString nameFromAncestors(const QWidget *widget);
// The name a reader hears for `widget`, else for the first widget inside it
// (depth first) that has one: what a menu opened from it is named after.
[[nodiscard]] QString readerName(QWidget *widget);

// Installs (once) the interfaces of the kit's painted controls: a button
// presses, a switch or check box reports a checkable check box and toggles,
// a radio a radio button, a slider its value and range, a text block its
// shown text as static text, a tab bar a tab list with one tab per label.
// Each kind calls it when it is made.
void installKitInterfaces();
// The selected state a painted control reports (the current destination of
// a navigation); none: it is not selectable.
void setSelected(QWidget *widget, std::optional<bool> selected);
// The expanded (true) or collapsed (false) state a painted control that
// folds something reports; none: it folds nothing.
void setExpanded(QWidget *widget, std::optional<bool> expanded);

// True while an assistive technology is active, or a stand-in for one.
[[nodiscard]] bool isActive();
// Tells the platform's bridge (and a stand-in) of `event`; nothing while
// no assistive technology is active.
void notify(QAccessibleEvent *event);

// While one lives, the kit counts accessibility as active and shows every
// event it sends to `observer`: what an assistive technology would hear,
// where no accessibility bus runs (tests, the offscreen platform).
class AssistiveStandIn final
{
public:
    explicit AssistiveStandIn(std::function<void(QAccessibleEvent *)> observer);
    ~AssistiveStandIn();
    AssistiveStandIn(const AssistiveStandIn &) = delete;
    AssistiveStandIn &operator=(const AssistiveStandIn &) = delete;

private:
    std::function<void(QAccessibleEvent *)> _observer;
    AssistiveStandIn *_previous;
    friend void notify(QAccessibleEvent *event);
    friend bool isActive();
};

} // namespace KitAccessibility
