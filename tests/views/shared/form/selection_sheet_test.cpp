// The selection sheet over text values: the search field, the body states,
// the reveal of the current value, add-several, and its looks.

#include "app/views/shared/form/selection_sheet.h"

#include "app/widgets/cards/card.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/scroll/scroll_position.h"
#include "tests/views/shared/form/form_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace selectionsheettest {

using namespace formtest;
using form::SelectionBody;
using form::SelectionSection;
using Sheet = form::SelectionSheet<QString>;

// Gives value-0 up to value-(count - 1). In a sheet whose only section has no title, the number in
// a value is also its row, so value-180 of numbered(200) is expected at row 180. A count of zero
// gives an empty list.
QStringList numbered(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("value-%1").arg(i));
    return out;
}

// What a sheet reads its values from and reports its picks to. The callbacks from paramsOf hold a
// reference to this object, so it has to be a named local that is still alive whenever the sheet
// calls them.
struct Fixture
{
    QList<SelectionSection<QString>> sections;
    std::optional<QString> current;
    QStringList picked;
};

// Builds parameters whose callbacks look into the fixture when they are called, not when this
// function runs. The empty text and the status stay unset; a test that needs them sets them on the
// returned value before moving it into a sheet.
Sheet::Params paramsOf(Fixture &f, bool removeSelected = false)
{
    return Sheet::Params{
        .title = QStringLiteral("Type"),
        .sections = [&f](cells::Ref &) { return f.sections; },
        .labelOf = [](const QString &v) { return v; },
        .labelBuilder = {},
        .selectedOf = [&f](cells::Ref &) { return f.current; },
        .onSelected = [&f](const QString &v) { f.picked.append(v); },
        .emptyText = std::nullopt,
        .status = {},
        .removeSelected = removeSelected,
    };
}

TEST(SelectionSheet, OffersSearchFromTenValuesAndKeepsItWhileTheQueryHasTerms)
{
    FormScene scene;
    Fixture nine{.sections = {{"A", numbered(9), {}}}};
    auto *few = scene.push(makeScreen<Sheet>(paramsOf(nine), scene.navigator));
    EXPECT_FALSE(few->content().offerSearch);

    // The ten values are split 4 + 6 over two sections, so the limit has to count the whole sheet.
    // Counted by section, neither would reach ten and no search would be offered.
    Fixture ten{.sections = {{"A", numbered(4), {}}, {std::nullopt, numbered(6), {}}}};
    auto *many = scene.push(makeScreen<Sheet>(paramsOf(ten), scene.navigator));
    EXPECT_TRUE(many->content().offerSearch);
    // No value contains this text. The search must still be offered with nothing left to show, or
    // the query could no longer be changed.
    many->setQuery(QStringLiteral("zzz"));
    EXPECT_EQ(many->content().body, SelectionBody::noResults);
    EXPECT_EQ(many->switcher()->slot(), NullStatusSwitcher::Slot::noResults);
    EXPECT_TRUE(many->content().offerSearch);
}

TEST(SelectionSheet, EmptyStatesAndStatus)
{
    FormScene scene;
    Fixture none;
    // With no values and no empty text the body is emptyList, yet the switcher stays on its
    // content slot. Only a given text moves it to the empty slot, as the next sheet shows.
    auto *plain = scene.push(makeScreen<Sheet>(paramsOf(none), scene.navigator));
    EXPECT_EQ(plain->content().body, SelectionBody::emptyList);
    EXPECT_EQ(plain->switcher()->slot(), NullStatusSwitcher::Slot::content);

    Sheet::Params withText = paramsOf(none);
    withText.emptyText = QStringLiteral("Nothing here");
    auto *texted = scene.push(makeScreen<Sheet>(std::move(withText), scene.navigator));
    EXPECT_EQ(texted->content().body, SelectionBody::emptyText);
    EXPECT_EQ(texted->switcher()->slot(), NullStatusSwitcher::Slot::empty);

    Fixture some{.sections = {{"A", numbered(3), {}}}, .current = QStringLiteral("value-1")};
    // This sheet has values, a current value and an empty text as well as a status, so the checks
    // show that the status wins over all of them. The current value is in the list, so the missing
    // reveal is due to the status and not to an unknown value.
    Sheet::Params withStatus = paramsOf(some);
    withStatus.emptyText = QStringLiteral("Nothing here");
    withStatus.status = [] { return new QLabel(QStringLiteral("Loading")); };
    auto *status = scene.push(makeScreen<Sheet>(std::move(withStatus), scene.navigator));
    EXPECT_EQ(status->content().body, SelectionBody::status);
    EXPECT_TRUE(status->scrollView()->isHidden());
    EXPECT_FALSE(status->hasRevealed()) << "no reveal under a status";
}

TEST(SelectionSheet, SingleChoiceJumpsToTheCurrentValueFarDown)
{
    FormScene scene;
    Fixture f{.sections = {{std::nullopt, numbered(200), {}}}, .current = QStringLiteral("value-180")};
    auto *sheet = scene.push(makeScreen<Sheet>(paramsOf(f), scene.navigator));
    scene.settle();
    ASSERT_TRUE(sheet->content().current);
    EXPECT_EQ(sheet->content().current->row, 180);
    ASSERT_TRUE(sheet->list()->rowWidget(180)) << "the current row is built";
    // The row's rectangle is relative to the list, while the scroll position is measured in the
    // scrolled content, so the list's own offset is added first. The row must then lie between top
    // and top + height, with one pixel of slack for rounding: at top 8000 and height 600, that is
    // 7999 to 8601.
    const QRectF row = sheet->list()->rowRect(180).translated(0, sheet->list()->y());
    const double top = sheet->scrollView()->position()->pixels();
    const double height = sheet->scrollView()->viewport()->height();
    EXPECT_GE(row.top(), top - 1);
    EXPECT_LE(row.bottom(), top + height + 1);

    // Two routes are left after the pick: the scene's first page and the sheet, which reported the
    // value but did not close itself.
    sheet->take(QStringLiteral("value-3"));
    EXPECT_EQ(f.picked, QStringList{"value-3"});
    EXPECT_EQ(scene.routeCount(), 2u) << "single choice leaves closing to the caller";
}

TEST(SelectionSheet, ACurrentValueInNoSectionIsMarkedNowhereAndNothingScrolls)
{
    FormScene scene;
    // The list is as long as in the test above, so there is room to scroll and a position of 0
    // means that no jump took place.
    Fixture f{.sections = {{std::nullopt, numbered(200), {}}}, .current = QStringLiteral("absent")};
    auto *sheet = scene.push(makeScreen<Sheet>(paramsOf(f), scene.navigator));
    EXPECT_FALSE(sheet->content().current);
    EXPECT_EQ(sheet->scrollView()->position()->pixels(), 0);
}

TEST(SelectionSheet, AddSeveralTakesValuesAndClosesAfterTheLast)
{
    FormScene scene;
    // Each section holds a single value, so taking that value empties its section and the header
    // has to go too.
    Fixture f{.sections = {{"First", {"a"}, {}}, {"Second", {"b"}, {}}}};
    auto *sheet = scene.push(makeScreen<Sheet>(paramsOf(f, true), scene.navigator));
    ASSERT_EQ(scene.routeCount(), 2u);
    sheet->take(QStringLiteral("a"));
    EXPECT_EQ(f.picked, QStringList{"a"});
    // The pick is reported at once, but the value counts as taken only when its leaving motion has
    // ended. Without settling, the checks on taken() and on the sections would come too early.
    scene.settle();
    EXPECT_TRUE(sheet->taken().contains("a"));
    ASSERT_EQ(sheet->content().sections.size(), 1) << "the section goes with its header";
    EXPECT_EQ(sheet->content().sections.at(0).title, QStringLiteral("Second"));

    sheet->take(QStringLiteral("b"));
    EXPECT_EQ(f.picked, (QStringList{"a", "b"}));
    scene.settle();
    EXPECT_EQ(scene.routeCount(), 1u) << "the last value closes the page";
}

// Keeps the sheet's answer in two layers: the outer optional is set once the sheet has closed, the
// inner one holds the value it closed with, if there was one. The context and the result are plain
// pointers used across the suspension, so both must live until the sheet closes.
QCoro::Task<> openInSheet(QWidget *context, PagedSheetBuilder builder, std::optional<std::optional<QString>> *result)
{
    *result = co_await showInSheet<QString>(context, std::move(builder));
}

TEST(SelectionSheet, TabWalksTheValuesSpaceOrEnterPicksAndEscapeClosesTheSheet)
{
    FormScene scene;
    Fixture f{.sections = {{"A", {"a", "b", "c"}, {}}}};
    std::optional<std::optional<QString>> result;
    // The pointer clears itself when the sheet is destroyed, which is how the last check knows
    // that closing also deleted the widget.
    QPointer<Sheet> sheet;
    QWidget *context = scene.navigator->currentRoute()->page();
    QCoro::Task<> task = openInSheet(context,
                                     [&](QWidget *parent, ScrollController *) -> QWidget * {
                                         Sheet::Params params = paramsOf(f);
                                         params.container = &scene.scene->container();
                                         sheet = makeScreen<Sheet>(std::move(params), parent);
                                         return sheet;
                                     },
                                     &result);
    scene.settle();
    ASSERT_TRUE(sheet);
    // Qt reports a focus widget only while a window of the application is active, so the key
    // presses below need the window to be active first.
    scene.scene->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.scene->window()));
    // Gives the card that takes the focus in a value's row, or null when that row has not been
    // built. The label is turned into a row each time, so no row numbers are fixed here.
    const auto cardOf = [&](const QString &label) -> CommonCard * {
        QWidget *row = sheet->list()->rowWidget(sheet->rowOf(label));
        return row ? testsupport::descendantOf<CommonCard>(row) : nullptr;
    };
    ASSERT_TRUE(cardOf("a") && cardOf("b"));
    cardOf("a")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cardOf("b"));
    // Space goes to whatever Tab focused, which is the card of b, while Return is sent straight to
    // the card of c. The sheet stays open after both picks, as it does for every single choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(cardOf("c"), Qt::Key_Return);
    scene.settle();
    EXPECT_EQ(f.picked, (QStringList{"b", "c"}));

    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    scene.settle();
    ASSERT_TRUE(result.has_value()) << "Escape closes the sheet";
    EXPECT_FALSE(result->has_value()) << "with no value";
    EXPECT_FALSE(sheet);
}

// The window as it is now, mid-motion: no settling first.
void expectFrame(ScreenScene &scene, const QString &name)
{
    // The format and the pixel ratio are made fixed before the comparison, so the stored picture
    // does not depend on the screen's scale or on the format the grab came in.
    QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    const GoldenCheck check = checkGolden(image, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << check.message.toStdString();
}

TEST(SelectionSheetScreens, SingleChoiceWithTheCheckAndSubtitles)
{
    for (const auto &[size, name] :
         {std::pair{QSize(400, 760), "selection-narrow"}, std::pair{QSize(1000, 700), "selection-wide"}}) {
        FormScene scene(size);
        // No subtitle is given for the two basic strategies. Proxy becomes Selector and any other
        // name, here Auto, becomes URLTest. Only the third section uses this function.
        const auto typeOf = [](const QString &v) -> std::optional<QString> {
            if (v == "DIRECT" || v == "REJECT")
                return std::nullopt;
            return v == "Proxy" ? QStringLiteral("Selector") : QStringLiteral("URLTest");
        };
        Fixture f{.sections = {{std::nullopt, {"Follow profile"}, {}},
                               {"Basic strategies", {"DIRECT", "REJECT"}, {}},
                               {"Proxy groups", {"Proxy", "Auto"}, typeOf}},
                  .current = QStringLiteral("Proxy")};
        scene.push(makeScreen<Sheet>(paramsOf(f), scene.navigator));
        scene.expectBoth(QString::fromLatin1(name));
    }
}

TEST(SelectionSheetScreens, TheSearchField)
{
    FormScene scene;
    // Twelve values are above the limit of ten, so the search field is part of the picture.
    Fixture f{.sections = {{"Values", numbered(12), {}}}};
    scene.push(makeScreen<Sheet>(paramsOf(f), scene.navigator));
    scene.expectBoth(QStringLiteral("selection-search-narrow"));
}

TEST(SelectionSheetScreens, AnAddSeveralValueLeaving)
{
    FormScene scene;
    Fixture f{.sections = {{"Fields", {"udp", "tfo", "mptcp", "ip-version"}, {}}}};
    auto *sheet = scene.push(makeScreen<Sheet>(paramsOf(f, true), scene.navigator));
    const ui::MotionScope motion(false);
    sheet->take(QStringLiteral("tfo"));
    // Handles what take() posted without moving the clock, so the first picture shows the row at
    // the very start of its motion.
    runPosted();
    expectFrame(*scene.scene, QStringLiteral("selection-leave-000-light"));
    scene.scene->clock().advance(scene.scene->clock().interval());
    scene.scene->clock().advance(std::chrono::milliseconds(150));
    runPosted();
    expectFrame(*scene.scene, QStringLiteral("selection-leave-150-light"));
    // Halfway through the motion the value is still not taken, although its row is already
    // leaving.
    EXPECT_FALSE(sheet->taken().contains("tfo"));
    // With the 150 ms before, the clock is now 350 ms past the first interval, beyond the 300 ms
    // in the picture's name, so the row has left and the value is taken.
    scene.scene->clock().advance(std::chrono::milliseconds(200));
    scene.settle();
    EXPECT_TRUE(sheet->taken().contains("tfo"));
    expectFrame(*scene.scene, QStringLiteral("selection-leave-300-light"));
}

} // namespace selectionsheettest
