// The editable list row: its tap from the pointer and the keyboard while it
// is tappable, what readers hear of it, its place from the section or its
// own content, new parts keeping the content, and its golden images.

#include "app/icons/glyph_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/screen_support/page_scopes.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/entry_row.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/ui/shapes/app_shape.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QAccessible>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace entryrowtest {

// Makes new widgets on each call, so one result belongs to one row and a second setParts needs a
// second call. An empty detail or an absent leading icon becomes a null part and not an empty
// widget, so the row is built without it.
EntryRowParts partsOf(const QString &title, const QString &detail = {}, QWidget *trailing = nullptr,
                      bool leading = false)
{
    return {.title = RowText::title(title),
            .detail = detail.isEmpty() ? nullptr : RowText::subtitle(detail),
            .leading = leading ? new GlyphIcon(nullptr, kittest::dotGlyph()) : nullptr,
            .trailing = trailing};
}

// Adding a widget to the page's layout also makes the page its parent, which is why the tests
// never delete the rows they create.
QWidget *pageOf(const QList<QWidget *> &widgets, Qt::LayoutDirection direction = Qt::LeftToRight)
{
    auto *page = kittest::pageIn(direction);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    for (QWidget *w : widgets)
        column->addWidget(w);
    // Takes the height left over, so the rows keep their own height at the top of the page.
    column->addStretch(1);
    return page;
}

// The button is made without a parent; the row that gets it among its parts takes it over.
Button *closeButton()
{
    auto *button = new Button(ButtonKind::icon);
    button->setIcon(kitglyphs::close());
    button->setTooltip(QStringLiteral("Remove"));
    return button;
}

// Sends a click or a key to the card inside the row and counts the calls of onTap. The count is
// compared exactly, so a tap reported twice fails just as a lost one does.
TEST(EntryRows, ATapFromThePointerOrTheActivationKeysReachesTheIntentOnlyWhileTheRowIsTappable)
{
    enum class Way { click, space, enter };
    struct Case
    {
        const char *what;
        Way way;
        bool tappable;
        int taps;
    };
    const Case cases[] = {
        {"a click", Way::click, true, 1},
        {"Space", Way::space, true, 1},
        {"Enter", Way::enter, true, 1},
        {"a click on a row that takes no tap", Way::click, false, 0},
        {"Space on a row that takes no tap", Way::space, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenScene scene("lists");
        int taps = 0;
        auto *row = new EntryRow({.onTap = [&taps] { ++taps; }});
        row->setParts(partsOf(QStringLiteral("Tokyo 01"), QStringLiteral("Shadowsocks")));
        row->setEntry({.name = QStringLiteral("Tokyo 01"), .tappable = c.tappable});
        scene.mount(pageOf({generateSectionV3({row})}), QSize(360, 200));
        // Keyboard focus is only given in an active window, so the window is activated before any
        // focus or key is tried.
        kittest::activate(scene.window());
        // The card inside the item, and not the row around it, takes the focus, the clicks and the
        // keys.
        CommonCard *card = row->item()->card();
        EXPECT_EQ(card->focusPolicy() != Qt::NoFocus, c.tappable) << "only a tappable row takes the focus";
        if (c.way == Way::click) {
            QTest::mouseClick(card, Qt::LeftButton);
        } else {
            // keyClick delivers the key straight to the card. On a row that takes no tap the Space
            // still arrives there, so the expected 0 means the card ignored it and not that the
            // key went elsewhere.
            card->setFocus(Qt::TabFocusReason);
            // Enter is tested with Key_Return, the main key; Qt reports the one on the keypad as
            // Key_Enter.
            QTest::keyClick(card, c.way == Way::space ? Qt::Key_Space : Qt::Key_Return);
        }
        EXPECT_EQ(taps, c.taps);
    }
}

// The state under test is the tappable flag of the entry. It has to survive setPosition, which
// changes only the place, and a later entry has to be able to lift it again.
TEST(EntryRows, ARowTurnedUntappableStaysSoWhenItMovesAndTakesTheTapAgainWhenTurnedBack)
{
    ScreenScene scene("lists");
    int taps = 0;
    // The row owns its place, so that setPosition below decides how it is drawn without a section
    // around it.
    auto *row = new EntryRow({.onTap = [&taps] { ++taps; }}, EntryPlace::own);
    row->setParts(partsOf(QStringLiteral("subs"), QStringLiteral("2 hours ago")));
    scene.mount(pageOf({row}), QSize(360, 200));
    // Fetched once and used to the end, because neither setEntry nor setPosition replaces the card
    // here. After setParts it would have to be fetched again.
    CommonCard *card = row->item()->card();

    row->setEntry({.name = QStringLiteral("subs"), .tappable = false});
    // A new place redraws the card row, which must not give the tap back.
    row->setPosition(ItemPosition::middle);
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    // A row that takes no tap is read-only and not disabled, as a disabled one would also lose its
    // normal colours.
    EXPECT_TRUE(card->isEnabled());
    EXPECT_TRUE(card->options().readOnly) << "no press feedback, the enabled colours";

    row->setEntry({.name = QStringLiteral("subs"), .tappable = true});
    QTest::mouseClick(card, Qt::LeftButton);
    // The counter runs through the whole test, so 1 means that this click counted and the earlier
    // one still does not.
    EXPECT_EQ(taps, 1);
}

TEST(EntryRows, ReadersHearAButtonNamedByTheTitleDescribedByTheDetailAndSelectedOnlyWhereItCanBe)
{
    struct Case
    {
        const char *what;
        // Three states in one field: no value means that the row cannot be selected at all, while
        // false means that it can be but is not.
        std::optional<bool> selected;
        bool selectable;
        bool reportedSelected;
    };
    const Case cases[] = {
        {"a row that cannot be selected", std::nullopt, false, false},
        {"an unselected row", false, true, false},
        {"a selected row", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenScene scene("lists");
        auto *row = new EntryRow({.onTap = [] {}});
        row->setParts(partsOf(QStringLiteral("Tokyo 01"), QStringLiteral("Shadowsocks")));
        row->setEntry({.name = QStringLiteral("Tokyo 01"),
                       .description = QStringLiteral("Shadowsocks"),
                       .selected = c.selected});
        scene.mount(pageOf({generateSectionV3({row})}), QSize(360, 200));
        // Asked of the card, since that is the part a screen reader meets. Qt keeps the interface
        // in its own cache, so the test must not delete it.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row->item()->card());
        // The checks below go through this pointer, so the test has to end here if it is null.
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button);
        EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Tokyo 01"));
        EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("Shadowsocks"));
        // Selectable and selected are reported apart: with no value both are false, and with false
        // only selectable is true.
        EXPECT_EQ(face->state().selectable, c.selectable);
        EXPECT_EQ(face->state().selected, c.reportedSelected);
        // The look follows the same flag as the accessible state, so a row that cannot be selected
        // is drawn like an unselected one.
        EXPECT_EQ(row->item()->card()->options().isSelected, c.reportedSelected) << "the selected look";
    }
}

// Shows who decides the rounding of a card. In a section it follows from the order of the rows; a
// row created with EntryPlace::own reads it from the position in its entry.
TEST(EntryRows, ARowTakesItsPlaceFromTheSectionOrFromItsOwnContent)
{
    ScreenScene scene("lists");
    // The first row later gets an entry whose position contradicts its place, and the second gets
    // no entry at all, so both shapes can only come from the section.
    auto *first = new EntryRow({}, EntryPlace::section);
    auto *second = new EntryRow({}, EntryPlace::section);
    auto *own = new EntryRow({}, EntryPlace::own);
    for (EntryRow *row : {first, second, own})
        row->setParts(partsOf(QStringLiteral("Row")));
    // A row of a section reads no place from its content.
    first->setEntry({.name = QStringLiteral("First"), .position = ItemPosition::end});
    own->setEntry({.name = QStringLiteral("Own"), .position = ItemPosition::start});
    scene.mount(pageOf({generateSectionV3({first, second}), own}), QSize(360, 400));

    // Its entry says end, which would round the bottom, yet the top is rounded by 24 because it is
    // the first of two rows in the section.
    EXPECT_EQ(first->item()->card()->shape(), AppRadius::vertical(24, 0));
    EXPECT_EQ(second->item()->card()->shape(), AppRadius::vertical(0, 24));
    // The same shape as the first row of the section, but here it comes from the start position in
    // the row's own entry.
    EXPECT_EQ(own->item()->card()->shape(), AppRadius::vertical(24, 0));
    // A middle row has neighbours on both sides, so all its corners become square.
    own->setPosition(ItemPosition::middle);
    EXPECT_EQ(own->item()->card()->shape(), AppRadius::all(0));
    EXPECT_EQ(own->entry().name, QStringLiteral("Own")) << "a new place keeps the rest of the content";
}

// setParts builds a new card row, so what was set before has to be carried over to it: selection,
// error state, accessible name and the tap.
TEST(EntryRows, NewPartsReplaceTheCardRowAndKeepTheContent)
{
    ScreenScene scene("lists");
    int taps = 0;
    auto *row = new EntryRow({.onTap = [&taps] { ++taps; }});
    row->setParts(partsOf(QStringLiteral("Start/Stop"), {}, RowText::subtitle(QStringLiteral("Not set"))));
    row->setEntry({.name = QStringLiteral("Start/Stop"), .selected = true, .invalid = true});
    scene.mount(pageOf({generateSectionV3({row})}), QSize(360, 200));
    // A QPointer turns null when its object is deleted, which makes it possible to check that the
    // old card row is really gone.
    const QPointer<DecorationListItem> before = row->item();

    row->setParts(partsOf(QStringLiteral("Start/Stop"), {}, closeButton()));
    // An object given to deleteLater goes only when its deferred delete event is handled. No event
    // loop runs here, so those events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(before.isNull()) << "the old card row is gone";
    // Has to be fetched again, since the card from before the new parts went away with its card
    // row.
    CommonCard *card = row->item()->card();
    EXPECT_TRUE(card->options().isSelected);
    EXPECT_TRUE(card->options().isError);
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Start/Stop"));
    // A child added to a parent that is already on screen is not visible at once by itself, so
    // this is worth its own check.
    EXPECT_TRUE(row->item()->isVisible());
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

// Shows five rows in one image: a selected one, an invalid one and one that takes no tap share a
// section, and below them two rows own their place. Both layout directions are drawn, so mirrored
// ends are covered too.
TEST(EntryRowScreens, RowsOfASectionAndRowsThatOwnTheirPlace)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("lists");
        auto *selected = new EntryRow({.onTap = [] {}});
        selected->setParts(partsOf(QStringLiteral("Tokyo 01"), QStringLiteral("Shadowsocks"),
                                   EntryRow::endOf({new CommonCheckBox(true, [](bool) {})}), true));
        selected->setEntry({.name = QStringLiteral("Tokyo 01"), .selected = true});
        auto *invalid = new EntryRow({.onTap = [] {}});
        invalid->setParts(partsOf(QStringLiteral("Osaka 02"), QStringLiteral("VMess"),
                                  EntryRow::endOf({closeButton(), new CommonCheckBox(false, [](bool) {})}, 4,
                                                  Qt::AlignVCenter),
                                  true));
        invalid->setEntry({.name = QStringLiteral("Osaka 02"), .selected = false, .invalid = true});
        // Has neither a tap handler nor a tappable entry, and carries a plain text at its end
        // where the two rows above have controls.
        auto *still = new EntryRow({});
        still->setParts(partsOf(QStringLiteral("A row that takes no tap"), {},
                                RowText::subtitle(QStringLiteral("Not set")), true));
        still->setEntry({.name = QStringLiteral("A row that takes no tap"), .tappable = false});

        auto *top = new EntryRow({.onTap = [] {}}, EntryPlace::own);
        top->setParts(partsOf(QStringLiteral("subs"), QStringLiteral("2 hours ago"), EntryRow::endOf({closeButton()})));
        top->setEntry({.name = QStringLiteral("subs"), .position = ItemPosition::start});
        auto *bottom = new EntryRow({.onTap = [] {}}, EntryPlace::own);
        bottom->setParts(partsOf(QStringLiteral("A long name that wraps before the actions at the end"),
                                 QStringLiteral("Its place from its own content"), EntryRow::endOf({closeButton()})));
        bottom->setEntry({.name = QStringLiteral("long"), .position = ItemPosition::end});
        // A column without margins or spacing lets the two rows touch, so the start and the end
        // shape together read as one rounded group, though no section joins them.
        auto *own = new QWidget;
        auto *ownColumn = new QVBoxLayout(own);
        ownColumn->setContentsMargins(0, 0, 0, 0);
        ownColumn->setSpacing(0);
        ownColumn->addWidget(top);
        ownColumn->addWidget(bottom);

        scene.mount(pageOf({generateSectionV3({selected, invalid, still}, QStringLiteral("Proxies")), own},
                           direction),
                    QSize(380, 460));
        kittest::expectLightThenDark(scene, "entry-rows", direction);
    }
}

} // namespace entryrowtest
