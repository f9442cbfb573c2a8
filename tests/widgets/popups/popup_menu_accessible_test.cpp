/*
 * Checks what an open popup menu reports to assistive technology. A scene pushes a real menu
 * through its popup route, lets it settle and takes the menu's accessible interface. The tests
 * compare that interface's children with expected readings, press a row through its action
 * interface, and count the events sent on opening, key moves and closing. The children are the
 * rows of the top panel, so an index means another row once a sub-menu has opened.
 */
#include "app/widgets/popups/popup_menu.h"

#include "tests/widgets/accessible_events.h"
#include "tests/widgets/popups/popup_test_support.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>

namespace popupmenuaccessibletest {

using popuptestsupport::PopupScene;

struct AccessibleMenu : PopupScene
{
    explicit AccessibleMenu(QList<CommonPopupMenuItem> items)
    {
        // The builder sets menu as a side effect, so the pointer is usable only once the route has
        // called it. The interface is queried last, when the opening has come to rest.
        route = push([this, items] { return menu = new CommonPopupMenu(items); });
        settle();
        QApplication::setActiveWindow(&window);
        iface = QAccessible::queryAccessibleInterface(menu);
    }
    CommonPopupRoute *route = nullptr;
    CommonPopupMenu *menu = nullptr;
    QAccessibleInterface *iface = nullptr;
};

struct Reading
{
    QAccessible::Role role;
    QString name;
    // The flags default to false, so an expected row spells out only what differs: {Button,
    // "Sort", false, true} is an enabled row that has a popup.
    bool disabled = false;
    bool hasPopup = false;
    bool checkable = false;
    bool checked = false;
};

Reading readingOf(QAccessibleInterface *row)
{
    const QAccessible::State state = row->state();
    // The state's members are one-bit fields of a wider integer, which braces would reject as
    // narrowing without the bool casts.
    return {row->role(), row->text(QAccessible::Name), bool(state.disabled), bool(state.hasPopup),
            bool(state.checkable), bool(state.checked)};
}

void expectReadings(QAccessibleInterface *menu, const std::vector<Reading> &expected)
{
    // A failed ASSERT leaves this helper but not the calling test. Here it stops the loop from
    // indexing past the end of expected.
    ASSERT_EQ(menu->childCount(), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        QAccessibleInterface *row = menu->child(i);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isValid());
        const Reading got = readingOf(row);
        const Reading &want = expected[std::size_t(i)];
        SCOPED_TRACE(want.name.toStdString());
        EXPECT_EQ(got.role, want.role);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.disabled, want.disabled);
        EXPECT_EQ(got.hasPopup, want.hasPopup);
        EXPECT_EQ(got.checkable, want.checkable);
        EXPECT_EQ(got.checked, want.checked);
        EXPECT_EQ(row->parent(), menu);
        EXPECT_EQ(menu->indexOfChild(row), i);
    }
}

QList<CommonPopupMenuItem> items(int *edits = nullptr)
{
    // The last entry has neither an action nor children, and that alone makes its row disabled. A
    // null edits leaves the presses uncounted.
    return {
        {.label = QStringLiteral("Edit"), .onPressed = [edits] {
             if (edits)
                 ++*edits;
         }},
        {.label = QStringLiteral("Sort"),
         .children = {{.label = QStringLiteral("By name"), .onPressed = [] {}, .checked = true}}},
        {.label = QStringLiteral("Delete"), .onPressed = [] {}, .isDanger = true},
        {.label = QStringLiteral("Disabled")},
    };
}

TEST(PopupMenuAccessibility, RowsAreButtonsOfTheTopPanelOnly)
{
    AccessibleEvents events;
    AccessibleMenu scene(items());
    ASSERT_NE(scene.iface, nullptr);
    EXPECT_EQ(scene.iface->role(), QAccessible::PopupMenu);
    using R = QAccessible::Role;
    expectReadings(scene.iface, {{R::Button, "Edit"},
                                 {R::Button, "Sort", false, true},
                                 {R::Button, "Delete"},
                                 {R::Button, "Disabled", true}});
    // Each row reports where it is painted.
    const QRect edit = scene.iface->child(0)->rect();
    EXPECT_EQ(edit.size(), scene.menu->rowRect(0).toAlignedRect().size());
    EXPECT_EQ(edit.topLeft(), scene.menu->mapToGlobal(scene.menu->rowRect(0).toAlignedRect().topLeft()));
    // Taken before the sub-menu opens, because afterwards child(0) is the header of the new panel.
    QAccessibleInterface *held = scene.iface->child(0);

    scene.menu->activate(1);
    scene.settle();
    // The sub-menu puts a header with its parent's label at row 0, so the first child, "By name",
    // is row 1.
    expectReadings(scene.iface, {{R::Button, "Sort"}, {R::Button, "By name", false, false, true, true}});
    EXPECT_FALSE(held->isValid()) << "a row of the panel behind is gone";
}

TEST(PopupMenuAccessibility, ThePressActionChoosesTheRowOnceAndClosesThePopup)
{
    AccessibleEvents events;
    int edits = 0;
    AccessibleMenu scene(items(&edits));
    QAccessibleActionInterface *action = scene.iface->child(0)->actionInterface();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_TRUE(scene.iface->child(3)->actionInterface()->actionNames().isEmpty()) << "a disabled row has none";
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(edits, 1);
    EXPECT_FALSE(scene.route->isActive());
}

TEST(PopupMenuAccessibility, OpeningClosingAndKeyboardMovesAreTold)
{
    // The recorder has to exist before the scene, whose constructor already opens the menu and so
    // sends PopupMenuStart.
    AccessibleEvents events;
    AccessibleMenu scene(items());
    EXPECT_EQ(events.count(QAccessible::PopupMenuStart, scene.menu), 1);
    QTest::keyClick(scene.menu, Qt::Key_Down);
    // The last argument is the row's child index: the first Down lands on row 0, the second on row
    // 1.
    EXPECT_EQ(events.count(QAccessible::Focus, scene.menu, 0), 1);
    QTest::keyClick(scene.menu, Qt::Key_Down);
    EXPECT_EQ(events.count(QAccessible::Focus, scene.menu, 1), 1);
    EXPECT_TRUE(scene.iface->child(1)->state().focused);
    EXPECT_FALSE(scene.iface->child(0)->state().focused);
    QTest::keyClick(scene.menu, Qt::Key_Escape);
    scene.settle();
    EXPECT_EQ(events.count(QAccessible::PopupMenuEnd), 1);
}

} // namespace popupmenuaccessibletest
