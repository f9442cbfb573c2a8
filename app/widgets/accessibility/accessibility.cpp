#include "app/widgets/accessibility/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr const char *kHiddenProperty = "kitAccessibilityHidden";
constexpr const char *kRoleProperty = "kitAccessibleRole";
constexpr const char *kSelectedProperty = "kitAccessibleSelected";

// Reports the marked widget invisible and without children while the mark
// is set; otherwise as any widget.
class MarkedWidgetInterface final : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (KitAccessibility::isHidden(widget()))
            state.invisible = true;
        const QVariant selected = widget()->property(kSelectedProperty);
        if (selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        return state;
    }
    [[nodiscard]] int childCount() const override
    {
        return KitAccessibility::isHidden(widget()) ? 0 : QAccessibleWidget::childCount();
    }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        return KitAccessibility::isHidden(widget()) ? nullptr : QAccessibleWidget::child(index);
    }
};

QAccessibleInterface *markedFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget
        || (!widget->property(kHiddenProperty).isValid() && !widget->property(kRoleProperty).isValid()
            && !widget->property(kSelectedProperty).isValid()))
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    return new MarkedWidgetInterface(widget, role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::Client);
}

} // namespace

namespace KitAccessibility {

static void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(markedFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void setHidden(QWidget *widget, bool hidden)
{
    installFactory();
    widget->setProperty(kHiddenProperty, hidden);
}

void setRole(QWidget *widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(kRoleProperty, int(role));
}

void setSelected(QWidget *widget, std::optional<bool> selected)
{
    installFactory();
    widget->setProperty(kSelectedProperty, selected ? QVariant(*selected) : QVariant());
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

namespace {
AssistiveStandIn *standIn = nullptr;
} // namespace

AssistiveStandIn::AssistiveStandIn(std::function<void(QAccessibleEvent *)> observer)
    : _observer(std::move(observer))
    , _previous(standIn)
{
    standIn = this;
}

AssistiveStandIn::~AssistiveStandIn()
{
    standIn = _previous;
}

bool isActive()
{
    return standIn || QAccessible::isActive();
}

void notify(QAccessibleEvent *event)
{
    if (standIn && standIn->_observer)
        standIn->_observer(event);
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(event);
}

bool isHidden(const QWidget *widget)
{
    return widget && widget->property(kHiddenProperty).toBool();
}

} // namespace KitAccessibility
