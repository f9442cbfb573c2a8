// The form kit's widgets: the form row, the entry buttons, the tip button,
// the error banner and its issue forms, the filter text; their looks,
// accessible names and keyboard use.

#include "app/views/shared/form/custom_issue_views.h"

#include "app/icons/glyph_icon.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/feedback/error_banner.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/text/filter_regex_text.h"
#include "app/widgets/text/text.h"
#include "tests/views/shared/form/form_test_support.h"
#include "tests/support/dialog_answers.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace formwidgetstest {

using testsupport::descendantOf;

// A plain page holding `widgets` in a column, 16 inset.
ui::View *column(const QList<QWidget *> &widgets)
{
    // The layout makes the page the parent of the widgets added to it, so whoever owns the page
    // owns them all.
    auto *page = new ui::View;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // Spare height goes to the stretch; without it the layout could hand that height to the rows
    // and upset the height checks.
    layout->addStretch(1);
    return page;
}

// The window as it is now, mid-motion: no settling first.
void expectFrame(ScreenScene &scene, const QString &name)
{
    // The conversion gives the image one known pixel format whatever format the grab had.
    QImage image = scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A ratio of 1 makes the image's logical size equal its size in pixels, also on a scaled
    // screen.
    image.setDevicePixelRatio(1);
    const GoldenCheck check = checkGolden(image, scene.filesOf(name));
    EXPECT_TRUE(check.passed) << check.message.toStdString();
}

// Loads the English texts before the test body runs, since the tests compare accessible names and
// messages with English words.
class FormWidgets : public ::testing::Test
{
protected:
    FormWidgets() { (void)AppLocalizations::load(Locale(QStringLiteral("en"))); }
    void expectBoth(ScreenScene &scene, const QString &name)
    {
        // Leaves the scene in light, which the checks after it can count on.
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(name + QStringLiteral("-light"));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(name + QStringLiteral("-dark"));
        scene.setBrightness(colour::Brightness::light);
    }
};

TEST_F(FormWidgets, FormRowsTitleTrailingInvalidAndEntryButtons)
{
    ScreenScene scene(QStringLiteral("form"));
    auto *plain = new FormRow({.title = QStringLiteral("Name")});
    auto *valued = new FormRow({.title = QStringLiteral("Server address of the proxy that is rather long")});
    valued->setTrailing(FormRow::trailingText(QStringLiteral("proxy.example.com:443 with a long tail")));
    auto *invalid = new FormRow({.title = QStringLiteral("Port"), .invalid = true});
    invalid->setTrailing(FormRow::trailingText(QStringLiteral("70000")));
    // The buttons' callbacks hold these counters by reference, so a press shows up here directly.
    int adds = 0;
    int removes = 0;
    auto *add = new FormRow({.title = QStringLiteral("Add a member")});
    add->setLeading(new EntryButton(true, [&adds] { ++adds; }));
    auto *remove = new FormRow({.title = QStringLiteral("node-1")});
    remove->setLeading(new EntryButton(false, [&removes] { ++removes; }));
    auto *wide = new FormRow({.title = QStringLiteral(
                                  "A title without a trailing view takes the whole width of the row and wraps once")});
    scene.mount(column({plain, valued, invalid, add, remove, wide}), QSize(400, 520));
    expectBoth(scene, QStringLiteral("form-rows"));

    EXPECT_EQ(plain->height(), 56) << "one list row high";
    // The page is 400 wide with 16 on both sides, so the row is 368 and the title may take at most
    // (368 - 16) / 2 = 176.
    EXPECT_LE(valued->titleView()->width(), (valued->width() - 16) / 2) << "half of the width less the gap";
    EXPECT_GT(wide->titleView()->width(), wide->width() / 2) << "the whole width without a trailing view";
    EXPECT_TRUE(valued->titleView()->hasTooltip()) << "a cut title has its tooltip";
    EXPECT_EQ(plain->accessibleName(), QStringLiteral("Name"));

    // leading() is cast back to the concrete type, and the ASSERT below ends the test before a
    // failed cast could be dereferenced.
    auto *plus = dynamic_cast<EntryButton *>(add->leading());
    auto *minus = dynamic_cast<EntryButton *>(remove->leading());
    ASSERT_TRUE(plus && minus);
    EXPECT_EQ(plus->button()->accessibleName(), QStringLiteral("Add"));
    EXPECT_EQ(minus->button()->accessibleName(), QStringLiteral("Remove"));
    // Space is tried on one button and Return on the other, so both activation keys are covered.
    plus->button()->setFocus();
    QTest::keyClick(plus->button(), Qt::Key_Space);
    minus->button()->setFocus();
    QTest::keyClick(minus->button(), Qt::Key_Return);
    // Settling first lets any work the key presses posted run before the counters are read.
    scene.settle();
    EXPECT_EQ(adds, 1);
    EXPECT_EQ(removes, 1);
}

// The title takes the room its trailing view leaves; only when both want more
// than half of the line does it get that half.
TEST_F(FormWidgets, ATitleTakesTheRoomAShortTrailingViewLeaves)
{
    // The trailing view is given as a function because each case mounts a new row in a scene of
    // its own, and the widget must be made for that row. The flag whole says whether the title is
    // expected uncut.
    const struct
    {
        const char *title;
        std::function<QWidget *()> trailing;
        bool whole;
    } cases[] = {
        {"Test when used", [] { return new CommonSwitch(false, [](bool) {}); }, true},
        {"Skip certificate verification", [] { return new CommonSwitch(true, [](bool) {}); }, true},
        {"Interval of the health check", [] { return FormRow::trailingText(QStringLiteral("300 s")); }, true},
        {"Server address of the proxy that is rather long",
         [] { return FormRow::trailingText(QStringLiteral("proxy.example.com:443 with a long tail")); }, false},
    };
    for (const auto &c : cases) {
        // Names the title in failure messages, as the cases share the same checks.
        SCOPED_TRACE(c.title);
        ScreenScene scene(QStringLiteral("form"));
        auto *row = new FormRow({.title = QString::fromLatin1(c.title)});
        row->setTrailing(c.trailing());
        scene.mount(column({row}), QSize(400, 200));
        TooltipText *title = row->titleView();
        if (c.whole) {
            // A width equal to the size hint means the title got all it asked for, so it needs no
            // tooltip.
            EXPECT_EQ(title->width(), title->sizeHint().width()) << "on one line, uncut";
            EXPECT_FALSE(title->hasTooltip());
            EXPECT_LE(title->geometry().right() + 16, row->trailing()->geometry().left() + 1) << "16 apart";
        } else {
            // Here both sides want more than half, so the title is held to half of the line after
            // the gap of 16 is taken off.
            EXPECT_LE(title->width(), (title->parentWidget()->width() - 16) / 2);
        }
    }
}

TEST_F(FormWidgets, TipButtonShowsItsMessageAndSaveBlockedOffersOnlyConfirm)
{
    // The tip on a page of a root navigator, over which its messages open.
    formtest::FormScene scene(QSize(200, 80));
    testsupport::DialogAnswers answers;
    auto *tip = new CustomIssueButton;
    // Two issues are set so that the message has to use the bulleted form; one alone would be
    // shown without a bullet.
    tip->setIssues({MissingDialerIssue{.name = "HK"}, EmptyNameIssue{}});
    scene.push(column({tip}));
    scene.expectBoth(QStringLiteral("info-button"));

    auto *button = descendantOf<Button>(tip);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Tip"));
    // One answer for each of the two messages this test opens.
    answers.answers = {true, true};
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    // The key press does not wait for the dialog, so the event loop is run until the question is
    // recorded. The ASSERT also guards the at(0) below.
    ASSERT_TRUE(spinUntil([&] { return answers.asked().size() == 1; }));
    const testsupport::DialogAnswers::Asked &shown = answers.asked().at(0);
    EXPECT_EQ(shown.title, QStringLiteral("Tip"));
    // The lines follow the order passed to setIssues, not an order of their own.
    EXPECT_EQ(shown.text, QStringLiteral("• The dialer proxy HK does not exist\n• The name is empty"));
    EXPECT_EQ(shown.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Confirm")}));

    // Awaiting the task means the second message has been asked and answered before the count is
    // checked.
    awaitTask(showSaveBlocked(tip, QStringLiteral("The name is empty")));
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked().at(1).title, QStringLiteral("Can't save"));
    EXPECT_EQ(answers.asked().at(1).buttons, QStringList{QStringLiteral("Confirm")}) << "only Confirm";
}

// A row in error keeps its info button's glyph in the error colour, while
// the row's own end glyphs (a chevron) take the row's muted colour, in
// both brightnesses and after a row turns invalid.
TEST_F(FormWidgets, AnInfoButtonInARowInErrorDrawsItsGlyphInTheErrorColour)
{
    ScreenScene scene(QStringLiteral("form"));
    // Puts the tip one level down, in a view beside a text, so the row's colouring is tested on a
    // nested button and not just on a direct trailing view.
    const auto rowWithTip = [](bool invalid) {
        auto *row = new FormRow({.title = QStringLiteral("Rule set"), .invalid = invalid});
        auto *end = new ui::View;
        auto *line = new QHBoxLayout(end);
        line->setContentsMargins(0, 0, 0, 0);
        auto *tip = new InfoMessageButton;
        tip->setMessage(QStringLiteral("The rule set does not exist"));
        line->addWidget(tip);
        line->addWidget(FormRow::trailingText(QStringLiteral("ads")));
        row->setTrailing(end);
        return row;
    };
    // One row is in error from the start, while the other is mounted valid and changes later,
    // which covers both ways into the error state.
    auto *invalid = rowWithTip(true);
    auto *turning = rowWithTip(false);
    scene.mount(column({invalid, turning}), QSize(400, 200));
    // Only the content is replaced; the loop below still expects to find the tip inside the same
    // row.
    turning->setContent({.title = QStringLiteral("Rule set"), .invalid = true});
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        scene.setBrightness(brightness);
        scene.settle();
        SCOPED_TRACE(brightness == colour::Brightness::dark ? "dark" : "light");
        // Read anew for each brightness, because the colour comes from the scheme in force at that
        // moment.
        const QColor error = scene.look().color(&colour::ColorScheme::error);
        for (FormRow *row : {invalid, turning}) {
            auto *tip = descendantOf<InfoMessageButton>(row);
            ASSERT_TRUE(tip);
            GlyphIcon *glyph = descendantOf<Button>(tip)->iconWidget();
            ASSERT_TRUE(glyph);
            // This is the colour the glyph is set to paint with; the pixel search below checks
            // what really reaches the screen.
            EXPECT_EQ(glyph->painterColor(), error);
            // And on screen: the glyph's strokes are in the error colour.
            const QImage shot = glyph->grab().toImage();
            // Smoothed edges blend with what lies behind them, so one fully opaque pixel of the
            // exact colour is enough.
            bool painted = false;
            // Both loop conditions test painted, so the search stops at the first match.
            for (int y = 0; y < shot.height() && !painted; ++y)
                for (int x = 0; x < shot.width() && !painted; ++x)
                    painted = shot.pixelColor(x, y).alpha() == 255 && shot.pixelColor(x, y).rgb() == error.rgb();
            EXPECT_TRUE(painted) << "no pixel of the glyph is in the error colour";
        }
    }
}

TEST_F(FormWidgets, BannersWithOneAndTwoIssuesAndTheFilterText)
{
    ScreenScene scene(QStringLiteral("form"));
    auto *one = new CustomIssuesBanner;
    // The issues are set before the mount, and the looks below are compared with the banners at
    // full height.
    one->setIssues({GroupLoopIssue{.names = {"A", "B", "A"}}}, false);
    auto *two = new CustomIssuesBanner;
    two->setIssues({MissingProxiesIssue{.names = {"x", "y"}}, NoProxySourceIssue{}}, false);
    // A banner without issues stands between the others, so the look also shows that it draws
    // nothing there.
    auto *none = new CustomIssuesBanner;
    none->setIssues({}, false);
    // The pattern mixes an inline flag, lookarounds, groups and an emoji outside the basic plane,
    // and is too long for one line at this width.
    auto *filter = new FilterRegexText(QStringLiteral("(?i)(?<![a-z])(hk|hong ?kong|🇭🇰)(?![a-z]).*(premium|iplc)"));
    scene.mount(column({one, two, none, filter}), QSize(400, 360));
    expectBoth(scene, QStringLiteral("error-banners"));

    EXPECT_EQ(none->banner()->height(), 0) << "no issues: a strip of no height";
    EXPECT_EQ(one->banner()->accessibleName(),
              QStringLiteral("Proxy groups reference each other in a loop: A › B › A"));
    // The view is limited to one line, yet its accessible name keeps the whole pattern.
    EXPECT_EQ(filter->content().maxLines, 1);
    EXPECT_EQ(filter->accessibleName(), filter->text());
}

TEST_F(FormWidgets, ABannerWhoseIssuesGoShrinksAwayOver300Ms)
{
    ScreenScene scene(QStringLiteral("form"));
    auto *banner = new CustomIssuesBanner;
    banner->setIssues({EmptyNameIssue{}}, false);
    auto *below = new FormRow({.title = QStringLiteral("Name")});
    scene.mount(column({banner, below}), QSize(400, 240));
    // The full height is measured after settling, as it is the upper bound for the height checked
    // in mid-motion.
    scene.settle();
    const int full = banner->banner()->height();
    // Makes sure there is a real height to shrink from; otherwise the later checks would say
    // nothing.
    EXPECT_GT(full, 50);

    // Being a named object, the scope lasts until the end of the test and so covers the whole
    // shrinking.
    const ui::MotionScope motion(false);
    // Unlike the calls made before a mount, this one leaves out the second argument, and its
    // change runs over time.
    banner->setIssues({});
    // Runs the posted work without moving the clock, so the first frame shows the banner before it
    // has shrunk.
    runPosted();
    expectFrame(scene, QStringLiteral("banner-shrink-000-light"));
    // The scene's clock moves only by hand here. One interval and then 150 ms bring the motion
    // about half way through its 300 ms.
    scene.clock().advance(scene.clock().interval());
    scene.clock().advance(std::chrono::milliseconds(150));
    runPosted();
    expectFrame(scene, QStringLiteral("banner-shrink-150-light"));
    // A height strictly between none and full proves that the banner shrinks gradually and does
    // not jump.
    const int mid = banner->banner()->height();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, full);
    // Together with the 150 ms before, this makes at least 350 ms, which is past the end of the
    // motion, so the last frame shows the final state.
    scene.clock().advance(std::chrono::milliseconds(200));
    scene.settle();
    EXPECT_EQ(banner->banner()->height(), 0);
    expectFrame(scene, QStringLiteral("banner-shrink-300-light"));
}

TEST_F(FormWidgets, ThePinnedBannerStaysAboveAScrolledPage)
{
    ScreenScene scene(QStringLiteral("form"));
    auto *page = new ui::View;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The banner is placed in the outer layout and not in the scroll view, so scrolling moves the
    // rows alone.
    auto *sliver = new SliverCustomIssuesBanner;
    sliver->setIssues({DuplicateNameIssue{.name = "HK 01"}}, false);
    layout->addWidget(sliver);
    QList<QWidget *> rows;
    // Twenty rows of 56, nineteen gaps of 12 and two margins of 16 come to 1380, well over the
    // window's 600, so there is room to scroll by 300.
    for (int i = 0; i < 20; ++i)
        rows.append(new FormRow({.title = QStringLiteral("Row %1").arg(i)}));
    auto *scroll = new ScrollView;
    scroll->setWidget(column(rows));
    // The stretch factor gives the scroll view all the height the banner leaves.
    layout->addWidget(scroll, 1);
    scene.mount(page, QSize(400, 600));
    scene.settle();
    // A scroll bar clamps its value to its range, so the page has to be laid out before this; with
    // no range yet, 300 would become 0.
    scroll->verticalScrollBar()->setValue(300);
    expectBoth(scene, QStringLiteral("pinned-banner-scrolled"));
    // The outer layout has no margins, so the inset of 16 comes from the sliver itself.
    EXPECT_EQ(sliver->banner()->mapTo(page, QPoint()).x(), 16);
}

} // namespace formwidgetstest
