// The selectable chip and the drop-down field: their looks on and off, with
// and without an error, their keyboard use and what a screen reader is told.

#include "app/widgets/chips/selectable_chip.h"
#include "app/widgets/inputs/dropdown_field.h"
#include "app/widgets/popups/popup_menu.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/widgets/accessible_events.h"
#include "tests/support/descendants.h"
#include "tests/support/screen_scene.h"

#include <QAccessible>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace selectablechiptest {

// The scheme's surface behind the pieces, so that each look reads as in a
// page.
class Surface final : public ui::View
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is read from the look during the paint, so after a change of brightness the
        // next paint uses the new scheme.
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }
};

TEST(SelectableChip, ReportsTheNewValueAndShowsTheCallersAndReadsAsACheckBox)
{
    ScreenScene scene(QStringLiteral("chips"));
    QList<bool> toggled;
    // The chip offers the opposite of the value it shows and leaves it to the caller to set it.
    // This caller just records the offers, so the shown value changes when the test calls
    // setSelected and not before.
    auto *chip = new SelectableChip(QStringLiteral("Source IP"), false, [&](bool on) { toggled.append(on); });
    scene.mount(chip, QSize(160, 48));
    chip->setFocus();
    QTest::keyClick(chip, Qt::Key_Space);
    scene.settle();
    EXPECT_EQ(toggled, QList<bool>{true});
    EXPECT_FALSE(chip->isSelected()) << "the caller decides the value shown";
    const int offWidth = chip->sizeHint().width();
    chip->setSelected(true);
    EXPECT_GT(chip->sizeHint().width(), offWidth) << "the check takes room before the label";
    QTest::mouseClick(chip, Qt::LeftButton);
    // The chip shows on by now, so the click offers false. It still shows on afterwards, which the
    // checked state read below confirms.
    EXPECT_EQ(toggled, (QList<bool>{true, false}));

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(chip);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::CheckBox);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Source IP"));
    EXPECT_TRUE(face->state().checkable);
    EXPECT_TRUE(face->state().checked);
}

TEST(SelectableChip, AReaderHearsTheCheckedStateAndItsChangesAndTogglesIt)
{
    ScreenScene scene(QStringLiteral("chips"));
    QList<bool> toggled;
    auto *chip = new SelectableChip(QStringLiteral("Don't resolve IP"), false, [&](bool on) { toggled.append(on); });
    scene.mount(chip, QSize(200, 48));
    // Created after the mount, so that the counts below start with the chip already in place.
    AccessibleEvents heard;
    // This interface and the action interface are fetched once and used to the end of the test, so
    // their answers must follow the chip as it changes and not be fixed when they are fetched.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(chip);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(face->state().checkable);
    EXPECT_FALSE(face->state().checked);
    EXPECT_TRUE(face->state().focusable);

    QAccessibleActionInterface *actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The toggle takes the same way as a key or a click: it calls the callback with the opposite
    // value and leaves the state alone. No change event may be sent at this point, or a reader
    // would announce a state that the chip does not have.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(toggled, QList<bool>{true}) << "a reader's toggle goes to the caller, as a press";
    EXPECT_FALSE(face->state().checked) << "until the caller sets it";
    EXPECT_TRUE(heard.events.empty()) << "nothing changed yet";

    chip->setSelected(true);
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events.front().type, QAccessible::StateChanged);
    EXPECT_EQ(heard.events.front().object, chip);
    EXPECT_TRUE(face->state().checked);
    chip->setSelected(true);
    EXPECT_EQ(heard.events.size(), 1u) << "an equal value is no change";
    chip->setSelected(false);
    EXPECT_EQ(heard.events.size(), 2u);
    EXPECT_FALSE(face->state().checked);

    // This comes last because the number of events is not pinned for a change to inactive, just
    // the state and the empty list of actions.
    chip->setActive(false);
    EXPECT_TRUE(face->state().disabled);
    EXPECT_TRUE(actions->actionNames().isEmpty()) << "an inactive chip offers nothing to do";
}

TEST(DropdownField, ASpaceOpensTheEntriesWithTheCurrentOneTickedAndAChoiceIsReported)
{
    ScreenScene scene(QStringLiteral("inputs"));
    // The menu opens as a route of its own, so the field needs a navigator above it. The page is
    // therefore added as a route first, and the scene settles before the field is used.
    auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(360, 480));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    QList<int> chosen;
    // The current entry is an index that counts from 0, so 1 shows REJECT. The callback records
    // the chosen index and does not pass it back to the field.
    auto *field = new DropdownField({.label = QStringLiteral("Rule target"),
                                     .entries = {QStringLiteral("DIRECT"), QStringLiteral("REJECT")},
                                     .current = 1},
                                    [&](int index) { chosen.append(index); });
    column->addWidget(field);
    column->addStretch(1);
    navigator->add(std::make_unique<ui::PageRoute>(page));
    scene.settle();
    EXPECT_EQ(field->shownText(), QStringLiteral("REJECT"));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ComboBox);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Rule target"));
    // The label is the name and the current entry the description, so a reader can tell what the
    // field is for and what it holds.
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("REJECT"));

    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    scene.settle();
    // The menu is looked up under the current route, which is the menu's own route once the scene
    // has settled after the key press.
    auto *menu = testsupport::descendantOf<CommonPopupMenu>(navigator->currentRoute()->page());
    ASSERT_NE(menu, nullptr);
    // The mark is an optional value. The entry that is not current holds false rather than
    // nothing, so it still counts as an entry that can be ticked.
    EXPECT_EQ(menu->items().at(0).checked, std::optional<bool>(false));
    EXPECT_EQ(menu->items().at(1).checked, std::optional<bool>(true));
    menu->activate(0);
    scene.settle();
    EXPECT_EQ(chosen, QList<int>{0});
    // After the choice and the settle the field must have let go of the route, or it would still
    // refer to a menu that has closed.
    EXPECT_EQ(field->menuRoute(), nullptr);
    EXPECT_EQ(field->shownText(), QStringLiteral("REJECT")) << "the caller sets the shown entry";
}

// Puts an off and an on chip above three fields: one with a current entry, one without entries and
// one with an error. Empty callbacks are enough, since nothing is pressed here.
TEST(SelectableChipAndDropdownField, Looks)
{
    ScreenScene scene(QStringLiteral("inputs"));
    auto *page = new Surface;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(new SelectableChip(QStringLiteral("Source IP"), false, {}));
    chips->addWidget(new SelectableChip(QStringLiteral("Don't resolve IP"), true, {}));
    // Takes up the spare width, so that the chips keep their own widths and the room for the check
    // shows in the picture.
    chips->addStretch(1);
    column->addLayout(chips);
    column->addWidget(new DropdownField({.label = QStringLiteral("Rule target"),
                                         .entries = {QStringLiteral("DIRECT"), QStringLiteral("REJECT")},
                                         .current = 0},
                                        {}));
    column->addWidget(new DropdownField({.label = QStringLiteral("Rule target"), .entries = {}}, {}));
    // An index of -1 means that no entry is chosen even though the list has one, so the error text
    // stands beside an empty choice.
    column->addWidget(new DropdownField({.label = QStringLiteral("Rule target"),
                                         .entries = {QStringLiteral("DIRECT")},
                                         .current = -1,
                                         .errorText = QStringLiteral("Rule target cannot be empty")},
                                        {}));
    column->addStretch(1);
    scene.mount(page, QSize(360, 360));
    // Both pictures come from the same widgets. The second therefore also checks that the page,
    // the chips and the fields repaint in the new scheme without being built again.
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        scene.setBrightness(brightness);
        scene.expectLooksLike(brightness == colour::Brightness::light ? QStringLiteral("chip-and-dropdown-light")
                                                                      : QStringLiteral("chip-and-dropdown-dark"));
    }
}

} // namespace selectablechiptest
