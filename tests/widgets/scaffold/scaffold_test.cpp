/*
 * Checks how CommonScaffold behaves in its different surroundings: plain routes, sheets, docked
 * hosts and nested navigators. Small helpers find action buttons by tooltip, click them and settle
 * the scene, so the tests read the frame's state only once a change has played out. SheetPage puts
 * a scaffold in a sheet, and KeyProbe, as the focused widget, shows whether a key was taken before
 * it got there. Tests that open a sheet through SheetPage delete the navigator before leaving
 * their block, while the sheet's task is still alive. The tests that look at focus activate the
 * window first.
 */
#include "app/widgets/scaffold/scaffold.h"

#include "app/widgets/buttons/buttons.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/scaffold/keyword_chips.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/scaffold/actions_row.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/widgets/scaffold/search_field.h"
#include "app/widgets/scaffold/window_controls.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/lists/sortable.h"
#include "platform/ui/focus/focus_highlight.h"
#include "platform/ui/scroll/scroll_position.h"
#include "tests/widgets/kit_test_support.h"
#include "tests/widgets/scaffold/frame_scene.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointingDevice>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace scaffoldtest {

using framescene::actionOf;
using framescene::FrameScene;
using framescene::Rows;

AppBarSearchState searchInto(QStringList *reports)
{
    // The callback is set even for a null list, so the page still offers search and the text is
    // just dropped. A list that is given must outlive the frame, as only its address is kept.
    return AppBarSearchState{.onSearch = Callback<void(const QString &)>([reports](const QString &text) {
        if (reports) {
            reports->append(text);
        }
    })};
}

// The action buttons under `widget`, left to right (right to left in RTL
// text, so that the first is the row's start).
QList<AppBarActionButton *> buttonsIn(QWidget *widget)
{
    QList<AppBarActionButton *> buttons;
    // Null gives an empty list, so callers can pass leadingButton() straight in when the frame has
    // no leading. tooltipsIn then returns nothing and leadingTip an empty string.
    if (!widget) {
        return buttons;
    }
    for (AppBarActionButton *button : framescene::descendantsOf<AppBarActionButton>(widget)) {
        // Visibility is judged relative to `widget`, so a button counts even when `widget` itself
        // or something above it is hidden.
        if (button->isVisibleTo(widget)) {
            buttons.append(button);
        }
    }
    // The buttons may have different parents, so their left edges are mapped into `widget` before
    // they are compared.
    std::sort(buttons.begin(), buttons.end(), [widget](QWidget *a, QWidget *b) {
        return a->mapTo(widget, QPoint(0, 0)).x() < b->mapTo(widget, QPoint(0, 0)).x();
    });
    return buttons;
}

QStringList tooltipsIn(QWidget *widget)
{
    QStringList tips;
    for (AppBarActionButton *button : buttonsIn(widget)) {
        tips.append(button->data().tooltip);
    }
    return tips;
}

QString leadingTip(const CommonScaffold *frame)
{
    const QStringList tips = tooltipsIn(frame->leadingButton());
    // value(0) gives an empty string when there is no button, where an index would be out of
    // range. The placement cases use "" to mean no leading.
    return tips.value(0);
}

void click(FrameScene &frames, QWidget *widget)
{
    // A failed ASSERT returns from this helper only, and the calling test runs on with the failure
    // recorded. It also turns the null from buttonTipped into a failure in place of a crash.
    ASSERT_TRUE(widget);
    // The event goes straight to this widget, whatever lies over it. Where it matters who takes
    // the press, the tests use clickThrough.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    frames.settle();
}

// A click on the window where `widget` lies, reaching whatever takes it
// there.
void clickThrough(FrameScene &frames, QWidget *widget)
{
    ASSERT_TRUE(widget);
    QWidget &window = frames.scene.window();
    // Sending the click to the window handle lets Qt find the receiver, so a widget with
    // WA_TransparentForMouseEvents is passed over as it would be for a real press.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, widget->mapTo(&window, widget->rect().center()));
    frames.settle();
}

AppBarActionButton *buttonTipped(QWidget *in, const QString &tooltip)
{
    for (AppBarActionButton *button : buttonsIn(in)) {
        if (button->data().tooltip == tooltip) {
            return button;
        }
    }
    // No match is a valid answer here, and click reports it as a failure.
    return nullptr;
}

// A page shown in a sheet of the window's form (bottom sheet when narrow,
// side sheet when wide).
struct SheetPage
{
    // A null body stands for three plain rows. The widget given otherwise is handed to the new
    // scaffold, so one body serves one SheetPage.
    SheetPage(FrameScene &frames, CommonScaffoldContent content, QWidget *body = nullptr)
    {
        QWidget *first = frames.show(new Rows(nullptr, 4, QStringLiteral("Below")));
        // The builder stores the frame through `this`, so the object must stay where it was built
        // while the builder can still run. Content is captured by value, because the parameter
        // ends with the constructor.
        task.emplace(showSheet<int>(first, [this, body, content](QWidget *parent) {
            frame = new CommonScaffold(parent, body ? body : new Rows(nullptr, 3), content);
            return frame.data();
        }));
        frames.settle();
    }

    // Optional because the task can only be made in the constructor's body, after the page below
    // is shown. It lives as long as the SheetPage, which is declared after the scene and would
    // therefore be destroyed before it.
    std::optional<QCoro::Task<std::optional<int>>> task;
    // Null until the sheet's builder has run and again once the scaffold is deleted, so tests
    // assert it before use.
    QPointer<CommonScaffold> frame;
};

TEST(CommonScaffoldPlacement, BarHostedPagesShowThePrimaryActionInTheBarAndNoFloatingButton)
{
    int presses = 0;
    // The action carries the address of the counter, and both blocks share it. Only the bottom
    // sheet block clicks, so the count ends at 1.
    const IconButtonData primary = actionOf(kittest::dotGlyph(), QStringLiteral("Add"), &presses);
    {
        SCOPED_TRACE("bottom sheet");
        FrameScene frames({400, 640});
        SheetPage page(frames, {.title = QStringLiteral("Sheet"), .primaryAction = primary});
        ASSERT_TRUE(page.frame);
        EXPECT_TRUE(page.frame->shape().form.isBottomSheet);
        EXPECT_EQ(page.frame->floatingButton(), nullptr);
        EXPECT_TRUE(tooltipsIn(page.frame->actionsRow()).contains("Add"));
        click(frames, buttonTipped(page.frame->actionsRow(), "Add"));
        EXPECT_EQ(presses, 1);
        // The route goes first, while the SheetPage and its task still exist, and settling lets
        // whatever the removal started run out.
        delete frames.navigator;
        frames.settle();
    }
    {
        SCOPED_TRACE("docked page");
        FrameScene frames;
        auto *host = new ui::View;
        // The scope is a child of the host and is in place before the scaffold is built under it.
        // The frame reads true from it, while the last check shows that the frame gives its own
        // body false.
        new ui::DockedPageScope(host, true);
        auto *layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *frame = new CommonScaffold(host, new Rows(nullptr, 3), {.title = QStringLiteral("Docked"), .primaryAction = primary});
        layout->addWidget(frame);
        frames.show(host);
        EXPECT_TRUE(frame->placement().docked);
        EXPECT_EQ(frame->floatingButton(), nullptr);
        EXPECT_TRUE(tooltipsIn(frame->actionsRow()).contains("Add"));
        EXPECT_FALSE(ui::DockedPageScope::of(framescene::firstOf<Rows>(frame))) << "frames inside never count as docked";
    }
}

TEST(CommonScaffoldPlacement, AGivenFloatingButtonWinsAndThePrimaryActionShowsNowhere)
{
    FrameScene frames;
    auto *given = new CommonFloatingActionButton(kittest::dotGlyph(), QStringLiteral("Given"), [] {});
    auto *frame = frames.show(new CommonScaffold(nullptr, new Rows(nullptr, 3),
                                                 {.title = QStringLiteral("Page"),
                                                  .primaryAction = actionOf(kittest::dotGlyph(), "Primary"),
                                                  .floatingActionButton = given}));
    // The getter returns the very widget that was passed in, not a wrapper around it. The count at
    // the end shows that no second button was built for the primary action.
    EXPECT_EQ(frame->floatingButton(), given);
    EXPECT_TRUE(given->isVisible());
    EXPECT_FALSE(tooltipsIn(frame).contains("Primary"));
    EXPECT_EQ(framescene::descendantsOf<CommonFloatingActionButton>(frame).size(), 1);
}

TEST(CommonScaffoldPlacement, ARootSheetPageEndsItsRowWithCloseUnlessItHasActions)
{
    // Close has two places. Without actions it is the last entry of the action row and there is no
    // leading; with an action the row ends in that action and Close becomes the leading. Both
    // sheet forms follow the same rule, so each is tried with and without.
    const struct
    {
        const char *name;
        QSize size;
        bool withAction;
        QString leading;
        QString last;
    } cases[] = {
        {"bottom, no actions", {400, 640}, false, "", "Close"},
        {"bottom, an action", {400, 640}, true, "Close", "Act"},
        {"side, no actions", {900, 640}, false, "", "Close"},
        {"side, an action", {900, 640}, true, "Close", "Act"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FrameScene frames(c.size);
        CommonScaffoldContent content{.title = QStringLiteral("Sheet")};
        if (c.withAction) {
            content.barActions = {actionOf(kittest::dotGlyph(), "Act")};
        }
        SheetPage page(frames, content);
        ASSERT_TRUE(page.frame);
        EXPECT_TRUE(page.frame->shape().form.inSheet);
        EXPECT_EQ(leadingTip(page.frame), c.leading);
        // The index is the size less one. For an empty row that is -1, for which value() gives an
        // empty string, so the comparison fails without reading out of range.
        EXPECT_EQ(tooltipsIn(page.frame->actionsRow()).value(-1 + tooltipsIn(page.frame->actionsRow()).size()), c.last);
        // Close closes the sheet.
        QWidget *close = c.withAction ? page.frame->leadingButton() : page.frame->actionsRow();
        click(frames, buttonTipped(close, "Close"));
        EXPECT_EQ(frames.navigator->routes().size(), 1u);
        delete frames.navigator;
        frames.settle();
    }
}

TEST(CommonScaffoldPlacement, APagedSheetsSecondPageGoesBackInsideAndTheFirstClosesTheSheet)
{
    for (const QSize size : {QSize(400, 640), QSize(900, 640)}) {
        SCOPED_TRACE(size.width());
        FrameScene frames(size);
        QWidget *below = frames.show(new Rows(nullptr, 4, QStringLiteral("Below")));
        QPointer<CommonScaffold> first;
        QPointer<CommonScaffold> second;
        QPointer<NestedPagedSheet> body;
        auto task = showSheet<int>(below, [&](QWidget *parent) {
            // The paged sheet has a navigator of its own. This builder makes its first page, and
            // showInSheet, called from that page, adds the second to the inner navigator and not
            // to the window's.
            body = new NestedPagedSheet(parent, [&](QWidget *, ScrollController *) {
                first = new CommonScaffold(nullptr, new Rows(nullptr, 3, "First"),
                                           {.title = QStringLiteral("First"),
                                            .barActions = {actionOf(kittest::dotGlyph(), "Act")}});
                return first.data();
            });
            return body.data();
        });
        frames.settle();
        ASSERT_TRUE(first);
        // Needs the first page to be built already, since that page is the context from which the
        // enclosing sheet is found.
        auto inner = showInSheet<int>(first, [&](QWidget *, ScrollController *) {
            second = new CommonScaffold(nullptr, new Rows(nullptr, 3, "Second"), {.title = QStringLiteral("Second")});
            return second.data();
        });
        frames.settle();
        ASSERT_TRUE(second);
        EXPECT_FALSE(second->shape().form.pop->isRoot);
        EXPECT_EQ(second->shape().leading, FrameLeading::sheetPop);
        EXPECT_EQ(leadingTip(second), "Back");
        click(frames, buttonTipped(second->leadingButton(), "Back"));
        // Two stacks are counted. After Back the sheet's own stack is down to its first page,
        // while the window's still holds the page below and the sheet, which makes two. Close on
        // the first page then takes the sheet off the window's stack and leaves one.
        EXPECT_EQ(body->navigator().routes().size(), 1u) << "back pops inside the sheet";
        EXPECT_EQ(frames.navigator->routes().size(), 2u) << "the sheet stays";
        // The first page must have survived under the second, because its leading is read and
        // clicked next.
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->shape().form.pop->isRoot);
        EXPECT_EQ(leadingTip(first), "Close");
        click(frames, buttonTipped(first->leadingButton(), "Close"));
        EXPECT_EQ(frames.navigator->routes().size(), 1u) << "close runs the sheet's close";
    }
}

double bottomInsetIn(QWidget *frame)
{
    // Read at the rows inside the scaffold, so this is the inset the body gets and not the one
    // around the frame.
    return ui::BottomInsetScope::of(framescene::firstOf<Rows>(frame));
}

TEST(CommonScaffoldPlacement, InsetsOfTheDockedSearchTheFloatingButtonAndTheKeywords)
{
    {
        SCOPED_TRACE("docked search in a bottom sheet");
        FrameScene frames({400, 640});
        SheetPage page(frames, {.title = QStringLiteral("Sheet"), .searchState = searchInto(nullptr)});
        ASSERT_TRUE(page.frame);
        ASSERT_TRUE(page.frame->dockedSearch());
        EXPECT_TRUE(page.frame->dockedSearch()->isVisible());
        // The docked search reserves 64 at the bottom of the body, while the bar floating over its
        // top is 68 high here. The chips' position checks the same 68 from the layout's side.
        EXPECT_EQ(bottomInsetIn(page.frame), 64);
        EXPECT_EQ(ui::FloatingBarScope::of(framescene::firstOf<Rows>(page.frame)), 68);
        page.frame->addKeyword("example.com");
        frames.settle();
        auto *chips = framescene::firstOf<KeywordChips>(page.frame.data());
        ASSERT_TRUE(chips && chips->isVisible());
        EXPECT_EQ(chips->mapTo(page.frame, QPoint(0, 0)), QPoint(16, 68)) << "the chips sit below the sheet's tool bar";
        delete frames.navigator;
        frames.settle();
    }
    FrameScene frames;
    auto *host = new ui::View;
    // The host has a bottom inset of 10 from outside. The frame must add its own to it and not
    // replace it, which is why the sums below are written as 72 + 10 and 16 + 10.
    new ui::BottomInsetScope(host, 10);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new CommonScaffold(host, new Rows(nullptr, 3),
                                     {.title = QStringLiteral("Page"),
                                      .primaryAction = actionOf(kittest::dotGlyph(), "Add"),
                                      .sortable = true});
    layout->addWidget(frame);
    frames.show(host);
    QWidget *rows = framescene::firstOf<Rows>(frame);
    EXPECT_EQ(bottomInsetIn(frame), 72 + 10);
    ASSERT_TRUE(frame->floatingButton());
    // The gap under the button: the frame's height less the button's top and height. It must come
    // to 26, the 16 of margin plus the enclosing 10.
    EXPECT_EQ(frame->height() - frame->floatingButton()->mapTo(frame, QPoint(0, 0)).y()
                  - frame->floatingButton()->height(),
              16 + 10)
        << "the button sits above the enclosing inset";
    // Sort mode takes the floating button away, yet the body keeps its 82, so the rows do not
    // shift when sorting starts or ends.
    frame->toggleSorting();
    EXPECT_EQ(bottomInsetIn(frame), 72 + 10) << "the inset stays in sort mode";
    frame->toggleSorting();

    // Without keywords the body reaches up under the bar and learns the covered height, 64, from
    // the floating bar scope. No top inset is set, which is different from one of zero.
    EXPECT_EQ(ui::TopInsetScope::of(rows), std::nullopt);
    EXPECT_EQ(ui::FloatingBarScope::of(rows), 64);
    // A keyword turns this round: the chips take room in the layout, the body starts below them,
    // and so both scopes read 0. The rows begin at 80 or lower, past the bar's 64 and a further
    // 16.
    frame->addKeyword("example.com");
    frames.settle();
    EXPECT_EQ(ui::TopInsetScope::of(rows), 0.0);
    EXPECT_EQ(ui::FloatingBarScope::of(rows), 0.0);
    EXPECT_GE(rows->mapTo(frame, QPoint(0, 0)).y(), 64 + 16) << "the chips clear the bar";
}

TEST(CommonScaffoldPlacement, WindowControlsPaddingOnlyOnFullWindowPagesOfTheRootNavigator)
{
    // The ways a page can stand in the window. Only a page pushed over another on the root
    // navigator is expected to get padding, and then only with a high enough `os` and a wide
    // window.
    enum class Where { pushed, first, transparent, nested };
    const struct
    {
        const char *name;
        Where where;
        int os;
        int width;
        int padding;
    } cases[] = {
        {"pushed, 11, wide", Where::pushed, 11, 900, 78},
        {"pushed, 14, wide", Where::pushed, 14, 900, 78},
        {"pushed, 10, wide", Where::pushed, 10, 900, 0},
        {"pushed, 11, narrow", Where::pushed, 11, 400, 0},
        {"first route", Where::first, 11, 900, 0},
        {"transparent route", Where::transparent, 11, 900, 0},
        {"nested navigator", Where::nested, 11, 900, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FrameScene frames({c.width, 600});
        // Hung on the window before any page is shown, so each scaffold finds it from its first
        // layout.
        new WindowControlsScope(&frames.scene.window(), c.os);
        auto *frame = new CommonScaffold(nullptr, new Rows(nullptr, 2), {.title = QStringLiteral("Page")});
        switch (c.where) {
        case Where::first:
            frames.show(frame);
            break;
        case Where::pushed:
            frames.show(new Rows(nullptr, 2));
            frames.show(frame);
            break;
        case Where::transparent:
            frames.show(new Rows(nullptr, 2));
            frames.show(frame, std::make_unique<framescene::TransparentRoute>(frame));
            break;
        // Inside the nested navigator the frame is the second route, just as in the pushed case.
        // The one difference is that this navigator is not the window's root, and that alone must
        // bring the padding to 0.
        case Where::nested: {
            auto *nested = new ui::Navigator;
            frames.show(nested);
            nested->add(std::make_unique<ui::PageRoute>(new Rows(nullptr, 2)));
            nested->pushRoute(std::make_unique<ui::PageRoute>(frame));
            // The two routes went to the nested navigator directly and not through frames.show, so
            // the scene is settled here before the padding is read.
            frames.settle();
            break;
        }
        }
        EXPECT_EQ(frame->barLeftPadding(), c.padding);
        if (c.padding > 0) {
            // The padding must also reach the layout: the leading button may start no further left
            // than 78.
            EXPECT_GE(frame->leadingButton()->mapTo(frame, QPoint(0, 0)).x(), c.padding);
        }
    }
}

TEST(CommonScaffoldFloatingButton, ScrollingTowardTheEndCollapsesTheLabelAndBackExtendsIt)
{
    FrameScene frames;
    auto *list = new ScrollView;
    // Forty rows make the body long enough to scroll. The scroll view is the scaffold's body, and
    // the frame follows its movement to decide on the label.
    list->setWidget(new Rows(nullptr, 40));
    auto *frame = frames.show(new CommonScaffold(
        nullptr, list, {.title = QStringLiteral("List"), .primaryAction = actionOf(kittest::dotGlyph(), "Add")}));
    auto *button = framescene::firstOf<CommonFloatingActionButton>(frame);
    ASSERT_TRUE(button);
    ASSERT_TRUE(list->position());
    EXPECT_TRUE(button->isExtended());
    const int wide = button->width();
    // A positive delta moves toward the end. The later step back is 40 against 120, so the label
    // returns because the direction turned and not because the list reached its top again.
    list->position()->pointerScroll(120);
    frames.settle();
    EXPECT_FALSE(frame->isFabExtended());
    EXPECT_FALSE(button->isExtended());
    EXPECT_LT(button->width(), wide);
    // The gap on the right stays 16 while the button narrows, so it must shrink toward its
    // trailing edge and not leave a hole there.
    EXPECT_EQ(frame->width() - button->mapTo(frame, QPoint(0, 0)).x() - button->width(), 16)
        << "the collapsed button keeps its trailing margin";
    list->position()->pointerScroll(-40);
    frames.settle();
    EXPECT_TRUE(button->isExtended());
    EXPECT_EQ(button->width(), wide);
}

TEST(CommonScaffoldFloatingButton, ALoadingPrimaryActionShrinksToNothingTakesNoClicksAndReturns)
{
    FrameScene frames;
    int presses = 0;
    IconButtonData primary = actionOf(kittest::dotGlyph(), "Add", &presses);
    CommonScaffoldContent content{.title = QStringLiteral("Page"), .primaryAction = primary};
    auto *frame = frames.show(new CommonScaffold(nullptr, new Rows(nullptr, 3), content));
    // Two pointers on purpose: the slot is what the frame reports and keeps in place, the button
    // is what shows inside. While loading, the button is hidden and the slot lets the mouse
    // through.
    QWidget *slot = frame->floatingButton();
    auto *button = framescene::firstOf<CommonFloatingActionButton>(frame);
    ASSERT_TRUE(slot && button);
    clickThrough(frames, slot);
    EXPECT_EQ(presses, 1);

    // Only the loading flag changes and the callback stays the same, so the button is kept. The
    // test relies on that, since it goes on using the pointers taken before setContent.
    content.primaryAction->isLoading = true;
    frame->setContent(content);
    frames.settle();
    EXPECT_FALSE(button->isVisible());
    EXPECT_TRUE(slot->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Clicks the window at the slot's place. A click sent directly to the slot would not show
    // whether it lets the mouse through. The count stays at 1 and goes to 2 once loading ends.
    clickThrough(frames, slot);
    EXPECT_EQ(presses, 1);

    content.primaryAction->isLoading = false;
    frame->setContent(content);
    frames.settle();
    EXPECT_TRUE(button->isVisible());
    clickThrough(frames, slot);
    EXPECT_EQ(presses, 2);
}

// A page that marks its action busy from inside the press sets new content
// with a new callback, which replaces the floating button under the press:
// the press ends on the old button, still alive, and the new one shows the
// busy action, then takes presses again.
TEST(CommonScaffoldFloatingButton, APressThatReplacesTheActionEndsOnALiveButton)
{
    FrameScene frames;
    int presses = 0;
    // Null for now, because the callback needs the frame and the frame needs content holding the
    // callback. It is captured by reference and assigned before the first press can come.
    CommonScaffold *frame = nullptr;
    CommonScaffoldContent content{.title = QStringLiteral("Page")};
    // Each call makes a new callback, and that is what counts as a new action for the frame.
    // Setting the same data again would not replace the button.
    const auto action = [&] {
        IconButtonData data = actionOf(kittest::dotGlyph(), "Test");
        data.onPressed = Callback<void()>([&] {
            ++presses;
            // Works on a copy, so `content` keeps the state it had before the press. The busy
            // action comes without the counting callback.
            CommonScaffoldContent busy = content;
            busy.primaryAction = actionOf(kittest::dotGlyph(), "Test");
            busy.primaryAction->isLoading = true;
            frame->setContent(busy);
        });
        return data;
    };
    content.primaryAction = action();
    frame = frames.show(new CommonScaffold(nullptr, new Rows(nullptr, 3), content));
    // The widget passed in may be replaced during the click. clickThrough maps its position
    // beforehand and does not touch it afterwards.
    clickThrough(frames, frame->floatingButton());
    EXPECT_EQ(presses, 1);
    // The button is asked for anew, as the one clicked above is no longer the frame's.
    EXPECT_TRUE(frame->floatingButton()->testAttribute(Qt::WA_TransparentForMouseEvents));

    content.primaryAction = action();
    frame->setContent(content);
    frames.settle();
    clickThrough(frames, frame->floatingButton());
    EXPECT_EQ(presses, 2);
}

TEST(CommonScaffoldSortMode, HidesTheButtonAndTheLeadingAndBackEndsIt)
{
    FrameScene frames;
    // A page below gives the scaffold a back button, without which there would be no leading to
    // hide.
    frames.show(new Rows(nullptr, 2));
    auto *frame = frames.show(new CommonScaffold(nullptr, new Rows(nullptr, 3),
                                                 {.title = QStringLiteral("Profiles"),
                                                  .barActions = {actionOf(kittest::dotGlyph(), "Act")},
                                                  .primaryAction = actionOf(kittest::dotGlyph(), "Add"),
                                                  .sortable = true}));
    auto *rows = framescene::firstOf<Rows>(frame);
    ASSERT_TRUE(frame->floatingButton());
    EXPECT_TRUE(frame->isLeadingShown());
    frame->toggleSorting();
    frames.settle();
    EXPECT_TRUE(frame->isSorting());
    // Read from the rows, which shows that the mode reaches the body through the scope, where its
    // items can look it up.
    EXPECT_TRUE(SortModeScope::maybeOf(rows)->value());
    EXPECT_EQ(frame->floatingButton(), nullptr);
    EXPECT_FALSE(frame->isLeadingShown());
    EXPECT_FALSE(frame->leadingButton()->isEnabled()) << "the hidden leading is inert";
    // Act is gone too: in sort mode the row is cut down to the one button that ends it.
    EXPECT_EQ(tooltipsIn(frame->actionsRow()), QStringList{"Sort"});

    // The frame takes Back as a step of its own before the route is popped, so both routes are
    // still there afterwards.
    frames.navigator->maybePop();
    frames.settle();
    EXPECT_FALSE(frame->isSorting());
    EXPECT_EQ(frames.navigator->routes().size(), 2u) << "Back ended sort mode and kept the page";
    EXPECT_TRUE(frame->isLeadingShown());
    EXPECT_TRUE(frame->floatingButton());
}

// Takes key presses and notes the Ctrl+F ones that reach it.
class KeyProbe final : public QWidget
{
public:
    explicit KeyProbe(QWidget *parent)
        : QWidget(parent)
    {
        // Without a focus policy a plain QWidget would not be a usual target for the keyboard. The
        // tests focus it explicitly so that it is the key's final receiver.
        setFocusPolicy(Qt::StrongFocus);
        resize(40, 40);
    }
    // Zero after a shortcut means that the frame took the key before the focused widget saw it;
    // one means that it was let through.
    int reached = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Modifiers are not looked at, so the cases with an extra Shift, Alt or Meta, or with no
        // Control, are counted as well.
        if (event->key() == Qt::Key_F) {
            ++reached;
        }
        // Accepting stops the key here, so it does not travel on to the parents and get handled
        // there after being counted.
        event->accept();
    }
};

// A body holding a probe below the rows.
QWidget *probedBody(KeyProbe **probe)
{
    // The body owns the probe, and the pointer handed out is good only while the body lives. It is
    // set before the scaffold is built, so callers can use it as soon as the page is shown.
    auto *body = new ui::View;
    auto *layout = new QVBoxLayout(body);
    layout->addWidget(new Rows(nullptr, 2));
    *probe = new KeyProbe(body);
    layout->addWidget(*probe);
    return body;
}

TEST(CommonScaffoldSearch, CtrlFEntersSearchThenSelectsAllAndOnABottomSheetFocusesTheDockedBar)
{
    {
        FrameScene frames;
        // QApplication::focusWidget() names a widget only in the active window, so the focus
        // checks below depend on this.
        kittest::activate(frames.scene.window());
        QStringList reports;
        KeyProbe *probe = nullptr;
        auto *frame = frames.show(new CommonScaffold(nullptr, probedBody(&probe),
                                                     {.title = QStringLiteral("Logs"), .searchState = searchInto(&reports)}));
        probe->setFocus();
        QTest::keyClick(probe, Qt::Key_F, Qt::ControlModifier);
        frames.settle();
        // The probe had the focus, so a count of 0 proves that the shortcut was caught ahead of
        // normal key delivery.
        EXPECT_EQ(probe->reached, 0) << "a handled shortcut stops";
        ASSERT_TRUE(frame->isSearching());
        ASSERT_TRUE(frame->titleSearchField());
        EXPECT_EQ(QApplication::focusWidget(), frame->titleSearchField());
        QTest::keyClicks(frame->titleSearchField(), "abc");
        EXPECT_EQ(reports.value(reports.size() - 1), "abc");
        // The focus leaves the field without ending search. The second Ctrl+F must then bring it
        // back and select "abc", so that typing replaces the old text.
        probe->setFocus();
        QTest::keyClick(probe, Qt::Key_F, Qt::ControlModifier);
        frames.settle();
        EXPECT_TRUE(frame->isSearching());
        EXPECT_EQ(QApplication::focusWidget(), frame->titleSearchField());
        EXPECT_EQ(frame->titleSearchField()->selectedText(), "abc");
    }
    {
        FrameScene frames({400, 640});
        kittest::activate(frames.scene.window());
        KeyProbe *probe = nullptr;
        SheetPage page(frames, {.title = QStringLiteral("Sheet"), .searchState = searchInto(nullptr)},
                       probedBody(&probe));
        ASSERT_TRUE(page.frame && page.frame->dockedSearch());
        // On a bottom sheet the search bar is always there and no search mode exists to enter. The
        // text is typed first so that the selection can be checked, while isSearching stays false
        // throughout.
        QTest::keyClicks(page.frame->dockedSearch()->editor(), "xy");
        probe->setFocus();
        QTest::keyClick(probe, Qt::Key_F, Qt::ControlModifier);
        frames.settle();
        EXPECT_EQ(probe->reached, 0);
        EXPECT_FALSE(page.frame->isSearching());
        EXPECT_EQ(QApplication::focusWidget(), page.frame->dockedSearch()->editor());
        EXPECT_EQ(page.frame->dockedSearch()->editor()->selectedText(), "xy");
        delete frames.navigator;
        frames.settle();
    }
}

TEST(CommonScaffoldSearch, CtrlFTravelsOnWhereTheFrameMustNotTakeIt)
{
    // Each case takes away one condition under which the frame handles the shortcut. The expected
    // result is the same for all: the probe gets the key once and search is not entered.
    enum class Setup { noSearch, sorting, covered, inactive, plain };
    const struct
    {
        const char *name;
        Setup setup;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"page without search", Setup::noSearch, Qt::ControlModifier},
        {"extra Shift", Setup::plain, Qt::ControlModifier | Qt::ShiftModifier},
        {"extra Alt", Setup::plain, Qt::ControlModifier | Qt::AltModifier},
        {"extra Meta", Setup::plain, Qt::ControlModifier | Qt::MetaModifier},
        {"no Control", Setup::plain, Qt::NoModifier},
        {"sort mode", Setup::sorting, Qt::ControlModifier},
        {"covered page", Setup::covered, Qt::ControlModifier},
        {"inactive page", Setup::inactive, Qt::ControlModifier},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FrameScene frames;
        kittest::activate(frames.scene.window());
        KeyProbe *probe = nullptr;
        // Search and sorting are both available by default, so that a refusal comes from the
        // case's own condition. The first case then drops the search state.
        CommonScaffoldContent content{.title = QStringLiteral("Page"), .searchState = searchInto(nullptr), .sortable = true};
        if (c.setup == Setup::noSearch) {
            content.searchState.reset();
        }
        CommonScaffold *frame = nullptr;
        // The scope must be in place before the scaffold is built under it. The page is shown and
        // its probe can be focused, so only the activity flag tells it apart from the plain setup.
        if (c.setup == Setup::inactive) {
            auto *host = new ui::View;
            new ui::PageActivityScope(host, false);
            auto *layout = new QVBoxLayout(host);
            frame = new CommonScaffold(host, probedBody(&probe), content);
            layout->addWidget(frame);
            frames.show(host);
        } else if (c.setup == Setup::covered) {
            // `frame` is the lower page, the one with search. The probe sits in the page above,
            // which has none, so a key taken here could only have gone to the covered frame.
            frame = frames.show(new CommonScaffold(nullptr, new Rows(nullptr, 2), content));
            frames.show(new CommonScaffold(nullptr, probedBody(&probe), {.title = QStringLiteral("Above")}));
        } else {
            frame = frames.show(new CommonScaffold(nullptr, probedBody(&probe), content));
        }
        if (c.setup == Setup::sorting) {
            frame->toggleSorting();
            frames.settle();
        }
        probe->setFocus();
        QTest::keyClick(probe, Qt::Key_F, c.modifiers);
        frames.settle();
        EXPECT_EQ(probe->reached, 1);
        EXPECT_FALSE(frame->isSearching());
    }
}

TEST(CommonScaffoldSearch, AGoneFrameTakesNoMoreKeys)
{
    FrameScene frames;
    kittest::activate(frames.scene.window());
    KeyProbe *probe = nullptr;
    auto *page = frames.show(probedBody(&probe));
    // The scaffold is added straight to a page that is already shown, so it needs its own show().
    // The probe belongs to the page and outlives it.
    auto *frame = new CommonScaffold(page, new Rows(nullptr, 1),
                                     {.title = QStringLiteral("Gone"), .searchState = searchInto(nullptr)});
    frame->show();
    frames.settle();
    // Once it is gone, nothing of its key handling may be left to catch Ctrl+F, so the key must
    // arrive at the probe as if the frame had never been there.
    delete frame;
    probe->setFocus();
    QTest::keyClick(probe, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(probe->reached, 1);
}

TEST(CommonScaffoldSearch, ClearEmptiesThenLeavesAndBackLeavesKeepingThePage)
{
    FrameScene frames;
    kittest::activate(frames.scene.window());
    frames.show(new Rows(nullptr, 2));
    QStringList reports;
    auto *frame = frames.show(
        new CommonScaffold(nullptr, new Rows(nullptr, 3), {.title = QStringLiteral("Logs"), .searchState = searchInto(&reports)}));
    click(frames, buttonTipped(frame->actionsRow(), "Search"));
    ASSERT_TRUE(frame->isSearching());
    EXPECT_EQ(leadingTip(frame), "Back");
    QTest::keyClicks(frame->titleSearchField(), "ab");
    // Typing "ab" has already been reported. Clearing the list makes the next check strict:
    // emptying the field reports one empty text and nothing else.
    reports.clear();
    click(frames, buttonTipped(frame->actionsRow(), "Clear search"));
    EXPECT_EQ(reports, QStringList{""});
    EXPECT_TRUE(frame->isSearching());
    EXPECT_EQ(frame->titleSearchField()->text(), "");
    // The same button does two jobs. With text it empties the field and stays in search, and on an
    // empty field it leaves search. Neither touches the routes, so there are still two.
    click(frames, buttonTipped(frame->actionsRow(), "Clear search"));
    EXPECT_FALSE(frame->isSearching());
    EXPECT_EQ(frames.navigator->routes().size(), 2u);

    // Both ways back must leave search in the same manner, with the text "cd" dropped and exactly
    // one empty report. The frame is reused, so each round also shows that search can be entered
    // again.
    for (const bool byLeading : {false, true}) {
        SCOPED_TRACE(byLeading ? "leading Back" : "navigator Back");
        frame->handleToSearch();
        frames.settle();
        QTest::keyClicks(frame->titleSearchField(), "cd");
        reports.clear();
        if (byLeading) {
            click(frames, buttonTipped(frame->leadingButton(), "Back"));
        } else {
            frames.navigator->maybePop();
            frames.settle();
        }
        EXPECT_FALSE(frame->isSearching());
        EXPECT_EQ(reports, QStringList{""});
        EXPECT_EQ(frame->searchText(), "");
        EXPECT_EQ(frames.navigator->routes().size(), 2u) << "the page stays";
    }
    // With no search left to end, the same call that only left search above now pops the page.
    frames.navigator->maybePop();
    frames.settle();
    EXPECT_EQ(frames.navigator->routes().size(), 1u) << "out of search, Back leaves the page";
}

TEST(CommonScaffoldSearch, BothFieldsRefuseThe257thCharacterTypedOrPasted)
{
    const QString full(256, QLatin1Char('a'));
    // `reports` is taken by reference, so the lambda sees what the typing adds during the check. A
    // failed ASSERT in it leaves the lambda and not the test.
    const auto check = [&](QLineEdit *line, const QStringList &reports) {
        ASSERT_TRUE(line);
        line->setFocus();
        QTest::keyClicks(line, full);
        // The 257th key press: the text must stay at 256 letters, and the last report must hold
        // that text without the "b".
        QTest::keyClick(line, Qt::Key_B);
        EXPECT_EQ(line->text(), full);
        EXPECT_EQ(reports.value(reports.size() - 1), full);
        // Emptied first, so that the paste has the full 256 places. Of the 300 letters on the
        // clipboard the first 256 go in, and the report is cut to the same length.
        line->clear();
        QGuiApplication::clipboard()->setText(QString(300, QLatin1Char('c')));
        // Makes sure that the clipboard really holds the text. If it did not, the check after the
        // paste would say nothing about the limit.
        ASSERT_EQ(QGuiApplication::clipboard()->text().size(), 300);
        line->paste();
        EXPECT_EQ(line->text(), QString(256, QLatin1Char('c')));
        EXPECT_EQ(reports.value(reports.size() - 1).size(), 256);
    };
    {
        FrameScene frames;
        kittest::activate(frames.scene.window());
        QStringList reports;
        auto *frame = frames.show(new CommonScaffold(nullptr, new Rows(nullptr, 3),
                                                     {.title = QStringLiteral("Logs"), .searchState = searchInto(&reports)}));
        frame->handleToSearch();
        frames.settle();
        check(frame->titleSearchField(), reports);
    }
    {
        FrameScene frames({400, 640});
        kittest::activate(frames.scene.window());
        QStringList reports;
        SheetPage page(frames, {.title = QStringLiteral("Sheet"), .searchState = searchInto(&reports)});
        ASSERT_TRUE(page.frame && page.frame->dockedSearch());
        check(page.frame->dockedSearch()->editor(), reports);
        delete frames.navigator;
        frames.settle();
    }
}

TEST(CommonScaffoldKeywords, DistinctReportedAfterEveryFrameAndKeptAcrossSearch)
{
    FrameScene frames;
    // Each report is stored as a whole list, so both the number of reports and their contents can
    // be checked.
    QList<QStringList> reports;
    auto *frame = frames.show(new CommonScaffold(
        nullptr, new Rows(nullptr, 3),
        {.title = QStringLiteral("Logs"),
         .searchState = searchInto(nullptr),
         .onKeywordsUpdate = [&reports](const QStringList &keywords) { reports.append(keywords); }}));
    EXPECT_EQ(reports, QList<QStringList>{QStringList{}}) << "the first frame reports the empty list";

    frame->addKeyword("a.com");
    frame->addKeyword("b.com");
    frames.settle();
    EXPECT_EQ(reports.value(reports.size() - 1), (QStringList{"a.com", "b.com"}));
    // Remembers the number so that adding "a.com" a second time can be shown to cause no report at
    // all, beyond leaving the list as it was.
    const qsizetype count = reports.size();
    frame->addKeyword("a.com");
    frames.settle();
    EXPECT_EQ(frame->keywords(), (QStringList{"a.com", "b.com"})) << "a listed keyword changes nothing";
    EXPECT_EQ(reports.size(), count);

    // Goes into search and out again without any typing. Leaving clears the search text, and the
    // keywords must not be cleared along with it.
    frame->handleToSearch();
    frames.settle();
    frame->handleExitSearching();
    frames.settle();
    EXPECT_EQ(frame->keywords(), (QStringList{"a.com", "b.com"})) << "leaving search keeps the keywords";

    auto *chips = framescene::firstOf<KeywordChips>(frame);
    ASSERT_TRUE(chips);
    ASSERT_EQ(chips->chips().size(), 2);
    // The chips follow the order of the keywords, so the first one belongs to "a.com" and "b.com"
    // is what remains.
    click(frames, chips->chips()[0]->closeButton());
    EXPECT_EQ(frame->keywords(), QStringList{"b.com"}) << "a chip's delete removes its keyword";
    EXPECT_EQ(reports.value(reports.size() - 1), QStringList{"b.com"});
    // New content brings a new callback, and the frame must tell it the current keywords even
    // though they did not change.
    frame->setContent({.title = QStringLiteral("Logs"),
                       .searchState = searchInto(nullptr),
                       .onKeywordsUpdate = [&reports](const QStringList &keywords) { reports.append(keywords); }});
    frames.settle();
    EXPECT_EQ(reports.value(reports.size() - 1), frame->keywords()) << "a rebuilt frame reports again";
}

class FieldColumn final : public ui::View
{
public:
    explicit FieldColumn(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto *field = new QLineEdit(this);
            // One field every 56, so field i starts at i * 56. The scroll test computes its
            // offsets from this, for example 4 * 56 = 224.
            field->setGeometry(16, i * 56, 200, 40);
            fields.append(field);
        }
        resize(240, count * 56);
    }
    // The list needs the full height to scroll over. The 30 fields used below give 30 * 56 = 1680.
    // heightForWidth returns the same value, as the height does not depend on the width.
    [[nodiscard]] QSize sizeHint() const override { return {240, int(fields.size()) * 56}; }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }
    QList<QLineEdit *> fields;
};

TEST(CommonScaffoldFocus, KeyboardFocusUnderTheBarScrollsJustBelowItAndTouchFocusDoesNot)
{
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "keyboard");
        FrameScene frames;
        kittest::activate(frames.scene.window());
        auto *list = new ScrollView;
        auto *column = new FieldColumn(30);
        list->setWidget(column);
        auto *frame = frames.show(new CommonScaffold(nullptr, list, {.title = QStringLiteral("Form")}));
        ASSERT_TRUE(list->position());
        // With the list at 200, the field at 224 shows at 24 in the frame, behind a bar that
        // reaches down to 64.
        list->position()->jumpTo(200);
        frames.settle();
        QLineEdit *field = column->fields[4]; // at 224, 24 below the list's top
        // Declared outside the branch so that the device lives to the end of the round, past the
        // settling that follows the touch.
        const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
        if (touch) {
            // x is 5 and the fields start at 16, so the touch only changes the highlight mode and
            // gives none of them the focus.
            QTest::touchEvent(&frames.scene.window(), touchScreen.get()).press(0, QPoint(5, 300));
            QTest::touchEvent(&frames.scene.window(), touchScreen.get()).release(0, QPoint(5, 300));
            ASSERT_EQ(ui::FocusHighlight::instance().mode(), ui::FocusHighlightMode::touch);
            field->setFocus(Qt::MouseFocusReason);
        } else {
            // Shift types nothing and moves no focus, but it is a key press, which is enough to
            // put the highlight into its keyboard mode.
            QTest::keyClick(frame, Qt::Key_Shift);
            ASSERT_EQ(ui::FocusHighlight::instance().mode(), ui::FocusHighlightMode::traditional);
            field->setFocus(Qt::TabFocusReason);
        }
        frames.settle();
        if (touch) {
            EXPECT_EQ(list->position()->pixels(), 200);
        } else {
            // The field has to come down by 64 - 24 = 40, so the list goes back from 200 to 160
            // and the field lands at 224 - 160 = 64, right at the bar's lower edge.
            EXPECT_EQ(list->position()->pixels(), 200 - (64 - 24));
            EXPECT_EQ(field->mapTo(frame, QPoint(0, 0)).y(), 64);
        }
        // The highlight mode belongs to one shared instance. A key press at the end of the round
        // keeps touch mode from carrying over into whatever runs next.
        QTest::keyClick(frame, Qt::Key_Shift);
    }
}

} // namespace scaffoldtest

namespace scaffoldtest {

TEST(CommonScaffoldPlacement, ActionsFadeOutWhileASheetCoversThePage)
{
    FrameScene frames;
    auto *frame = frames.show(new CommonScaffold(
        nullptr, new Rows(nullptr, 3),
        {.title = QStringLiteral("Page"), .barActions = {actionOf(kittest::dotGlyph(), "Act")}}));
    ASSERT_TRUE(frame->actionsRow()->isVisible());
    // Null until the sheet is built, so the ASSERT after settling proves that something covers the
    // page before its actions are checked.
    QPointer<QWidget> sheet;
    auto task = showSheet<int>(frame, [&sheet](QWidget *parent) {
        sheet = new Rows(parent, 2, QStringLiteral("Sheet"));
        return sheet.data();
    });
    frames.settle();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(frame->actionsRow()->isVisible()) << "covered: the actions are gone";
    // Pops the sheet, leaving the page as the one route, and its row must come back with the same
    // action.
    frames.navigator->maybePop();
    frames.settle();
    EXPECT_EQ(frames.navigator->routes().size(), 1u);
    EXPECT_TRUE(frame->actionsRow()->isVisible());
    EXPECT_EQ(tooltipsIn(frame->actionsRow()), QStringList{"Act"});
}

} // namespace scaffoldtest

namespace scaffoldtest {

TEST(CommonScaffoldTitle, BaseScaffoldHasATitleAndNoActionsAndATitleWidgetTakesTheTitlesPlace)
{
    FrameScene frames;
    auto *base = frames.show(new BaseScaffold(nullptr, QStringLiteral("Options"), new Rows(nullptr, 2)));
    // BaseScaffold is a wrapper, so the scaffold that does the work is looked up inside it. The
    // equal heights below show that it fills the wrapper.
    auto *frame = framescene::firstOf<CommonScaffold>(base);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(tooltipsIn(frame->actionsRow()).isEmpty());
    EXPECT_EQ(frame->floatingButton(), nullptr);
    EXPECT_EQ(frame->height(), base->height());

    auto *field = new QLineEdit;
    // The widget is made without a parent, and the frame moves it into its app bar. Content
    // without a text title is enough once a title widget is given.
    frame->setContent({.titleWidget = field});
    frames.settle();
    EXPECT_EQ(field->parentWidget(), frame->appBar());
    EXPECT_TRUE(field->isVisible());
    EXPECT_GE(field->mapTo(frame, QPoint(0, 0)).x(), 16) << "placed where the title starts";
    frame->setContent({.title = QStringLiteral("Back to text")});
    frames.settle();
    // `field` is still read after text has taken its place, so the frame must have hidden it by
    // now without deleting it.
    EXPECT_FALSE(field->isVisible());
}

} // namespace scaffoldtest

namespace scaffoldtest {

TEST(CommonScaffoldPlacement, AFirstPageShowsBackOnlyForLocalStepsThatAskForIt)
{
    FrameScene frames;
    auto *frame = frames.show(new CommonScaffold(nullptr, new Rows(nullptr, 2),
                                                 {.title = QStringLiteral("First"), .searchState = searchInto(nullptr)}));
    // The back entry below is added to the route itself, from outside the frame, so the test needs
    // the route that holds the scaffold.
    ui::Route *route = ui::Route::of(frame);
    ASSERT_TRUE(route);
    EXPECT_EQ(frame->leadingButton(), nullptr);
    // Going in and out of search puts a back step of the frame's own on the route and takes it off
    // again. This is the first page, so there must be no leading once that is over.
    frame->handleToSearch();
    frames.settle();
    frame->handleExitSearching();
    frames.settle();
    EXPECT_EQ(frame->leadingButton(), nullptr) << "the frame's own back layer asks for no back button";

    // An entry made with its default settings asks for a back button, so the leading appears
    // although there is no page below to go back to.
    const auto entry = std::make_shared<ui::LocalBackEntry>();
    route->addLocalBackEntry(entry);
    frames.settle();
    EXPECT_EQ(frame->shape().leading, FrameLeading::routeBack);
    EXPECT_EQ(leadingTip(frame), "Back");
    // Back uses up the entry and does not pop the only page. With no entry left, the reason for
    // the button is gone and the leading disappears.
    click(frames, buttonTipped(frame->leadingButton(), "Back"));
    EXPECT_EQ(route->localBackEntryCount(), 0) << "Back took the local step";
    EXPECT_EQ(frame->leadingButton(), nullptr);
}

} // namespace scaffoldtest
