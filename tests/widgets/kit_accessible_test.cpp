#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/inputs/slider.h"
#include "app/widgets/tabs/scrollable_tab_bar.h"
#include "app/widgets/text/text.h"

#include "tests/support/screen_scene.h"

#include <QAccessible>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kitaccessibletest {

QAccessibleInterface *of(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

QAccessibleActionInterface *actions(QWidget *widget)
{
    return of(widget)->actionInterface();
}

TEST(KitAccessibleTest, ButtonIsNamedPressableAndUnavailableWithoutAction)
{
    ScreenScene scene(QStringLiteral("kit_accessible"));
    auto *page = scene.mount(new QWidget(&scene.window()), QSize(300, 200));
    auto *labelled = new Button(ButtonKind::filled, page);
    labelled->setLabel(QStringLiteral("Agree"));
    int presses = 0;
    labelled->setOnPressed([&] { ++presses; });
    auto *icon = new Button(ButtonKind::icon, page);
    icon->setTooltip(QStringLiteral("Close all"));

    QAccessibleInterface *agree = of(labelled);
    ASSERT_TRUE(agree);
    EXPECT_EQ(agree->role(), QAccessible::Button);
    EXPECT_EQ(agree->text(QAccessible::Name), QStringLiteral("Agree"));
    EXPECT_FALSE(agree->state().disabled);
    ASSERT_TRUE(actions(labelled));
    actions(labelled)->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 1);

    QAccessibleInterface *closeAll = of(icon);
    EXPECT_EQ(closeAll->text(QAccessible::Name), QStringLiteral("Close all"));
    EXPECT_TRUE(closeAll->state().disabled);
    EXPECT_TRUE(actions(icon)->actionNames().isEmpty());

    // Hidden from readers after its interface was made: still a button,
    // now invisible.
    KitAccessibility::setHidden(labelled, true);
    EXPECT_EQ(of(labelled)->role(), QAccessible::Button);
    EXPECT_TRUE(of(labelled)->state().invisible);
}

TEST(KitAccessibleTest, TogglesReportTheirKindAndCheckedStateAndToggle)
{
    ScreenScene scene(QStringLiteral("kit_accessible"));
    auto *page = scene.mount(new QWidget(&scene.window()), QSize(300, 200));
    std::vector<bool> told;
    auto record = [&](bool value) { told.push_back(value); };
    struct Case
    {
        CommonToggle *toggle;
        QAccessible::Role role;
        bool checked;
    };
    const Case cases[] = {
        {new CommonSwitch(true, record, page), QAccessible::CheckBox, true},
        {new CommonCheckBox(false, record, page), QAccessible::CheckBox, false},
        {new CommonRadio(false, record, page), QAccessible::RadioButton, false},
    };
    for (const Case &c : cases) {
        QAccessibleInterface *iface = of(c.toggle);
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->role(), c.role);
        EXPECT_TRUE(iface->state().checkable);
        EXPECT_EQ(bool(iface->state().checked), c.checked);
        told.clear();
        actions(c.toggle)->doAction(QAccessibleActionInterface::toggleAction());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front(), !c.checked);
        // The shown value is the caller's: the state follows setValue.
        c.toggle->setValue(!c.checked);
        EXPECT_EQ(bool(iface->state().checked), !c.checked);
    }

    auto *locked = new CommonSwitch(false, nullptr, page);
    EXPECT_TRUE(of(locked)->state().disabled);
}

TEST(KitAccessibleTest, SliderReportsValueAndRange)
{
    ScreenScene scene(QStringLiteral("kit_accessible"));
    auto *slider = scene.mount(new Slider(&scene.window()), QSize(300, 60));
    slider->setRange(0, 100);
    slider->setDivisions(4);
    slider->setValue(50);

    QAccessibleInterface *iface = of(slider);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    QAccessibleValueInterface *value = iface->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 50);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 100);
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 25);
    slider->setValue(75);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 75);
}

TEST(KitAccessibleTest, PaintedTextReadsAsStaticTextInOrder)
{
    ScreenScene scene(QStringLiteral("kit_accessible"));
    auto *page = scene.mount(new QWidget(&scene.window()), QSize(300, 200));
    auto *layout = new QVBoxLayout(page);
    const QStringList lines{QStringLiteral("1. Scope"), QStringLiteral("2. Use"), QStringLiteral("3. Liability")};
    for (const QString &line : lines)
        layout->addWidget(new TooltipText(TooltipTextContent{.text = line}, page));
    scene.settle();

    QAccessibleInterface *container = of(page);
    QStringList read;
    for (int i = 0; i < container->childCount(); ++i) {
        QAccessibleInterface *child = container->child(i);
        EXPECT_EQ(child->role(), QAccessible::StaticText);
        read.append(child->text(QAccessible::Name));
    }
    EXPECT_EQ(read, lines);
}

TEST(KitAccessibleTest, TabBarExposesOneTabPerLabelWithTheSelection)
{
    ScreenScene scene(QStringLiteral("kit_accessible"));
    auto *bar = scene.mount(new ScrollableTabBar(&scene.window()), QSize(400, 48));
    int chosen = -1;
    bar->setOnTab([&](int index) { chosen = index; });
    bar->setContent({.labels = {QStringLiteral("Proxy"), QStringLiteral("Auto"), QStringLiteral("Fallback")},
                     .index = 1});

    QAccessibleInterface *iface = of(bar);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::PageTabList);
    ASSERT_GE(iface->childCount(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *tab = iface->child(i);
        ASSERT_TRUE(tab && tab->isValid());
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(bool(tab->state().selected), i == 1);
        EXPECT_EQ(tab->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(tab), i);
        names.append(tab->text(QAccessible::Name));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Proxy"), QStringLiteral("Auto"), QStringLiteral("Fallback")}));
    QAccessibleInterface *last = iface->child(2);
    const QRect rect = last->rect();
    EXPECT_EQ(iface->childAt(rect.center().x(), rect.center().y()), last);
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, 2);

    // A tab whose label is gone answers as invalid.
    bar->setContent({.labels = {QStringLiteral("Proxy")}, .index = 0});
    EXPECT_FALSE(last->isValid());
}

} // namespace kitaccessibletest
