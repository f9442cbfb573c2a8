#include "app/widgets/accessibility/accessibility.h"

#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/inputs/slider.h"
#include "app/widgets/tabs/scrollable_tab_bar.h"
#include "app/widgets/text/text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <map>

namespace {

constexpr const char *kHiddenProperty = "kitAccessibilityHidden";
constexpr const char *kRoleProperty = "kitAccessibleRole";
constexpr const char *kSelectedProperty = "kitAccessibleSelected";

QAccessibleInterface *kitInterface(QWidget *widget);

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
    if (!role.isValid() && !widget->property(kSelectedProperty).isValid())
        if (QAccessibleInterface *kit = kitInterface(widget))
            return kit;
    return new MarkedWidgetInterface(widget, role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::Client);
}

// A widget given a role or a selection of its own keeps the marked
// interface; a hidden mark alone is honoured by every kit interface.
bool isMarked(const QWidget *widget)
{
    return widget->property(kRoleProperty).isValid() || widget->property(kSelectedProperty).isValid();
}

// A kit interface that answers as invisible and childless while its widget
// is hidden from accessibility services.
template <class Base>
class Hideable : public Base
{
public:
    using Base::Base;

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = Base::state();
        if (KitAccessibility::isHidden(Base::widget()))
            state.invisible = true;
        return state;
    }
    [[nodiscard]] int childCount() const override
    {
        return KitAccessibility::isHidden(Base::widget()) ? 0 : Base::childCount();
    }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        return KitAccessibility::isHidden(Base::widget()) ? nullptr : Base::child(index);
    }
};

// The states every painted control shares: unavailable while inactive,
// focused where the keyboard stands.
QAccessible::State controlState(QAccessible::State state, const ui::Control *control)
{
    if (!control->isActive())
        state.disabled = true;
    state.focusable = control->isActive();
    state.focused = control->hasFocus();
    return state;
}

class ButtonInterface : public QAccessibleWidget
{
public:
    explicit ButtonInterface(Button *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const QString shown = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && shown.isEmpty())
            return button()->label();
        return shown;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = controlState(QAccessibleWidget::state(), button());
        if (button()->widgetStates().selected()) {
            state.selectable = true;
            state.selected = true;
        }
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return button()->isActive() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            button()->click();
    }

private:
    [[nodiscard]] Button *button() const { return static_cast<Button *>(widget()); }
};

// A switch reads as a check box: screen readers speak its checked state.
class ToggleInterface : public QAccessibleWidget
{
public:
    ToggleInterface(CommonToggle *toggle, bool radio)
        : QAccessibleWidget(toggle, radio ? QAccessible::RadioButton : QAccessible::CheckBox)
    {
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = controlState(QAccessibleWidget::state(), toggle());
        state.checkable = true;
        state.checked = toggle()->value();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return toggle()->isActive() ? QStringList{toggleAction(), pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        if (name == toggleAction() || name == pressAction())
            toggle()->click();
    }

private:
    [[nodiscard]] CommonToggle *toggle() const { return static_cast<CommonToggle *>(widget()); }
};

class SliderInterface : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SliderInterface(Slider *slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = slider()->focusPolicy() != Qt::NoFocus;
        state.focused = slider()->hasFocus();
        return state;
    }
    [[nodiscard]] QVariant currentValue() const override { return slider()->value(); }
    // The value belongs to the caller (told through the slider's callbacks,
    // which only the user's own moves trigger): a reader changes it with the
    // arrow keys, as a user does.
    void setCurrentValue(const QVariant &) override {}
    [[nodiscard]] QVariant maximumValue() const override { return slider()->maximum(); }
    [[nodiscard]] QVariant minimumValue() const override { return slider()->minimum(); }
    [[nodiscard]] QVariant minimumStepSize() const override
    {
        const int divisions = slider()->divisions();
        return divisions > 0 ? (slider()->maximum() - slider()->minimum()) / divisions : 0.0;
    }

private:
    [[nodiscard]] Slider *slider() const { return static_cast<Slider *>(widget()); }
};

// Painted text reads as static text named by what it shows.
class TextInterface : public QAccessibleWidget
{
public:
    explicit TextInterface(TextBlockView *view)
        : QAccessibleWidget(view, QAccessible::StaticText)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if ((t == QAccessible::Name || t == QAccessible::Value) && own.isEmpty())
            return static_cast<TextBlockView *>(widget())->block().shownText();
        return own;
    }
};

class TabBarInterface;

// One painted tab of a tab bar: made when asked for, invalid once its label
// is gone.
class TabInterface final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TabInterface(ScrollableTabBar *bar, int index)
        : _bar(bar)
        , _index(index)
    {
    }

    [[nodiscard]] bool isValid() const override
    {
        return _bar && _index < _bar->content().labels.size();
    }
    [[nodiscard]] QObject *object() const override { return nullptr; }
    [[nodiscard]] QWindow *window() const override { return _bar ? _bar->window()->windowHandle() : nullptr; }
    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return _bar ? QAccessible::queryAccessibleInterface(_bar.data()) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return _bar->content().labels.at(_index);
    }
    void setText(QAccessible::Text, const QString &) override {}
    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = _bar->tabRect(_index).toAlignedRect().intersected(_bar->rect());
        return QRect(_bar->mapToGlobal(local.topLeft()), local.size());
    }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::PageTab; }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = _bar->content().index == _index;
        const QRect local = _bar->tabRect(_index).toAlignedRect();
        state.offscreen = !_bar->isVisible() || !_bar->rect().intersects(local);
        state.invisible = !_bar->isVisible();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override;
    [[nodiscard]] QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<ScrollableTabBar> _bar;
    int _index;
};

// The tab bar: its tabs first, then its More button when it shows.
class TabBarInterface : public QAccessibleWidget
{
public:
    explicit TabBarInterface(ScrollableTabBar *bar)
        : QAccessibleWidget(bar, QAccessible::PageTabList)
    {
    }
    ~TabBarInterface() override
    {
        for (const auto &[index, id] : _tabs)
            QAccessible::deleteAccessibleInterface(id);
    }

    [[nodiscard]] int childCount() const override
    {
        return tabCount() + QAccessibleWidget::childCount();
    }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        if (index < 0)
            return nullptr;
        if (index >= tabCount())
            return QAccessibleWidget::child(index - tabCount());
        auto found = _tabs.find(index);
        if (found == _tabs.end())
            found = _tabs.emplace(index, QAccessible::registerAccessibleInterface(new TabInterface(bar(), index)))
                        .first;
        return QAccessible::accessibleInterface(found->second);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const auto &[index, id] : _tabs)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        const int widgetIndex = QAccessibleWidget::indexOfChild(child);
        return widgetIndex < 0 ? -1 : tabCount() + widgetIndex;
    }
    [[nodiscard]] QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = bar()->mapFromGlobal(QPoint(x, y));
        const int tab = bar()->tabAt(local);
        if (tab >= 0)
            return child(tab);
        return QAccessibleWidget::childAt(x, y);
    }

private:
    [[nodiscard]] ScrollableTabBar *bar() const { return static_cast<ScrollableTabBar *>(widget()); }
    [[nodiscard]] int tabCount() const { return int(bar()->content().labels.size()); }

    mutable std::map<int, QAccessible::Id> _tabs;
};

void TabInterface::doAction(const QString &name)
{
    if (name != pressAction() || !isValid())
        return;
    _bar->activateTab(_index);
}

QAccessibleInterface *kitInterface(QWidget *widget)
{
    if (auto *button = dynamic_cast<Button *>(widget))
        return new Hideable<ButtonInterface>(button);
    if (auto *toggle = dynamic_cast<CommonToggle *>(widget))
        return new Hideable<ToggleInterface>(toggle, dynamic_cast<CommonRadio *>(widget) != nullptr);
    if (auto *slider = dynamic_cast<Slider *>(widget))
        return new Hideable<SliderInterface>(slider);
    if (auto *text = dynamic_cast<TextBlockView *>(widget))
        return new Hideable<TextInterface>(text);
    if (auto *bar = dynamic_cast<ScrollableTabBar *>(widget))
        return new Hideable<TabBarInterface>(bar);
    return nullptr;
}

QAccessibleInterface *kitFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget && !isMarked(widget) ? kitInterface(widget) : nullptr;
}

} // namespace

namespace KitAccessibility {

void installKitInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(kitFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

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
