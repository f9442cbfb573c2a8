/*
 * Renders scaffold pages, sheets and the search field offscreen and hands the frames to the kit's
 * picture checks. The still tests loop over page state, window size and text direction, build a
 * fresh scene for each combination, and pass it to a light and dark check under a name made from
 * the case. pushPage brings a page into the wanted state and settles it before the picture is
 * taken. The motion test steps the scene's clock by hand instead, so that each capture falls at a
 * chosen moment of an animation.
 */
#include "app/widgets/scaffold/scaffold.h"
#include "app/icons/kit_glyphs.h"

#include "app/widgets/scaffold/search_field.h"
#include "app/widgets/sheets/sheet.h"
#include "platform/ui/motion/motion.h"

#include <QVBoxLayout>
#include "tests/widgets/kit_test_support.h"
#include "tests/widgets/scaffold/frame_scene.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace scaffoldscreenstest {

using framescene::actionOf;
using framescene::FrameScene;
using framescene::Rows;

// The order matters to pushPage, which marks the entry at index 0, Refresh, as loading. The list
// must therefore not be empty.
QList<IconButtonData> barActions()
{
    return {actionOf(kittest::dotGlyph(), QStringLiteral("Refresh")),
            actionOf(kitglyphs::close(), QStringLiteral("Clear")),
            actionOf(kittest::dotGlyph(), QStringLiteral("Import")),
            actionOf(kittest::dotGlyph(), QStringLiteral("Export"))};
}

CommonScaffoldContent pageContent()
{
    // The search callback ignores its text. It is set all the same because the search state needs
    // to be present for a page that can enter search.
    return {.title = QStringLiteral("Connections"),
            .barActions = barActions(),
            .primaryAction = actionOf(kittest::dotGlyph(), QStringLiteral("Add")),
            .searchState = AppBarSearchState{.onSearch = Callback<void(const QString &)>([](const QString &) {})},
            .sortable = true};
}

enum class PageKind { normal, search, sort, loading };

struct Width
{
    const char *name;
    QSize size;
};
constexpr Width kWidths[] = {{"narrow", {400, 560}}, {"wide", {900, 560}}};

// A first page below, so that the frame's back button shows.
CommonScaffold *pushPage(FrameScene &frames, PageKind kind)
{
    frames.show(new Rows(nullptr, 3, QStringLiteral("Below")));
    // A local copy is changed before it is moved into the scaffold below, so the loading page is
    // built in that state and does not animate into it from a later setContent.
    CommonScaffoldContent content = pageContent();
    if (kind == PageKind::loading) {
        content.isLoading = true;
        content.barActions[0].isLoading = true;
    }
    auto *frame = frames.show(new CommonScaffold(nullptr, new Rows(nullptr, 12), std::move(content)));
    if (kind == PageKind::search) {
        frame->handleToSearch();
        // Search is entered and settled before the title field is asked for and typed into. The
        // three keywords follow, so the picture holds both text and chips.
        frames.settle();
        QTest::keyClicks(frame->titleSearchField(), QStringLiteral("example"));
        frame->addKeyword(QStringLiteral("example.com"));
        frame->addKeyword(QStringLiteral("api.test"));
        frame->addKeyword(QStringLiteral("DIRECT"));
    } else if (kind == PageKind::sort) {
        frame->toggleSorting();
    }
    frames.settle();
    return frame;
}

TEST(CommonScaffoldScreens, PagesLightAndDarkNarrowAndWideBothDirections)
{
    const struct
    {
        PageKind kind;
        const char *name;
    } pages[] = {{PageKind::normal, "page"},
                 {PageKind::search, "page-search"},
                 {PageKind::sort, "page-sort"},
                 {PageKind::loading, "page-loading"}};
    for (const auto &page : pages) {
        for (const Width &width : kWidths) {
            // Four kinds, two widths and two directions give 16 scenes. The direction is set on
            // the window before the page is pushed, so the page is laid out in it from the start.
            // A narrow search page is named "page-search-narrow", and the direction goes to the
            // check separately.
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                SCOPED_TRACE(std::string(page.name) + " " + width.name);
                FrameScene frames(width.size);
                frames.scene.window().setLayoutDirection(direction);
                pushPage(frames, page.kind);
                const std::string name = std::string(page.name) + "-" + width.name;
                kittest::expectLightThenDark(frames.scene, name.c_str(), direction);
            }
        }
    }
}

TEST(CommonScaffoldScreens, SideSheetAndBottomSheetPages)
{
    const struct
    {
        const char *name;
        QSize size;
    } cases[] = {{"side-sheet", {900, 560}}, {"bottom-sheet", {400, 640}}};
    for (const auto &sheet : cases) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(sheet.name);
            FrameScene frames(sheet.size);
            frames.scene.window().setLayoutDirection(direction);
            QWidget *first = frames.show(new Rows(nullptr, 8, QStringLiteral("Page")));
            QPointer<CommonScaffold> frame;
            // The builder hands the frame out through a QPointer captured by reference, which is
            // why the ASSERT after settling can tell whether the sheet was built at all.
            auto task = showSheet<int>(first, [&frame](QWidget *parent) {
                frame = new CommonScaffold(
                    parent, new Rows(nullptr, 4, QStringLiteral("Rule")),
                    {.title = QStringLiteral("Rules"),
                     .barActions = {actionOf(kittest::dotGlyph(), QStringLiteral("Add rule"))},
                     .searchState =
                         AppBarSearchState{.onSearch = Callback<void(const QString &)>([](const QString &) {})}});
                return frame.data();
            });
            frames.settle();
            ASSERT_TRUE(frame);
            kittest::expectLightThenDark(frames.scene, sheet.name, direction);
            // Takes the sheet down while its task is still in scope. Left to the end of the block,
            // the task, declared after the scene, would be destroyed before it.
            delete frames.navigator;
            frames.settle();
        }
    }
}

TEST(CommonScaffoldScreens, SearchFieldEmptyAndWithText)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("scaffold");
        auto *page = kittest::pageIn(direction);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(16);
        layout->addWidget(new SearchField(nullptr, {}));
        auto *filled = new SearchField(nullptr, {});
        filled->setText(QStringLiteral("api.example.com"));
        layout->addWidget(filled);
        scene.mount(page, QSize(360, 144));
        // Asked only after mounting, since isVisible is false for a widget whose window is not
        // shown.
        EXPECT_TRUE(filled->clearButton()->isVisible());
        kittest::expectLightThenDark(scene, "search-field", direction);
    }
}

// Frames of the motion: the sort-mode leading fade (200 ms) and the loading
// floating button shrinking on the back curve (400 ms), halfway each.
TEST(CommonScaffoldScreens, SortFadeAndLoadingButtonHalfway)
{
    FrameScene frames({400, 560});
    ui::MotionScope motion(false);
    frames.show(new Rows(nullptr, 3, QStringLiteral("Below")));
    CommonScaffoldContent content = pageContent();
    // Content is passed as a copy, because the same value is changed and set again for the loading
    // step.
    auto *frame = frames.show(new CommonScaffold(nullptr, new Rows(nullptr, 12), content));
    frame->toggleSorting();
    // On and off again within one moment, then on after 16 ms: sorting ends up on, with the fade
    // starting from the last toggle. The next 100 ms are half of its 200.
    frame->toggleSorting();
    frames.scene.clock().advance(std::chrono::milliseconds(16));
    frame->toggleSorting();
    frames.scene.clock().advance(std::chrono::milliseconds(100));
    kittest::expectFrameLooksLike(frames.scene, QStringLiteral("sort-fade-halfway"));
    frame->toggleSorting();
    // Forty steps of 16 ms make 640 ms, longer than either animation, so the fade back has ended
    // before the button starts to shrink.
    for (int i = 0; i < 40; ++i) {
        frames.scene.clock().advance(std::chrono::milliseconds(16));
    }
    content.primaryAction->isLoading = true;
    frame->setContent(content);
    // 200 ms is half of the 400 ms shrink. The loop after this capture adds another 640 ms to
    // reach the end state.
    frames.scene.clock().advance(std::chrono::milliseconds(200));
    kittest::expectFrameLooksLike(frames.scene, QStringLiteral("fab-loading-halfway"));
    for (int i = 0; i < 40; ++i) {
        frames.scene.clock().advance(std::chrono::milliseconds(16));
    }
    kittest::expectFrameLooksLike(frames.scene, QStringLiteral("fab-loading-done"));
}

} // namespace scaffoldscreenstest
