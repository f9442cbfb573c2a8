#include "app/widgets/accessibility/accessibility.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/chips/selectable_chip.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/inputs/slider.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/tabs/scrollable_tab_bar.h"
#include "app/widgets/text/text.h"
#include "platform/ui/route/modal_route.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr const char *kHiddenProperty = "kitAccessibilityHidden";
constexpr const char *kRoleProperty = "kitAccessibleRole";
constexpr const char *kSelectedProperty = "kitAccessibleSelected";
constexpr const char *kExpandedProperty = "kitAccessibleExpanded";

QAccessibleInterface *kitInterface(QWidget *widget);

// A control that a reader meets on its own: one that takes presses, or a kit
// kind named by its own label (a button without an action still reads as
// that button). An inactive plain control (a card's tile that only lays out
// the card's texts) is part of what the control around it shows.
bool speaksForItself(const QWidget *widget)
{
    const auto *control = dynamic_cast<const ui::Control *>(widget);
    return control
           && (control->isActive() || dynamic_cast<const Button *>(control)
               || dynamic_cast<const CommonToggle *>(control) || dynamic_cast<const Slider *>(control));
}

// An inactive plain control inside one that takes presses: the outer one is
// the button, this one only a group of its texts.
bool isFaceOfAnother(const ui::Control *control)
{
    if (speaksForItself(control))
        return false;
    for (const QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (const auto *outer = dynamic_cast<const ui::Control *>(w); outer && outer->isActive())
            return true;
    }
    return false;
}

// The texts shown inside `widget`, with where they stand in it: painted
// text blocks, labels and leaf views named by what they show. A control
// inside that takes presses names itself and is skipped; an inactive one (a
// card's tile that only lays out its texts) is part of what the outer one
// shows.
void collectShownTexts(const QWidget *root, const QWidget *widget, std::vector<std::pair<QPoint, QString>> &out)
{
    for (QObject *object : widget->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isHidden() || KitAccessibility::isHidden(child))
            continue;
        if (speaksForItself(child))
            continue;
        QString shown;
        if (auto *text = dynamic_cast<TextBlockView *>(child))
            shown = text->accessibleName().isEmpty() ? text->block().shownText() : text->accessibleName();
        else if (auto *label = qobject_cast<QLabel *>(child))
            shown = label->text();
        else if (!child->accessibleName().isEmpty()
                 || child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            // A named view speaks for what it paints (a chart's figures).
            shown = child->accessibleName();
        else {
            collectShownTexts(root, child, out);
            continue;
        }
        if (!shown.isEmpty())
            out.emplace_back(child->mapTo(root, QPoint(0, 0)), shown);
    }
}

// Those texts in reading order: top to bottom, then left to right (a
// card's title above its figure comes first).
QStringList shownTextsOf(const QWidget *widget)
{
    std::vector<std::pair<QPoint, QString>> found;
    collectShownTexts(widget, widget, found);
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
    });
    QStringList texts;
    for (const auto &[at, text] : found)
        texts.append(text);
    return texts;
}

// A control without a name of its own reads as what it shows: its tooltip
// or its first text is the name, the texts after it (a card's figures) the
// description.
QString fallbackText(const QWidget *widget, QAccessible::Text t, const QString &own)
{
    // Qt describes a widget by its tooltip when it has no description: here
    // the tooltip is the name already.
    const bool ownIsTooltip = t == QAccessible::Description && widget->accessibleDescription().isEmpty();
    if ((!own.isEmpty() && !ownIsTooltip) || (t != QAccessible::Name && t != QAccessible::Description))
        return own;
    const QStringList texts = shownTextsOf(widget);
    if (t == QAccessible::Name)
        return !widget->toolTip().isEmpty() ? widget->toolTip() : texts.value(0);
    if (!widget->accessibleName().isEmpty() || !widget->toolTip().isEmpty())
        return texts.join(QStringLiteral(", "));
    return texts.mid(1).join(QStringLiteral(", "));
}

QString inheritedName(const QWidget *widget)
{
    return KitAccessibility::nameFromAncestors(widget);
}

// Reports the marked widget invisible and without children while the mark
// is set; otherwise as any widget.
class MarkedWidgetInterface final : public QAccessibleWidget
{
public:
    using QAccessibleWidget::QAccessibleWidget;

    // The role given last: a widget may change it after a reader first
    // asked (a card given a tap, a banner given a text).
    [[nodiscard]] QAccessible::Role role() const override
    {
        const QVariant role = widget()->property(kRoleProperty);
        return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessibleWidget::role();
    }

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
    // A control given a role (a card as a button) reads as what it shows
    // and presses.
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        return control() ? fallbackText(widget(), t, own) : own;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        if (const ui::Control *c = control())
            return c->isActive() ? QStringList{pressAction()} : QStringList{};
        return QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (ui::Control *c = control(); c && name == pressAction())
            c->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    [[nodiscard]] ui::Control *control() const
    {
        return role() == QAccessible::Button ? qobject_cast<ui::Control *>(widget()) : nullptr;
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

    // A switch at the end of a row reads as the row's title.
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty())
            return own;
        int up = 0;
        for (const QWidget *w = toggle()->parentWidget(); w && up < 3; w = w->parentWidget(), ++up) {
            if (const QStringList texts = shownTextsOf(w); !texts.isEmpty())
                return texts.front();
        }
        return {};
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

// A selectable chip reads as a check box named by its label: checked while
// on, toggled by a reader as by a press.
class ChipInterface : public QAccessibleWidget
{
public:
    explicit ChipInterface(SelectableChip *chip)
        : QAccessibleWidget(chip, QAccessible::CheckBox)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? chip()->label() : own;
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = controlState(QAccessibleWidget::state(), chip());
        state.checkable = true;
        state.checked = chip()->isSelected();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return chip()->isActive() ? QStringList{toggleAction(), pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        if (name == toggleAction() || name == pressAction())
            chip()->click();
    }

private:
    [[nodiscard]] SelectableChip *chip() const { return static_cast<SelectableChip *>(widget()); }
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
    // A reader's value is the user's own move: the caller hears of it
    // through the slider's callbacks, as of a key press.
    void setCurrentValue(const QVariant &value) override
    {
        bool number = false;
        const double wanted = value.toDouble(&number);
        if (number && slider()->isEnabled())
            slider()->setValueByUser(wanted);
    }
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

// Any other painted control takes a click: a button named by its label,
// its tooltip or what it shows.
class ControlInterface : public QAccessibleWidget
{
public:
    explicit ControlInterface(ui::Control *control)
        : QAccessibleWidget(control, QAccessible::Button)
    {
    }

    [[nodiscard]] QAccessible::Role role() const override
    {
        return isFaceOfAnother(control()) ? QAccessible::Grouping : QAccessible::Button;
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        return fallbackText(widget(), t, QAccessibleWidget::text(t));
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = controlState(QAccessibleWidget::state(), control());
        if (const QVariant expanded = widget()->property(kExpandedProperty); expanded.isValid()) {
            state.expandable = true;
            state.expanded = expanded.toBool();
            state.collapsed = !expanded.toBool();
        }
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return control()->isActive() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            control()->click();
    }

private:
    [[nodiscard]] ui::Control *control() const { return static_cast<ui::Control *>(widget()); }
};

// A scroll view takes the keys that scroll it: a pane named after
// the page or sheet it shows.
class ScrollAreaInterface : public QAccessibleWidget
{
public:
    explicit ScrollAreaInterface(QWidget *view)
        : QAccessibleWidget(view, QAccessible::Pane)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? inheritedName(widget()) : own;
    }
};

// A labelled field groups its editor (which reads the label itself) under
// the label.
class FormFieldInterface : public QAccessibleWidget
{
public:
    explicit FormFieldInterface(TextFormField *field)
        : QAccessibleWidget(field, QAccessible::Grouping)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !own.isEmpty())
            return own;
        const auto *field = static_cast<TextFormField *>(widget());
        return field->editor() ? field->editor()->accessibleName() : QString();
    }
};

// The layer of a sheet, dialog or popup: a pane named by what its press
// does ("Dismiss"), which a click outside the content does too.
class ModalLayerInterface : public QAccessibleWidget
{
public:
    explicit ModalLayerInterface(ui::ModalPage *page)
        : QAccessibleWidget(page, QAccessible::Pane)
    {
    }

    [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            static_cast<ui::ModalPage *>(widget())->route()->dismiss();
    }
};

// A busy indicator reads as a progress bar named "Loading…" (unless it is
// named otherwise); a bar with a share filled reports it in percent.
class ProgressInterface : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ProgressInterface(QWidget *indicator)
        : QAccessibleWidget(indicator, QAccessible::ProgressBar)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? currentAppLocalizations().loading() : own;
    }
    // Indeterminate: no figure.
    [[nodiscard]] QVariant currentValue() const override
    {
        const auto *bar = dynamic_cast<const LinearProgressBar *>(widget());
        return bar && bar->content().value ? QVariant(std::clamp(*bar->content().value, 0.0, 1.0) * 100) : QVariant();
    }
    void setCurrentValue(const QVariant &) override {}
    [[nodiscard]] QVariant maximumValue() const override { return 100.0; }
    [[nodiscard]] QVariant minimumValue() const override { return 0.0; }
    [[nodiscard]] QVariant minimumStepSize() const override { return 0.0; }
};

QAccessibleInterface *kitInterface(QWidget *widget)
{
    if (auto *button = dynamic_cast<Button *>(widget))
        return new Hideable<ButtonInterface>(button);
    if (auto *toggle = dynamic_cast<CommonToggle *>(widget))
        return new Hideable<ToggleInterface>(toggle, dynamic_cast<CommonRadio *>(widget) != nullptr);
    if (auto *chip = dynamic_cast<SelectableChip *>(widget))
        return new Hideable<ChipInterface>(chip);
    if (auto *slider = dynamic_cast<Slider *>(widget))
        return new Hideable<SliderInterface>(slider);
    if (auto *text = dynamic_cast<TextBlockView *>(widget))
        return new Hideable<TextInterface>(text);
    if (auto *bar = dynamic_cast<ScrollableTabBar *>(widget))
        return new Hideable<TabBarInterface>(bar);
    if (dynamic_cast<CommonCircleLoading *>(widget) || dynamic_cast<LinearProgressBar *>(widget))
        return new Hideable<ProgressInterface>(widget);
    if (auto *field = dynamic_cast<TextFormField *>(widget))
        return new Hideable<FormFieldInterface>(field);
    if (auto *page = dynamic_cast<ui::ModalPage *>(widget))
        return new Hideable<ModalLayerInterface>(page);
    if (auto *control = qobject_cast<ui::Control *>(widget))
        return new Hideable<ControlInterface>(control);
    // A painted list's canvas has an interface of its own; the list itself
    // is a scroll area as any other.
    if (dynamic_cast<ScrollView *>(widget) || qobject_cast<QScrollArea *>(widget))
        return new Hideable<ScrollAreaInterface>(widget);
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
        // The texts the kit's widgets hold follow the language.
        ui::View::setTextRelabel(&AppLocalizations::inCurrentLanguage);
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

void setExpanded(QWidget *widget, std::optional<bool> expanded)
{
    installKitInterfaces();
    const QVariant before = widget->property(kExpandedProperty);
    const QVariant after = expanded ? QVariant(*expanded) : QVariant();
    if (before == after)
        return;
    widget->setProperty(kExpandedProperty, after);
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(widget, changed);
    notify(&event);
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

QString nameFromAncestors(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        if (w->isWindow() && !w->windowTitle().isEmpty())
            return w->windowTitle();
    }
    return {};
}

QString readerName(QWidget *widget)
{
    if (!widget || isHidden(widget))
        return {};
    if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget)) {
        if (const QString name = face->text(QAccessible::Name); !name.isEmpty())
            return name;
    }
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isHidden())
            continue;
        if (const QString name = readerName(child); !name.isEmpty())
            return name;
    }
    return {};
}

bool isHidden(const QWidget *widget)
{
    return widget && widget->property(kHiddenProperty).toBool();
}

} // namespace KitAccessibility
