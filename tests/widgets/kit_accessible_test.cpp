/*
 * Checks what a screen reader learns from the kit's widgets and what it can do to them. Each test
 * builds widgets in a ScreenScene, asks Qt for their accessible interface and reads role, name,
 * state or value from it. Actions and values sent through the interface must reach the same
 * handlers a user's input does. Interfaces are often kept while the widget changes, since they
 * have to report its present state and not the one they were made in. Names given by the caller
 * win over names taken from the surroundings.
 */
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/inputs/slider.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/tabs/scrollable_tab_bar.h"
#include "app/widgets/text/text.h"
#include "platform/ui/controls/control.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/accessible_events.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kitaccessibletest {

// Qt makes the interface on the first request, caches it and owns it. Callers may hold on to the
// pointer but must not delete it.
QAccessibleInterface *of(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// Needs a widget that has an interface. The result is null where that interface offers no actions.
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
    // This button gets no handler, and that alone makes it unavailable: it reads as disabled and
    // lists no actions. With no label either, it takes its name from the tooltip.
    auto *icon = new Button(ButtonKind::icon, page);
    icon->setTooltip(QStringLiteral("Close all"));

    QAccessibleInterface *agree = of(labelled);
    ASSERT_TRUE(agree);
    EXPECT_EQ(agree->role(), QAccessible::Button);
    EXPECT_EQ(agree->text(QAccessible::Name), QStringLiteral("Agree"));
    EXPECT_FALSE(agree->state().disabled);
    ASSERT_TRUE(actions(labelled));
    // Runs the press as a reader would, without a mouse event. It has to arrive at the handler set
    // above.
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
    // Shared by all three toggles and cleared for each case, so every count below belongs to one
    // toggle.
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
        // The action only asks for a change: the handler is told the opposite of the shown value,
        // and the toggle waits for its caller to set it.
        actions(c.toggle)->doAction(QAccessibleActionInterface::toggleAction());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front(), !c.checked);
        // The shown value is the caller's: the state follows setValue.
        c.toggle->setValue(!c.checked);
        // The same interface is read again, so the state must come from the toggle each time and
        // not from a copy.
        EXPECT_EQ(bool(iface->state().checked), !c.checked);
    }

    // A toggle without a handler cannot be changed by the user, so it reads as disabled.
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
    // Four divisions of 0 to 100 give a step of 25.
    EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 25);
    slider->setValue(75);
    // Read through the value interface fetched before the change, which must follow the slider.
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 75);
}

TEST(KitAccessibleTest, SliderTakesAReadersValueAsTheUsersMove)
{
    ScreenScene scene(QStringLiteral("kit_accessible"));
    auto *slider = scene.mount(new Slider(&scene.window()), QSize(300, 60));
    slider->setRange(0, 100);
    slider->setDivisions(4);
    slider->setValue(25);
    std::vector<double> changed;
    std::vector<double> ended;
    slider->onChanged([&](double value) { changed.push_back(value); });
    slider->onChangeEnd([&](double value) { ended.push_back(value); });

    // Snapped to a step and clamped to the range, told as a key press is.
    QAccessibleValueInterface *value = of(slider)->valueInterface();
    // 60 is 10 away from 50 and 15 away from 75, so it snaps to 50. Setting a value is a whole
    // move in one go, so both the change and its end are told.
    value->setCurrentValue(60);
    EXPECT_DOUBLE_EQ(slider->value(), 50);
    EXPECT_EQ(changed, std::vector<double>{50});
    EXPECT_EQ(ended, std::vector<double>{50});
    value->setCurrentValue(400);
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    // QVariant gives 0 for text that is no number, so the conversion has to be checked or the
    // slider would drop to 0. The value stays, and the list below shows that no third change was
    // told.
    value->setCurrentValue(QStringLiteral("not a number"));
    EXPECT_DOUBLE_EQ(slider->value(), 100);
    EXPECT_EQ(changed, (std::vector<double>{50, 100}));
}

// A control with no label of its own reads as what it shows, top to bottom:
// a card's title is its name and its figures the description, whatever the
// order its texts were made in; a tooltip names it before any text.
TEST(KitAccessibleTest, ControlWithoutLabelReadsItsTextsInReadingOrder)
{
    struct Case
    {
        // Empty in the cases where the first text serves as the name. If it is set, it becomes the
        // name and all the texts move into the description.
        QString tooltip;
        QString name;
        QString description;
        // The texts laid out by an inactive control inside (a settings
        // card's tile), which is part of the card's face.
        bool inTile = false;
    };
    const Case cases[] = {
        {{}, QStringLiteral("Network speed"), QStringLiteral("↑ 1KB/s, ↓ 2KB/s")},
        {QStringLiteral("Open speed"), QStringLiteral("Open speed"),
         QStringLiteral("Network speed, ↑ 1KB/s, ↓ 2KB/s")},
        {{}, QStringLiteral("Network speed"), QStringLiteral("↑ 1KB/s, ↓ 2KB/s"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inTile ? "in a tile" : c.tooltip.toStdString());
        ScreenScene scene(QStringLiteral("kit_accessible"));
        auto *card = scene.mount(new ui::Control(&scene.window()), QSize(300, 200));
        auto *column = new QVBoxLayout(card);
        QWidget *face = card;
        QVBoxLayout *texts = column;
        if (c.inTile) {
            auto *tile = new ui::Control(card);
            // An inactive control takes no presses, so it reads as a grouping while the card
            // around it remains the only button for the texts.
            tile->setActive(false);
            column->addWidget(tile);
            face = tile;
            texts = new QVBoxLayout(tile);
        }
        // The figures are made before the title but stand below it, so going by the order of
        // creation would name the card "↑ 1KB/s".
        auto *figures = new QHBoxLayout;
        figures->addWidget(new TooltipText(TooltipTextContent{.text = QStringLiteral("↑ 1KB/s")}, face));
        figures->addWidget(new TooltipText(TooltipTextContent{.text = QStringLiteral("↓ 2KB/s")}, face));
        texts->addLayout(figures);
        // Made last, shown first.
        texts->insertWidget(0, new TooltipText(TooltipTextContent{.text = QStringLiteral("Network speed")}, face));
        // A control inside names itself: its label is no text of the card.
        auto *button = new Button(ButtonKind::text, card);
        // "Details" is in none of the expected names or descriptions, which shows that the texts
        // of an inner button are left out.
        button->setLabel(QStringLiteral("Details"));
        column->addWidget(button);
        card->setToolTip(c.tooltip);
        int presses = 0;
        QObject::connect(card, &ui::Control::clicked, card, [&] { ++presses; });
        // Settled before reading, so that the texts stand in their final places.
        scene.settle();

        QAccessibleInterface *iface = of(card);
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        EXPECT_EQ(iface->text(QAccessible::Description), c.description);
        // The press belongs to the card in every case, also where its texts sit inside the tile.
        actions(card)->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(presses, 1);
        if (c.inTile)
            EXPECT_EQ(of(face)->role(), QAccessible::Grouping) << "the tile is no second button";
    }
}

TEST(KitAccessibleTest, SwitchInARowReadsAsTheRowsTitle)
{
    ScreenScene scene(QStringLiteral("kit_accessible"));
    auto *row = scene.mount(new QWidget(&scene.window()), QSize(300, 60));
    auto *line = new QHBoxLayout(row);
    line->addWidget(RowText::title(QStringLiteral("Allow LAN")));
    // The handler does nothing but must be there, because a switch without one counts as disabled.
    auto *toggle = new CommonSwitch(false, [](bool) {}, row);
    line->addWidget(toggle);
    scene.settle();
    // The switch has no name of its own yet, so it takes the text of the title beside it.
    EXPECT_EQ(of(toggle)->text(QAccessible::Name), QStringLiteral("Allow LAN"));
    toggle->setAccessibleName(QStringLiteral("LAN"));
    EXPECT_EQ(of(toggle)->text(QAccessible::Name), QStringLiteral("LAN"));
}

// Busy states read as progress bars: "Loading…" unless named, a share
// filled in percent, none while indeterminate.
TEST(KitAccessibleTest, BusyIndicatorsReadAsProgress)
{
    ScreenScene scene(QStringLiteral("kit_accessible"));
    auto *page = scene.mount(new QWidget(&scene.window()), QSize(300, 200));
    auto *spinner = new CommonCircleLoading(page);
    auto *bar = new LinearProgressBar(page, LinearProgressContent{.value = 0.25});
    bar->setAccessibleName(QStringLiteral("Updating"));
    // Made without content, so it has no share to show and runs as indeterminate.
    auto *running = new LinearProgressBar(page);

    QAccessibleInterface *spin = of(spinner);
    EXPECT_EQ(spin->role(), QAccessible::ProgressBar);
    EXPECT_FALSE(spin->text(QAccessible::Name).isEmpty());
    // An invalid value says that there is none. A 0 would be read as no progress made.
    EXPECT_FALSE(spin->valueInterface()->currentValue().isValid());
    EXPECT_EQ(of(bar)->role(), QAccessible::ProgressBar);
    EXPECT_EQ(of(bar)->text(QAccessible::Name), QStringLiteral("Updating"));
    // The content holds a share from 0 to 1 and the reader gets percent, so 0.25 reads as 25 of
    // 100.
    EXPECT_DOUBLE_EQ(of(bar)->valueInterface()->currentValue().toDouble(), 25);
    EXPECT_DOUBLE_EQ(of(bar)->valueInterface()->maximumValue().toDouble(), 100);
    EXPECT_FALSE(of(running)->valueInterface()->currentValue().isValid());

    // Made only now, so that the count below is about the new content and not about the setup.
    AccessibleEvents events;
    bar->setContent(LinearProgressContent{.value = 0.5});
    // Exactly one event: with none a reader would miss the change, and with two it might speak
    // twice.
    EXPECT_EQ(events.count(QAccessible::ValueChanged, bar), 1);
    EXPECT_DOUBLE_EQ(of(bar)->valueInterface()->currentValue().toDouble(), 50);
}

// A scroll view takes keys to scroll: a pane named as the frame it shows.
TEST(KitAccessibleTest, ScrollViewReadsAsTheNamedFrameAroundIt)
{
    ScreenScene scene(QStringLiteral("kit_accessible"));
    auto *frame = scene.mount(new QWidget(&scene.window()), QSize(300, 200));
    frame->setAccessibleName(QStringLiteral("Profiles"));
    // An unnamed widget stands between the view and the named frame, so the search for a name must
    // go on past the direct parent.
    auto *inner = new QWidget(frame);
    auto *view = new ScrollView(inner);
    scene.settle();
    EXPECT_EQ(of(view)->role(), QAccessible::Pane);
    EXPECT_EQ(of(view)->text(QAccessible::Name), QStringLiteral("Profiles"));
    // A name of its own takes the place of the frame's.
    view->setAccessibleName(QStringLiteral("Cards"));
    EXPECT_EQ(of(view)->text(QAccessible::Name), QStringLiteral("Cards"));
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
    // Goes over all children, so the comparison at the end also fails if the page exposes anything
    // besides the three texts.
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
    // Starts at -1, which is no tab, so the later 2 can only come from the handler.
    int chosen = -1;
    bar->setOnTab([&](int index) { chosen = index; });
    bar->setContent({.labels = {QStringLiteral("Proxy"), QStringLiteral("Auto"), QStringLiteral("Fallback")},
                     .index = 1});

    QAccessibleInterface *iface = of(bar);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::PageTabList);
    // The bar may expose more children than its tabs, but the tabs come first, at their own
    // indexes.
    ASSERT_GE(iface->childCount(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *tab = iface->child(i);
        ASSERT_TRUE(tab && tab->isValid());
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(bool(tab->state().selected), i == 1);
        // A reader walks the tree both ways, so the way up and the index must agree with the way
        // down.
        EXPECT_EQ(tab->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(tab), i);
        names.append(tab->text(QAccessible::Name));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Proxy"), QStringLiteral("Auto"), QStringLiteral("Fallback")}));
    QAccessibleInterface *last = iface->child(2);
    const QRect rect = last->rect();
    // rect() and childAt() both use screen coordinates, so the centre can be passed on as it is.
    // The answer must be the very same interface, not a second one for the same tab.
    EXPECT_EQ(iface->childAt(rect.center().x(), rect.center().y()), last);
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, 2);

    // A tab whose label is gone answers as invalid.
    bar->setContent({.labels = {QStringLiteral("Proxy")}, .index = 0});
    // The bar has one label left, so index 2 is past the end. The interface held from before must
    // still be there to answer, as readers keep such pointers too.
    EXPECT_FALSE(last->isValid());
}

} // namespace kitaccessibletest
