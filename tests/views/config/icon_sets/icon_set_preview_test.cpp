// The preview of an icon set over a real store and a real HTTP server
// serving its PNG and SVG icons: the title and labels, the search over
// both words, no results against the empty state, a set changed or
// deleted elsewhere, and golden images (light and dark, 400 and 1000 px,
// where the grid's columns differ) of search results, no results and the
// empty state.

#include "tests/views/config/icon_sets/icon_sets_test_support.h"

#include "app/views/config/icon_sets/icon_set_preview_view.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/grid/icon_grid.h"
#include "app/widgets/pictures/painted_target_icon.h"
#include "app/widgets/pictures/target_icon.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scaffold/search_field.h"

#include <QLineEdit>
#include <QTest>

namespace iconsetpreviewtest {

using namespace iconsetstest;

namespace {

// Reads the labels from the grid's content, not from its tiles, so the list follows the order of
// the data and includes items that are scrolled out of view.
QStringList labelsOf(const IconGrid *grid)
{
    QStringList out;
    for (const IconGridItem &item : grid->content().items)
        out.append(item.label);
    return out;
}

// Every icon in view has its picture, or its failure, in place.
bool iconsSettled(QWidget *root)
{
    // Walks the descendants at all depths and gives up at the first picture still in progress. It
    // holds for one moment only, so callers poll it while events are being processed.
    for (QWidget *child : root->findChildren<QWidget *>()) {
        auto *tile = dynamic_cast<IconGridTile *>(child);
        // Visibility is taken relative to root, so a tile hidden below it cannot hold up the wait.
        if (tile && tile->isVisibleTo(root) && tile->icon().busy())
            return false;
        auto *icon = dynamic_cast<CommonTargetIcon *>(child);
        if (!icon || !icon->isVisibleTo(root))
            continue;
        // An icon may show its picture through a BytesImage or through an ImageCacheWidget. Each
        // cast gives null for the other kind, so both are tried before the icon counts as settled.
        auto *bytes = dynamic_cast<BytesImage *>(icon->shownWidget());
        if (bytes && bytes->state() == BytesImage::State::decoding)
            return false;
        auto *remote = dynamic_cast<ImageCacheWidget *>(icon->shownWidget());
        if (!remote)
            continue;
        if (remote->shown() == ImageCacheWidget::Shown::loading)
            return false;
        // A remote icon passes two stages: once loading is over, its bytes may still be decoding.
        // With no inner image there is nothing left to decode, and the icon counts as settled.
        if (remote->image() && remote->image()->state() == BytesImage::State::decoding)
            return false;
    }
    return true;
}

// The words overlap on purpose of the search cases: "kingdom" is in two names and "united" in
// three, but only the first name has both.
const QStringList kFlagNames{"flag_united_kingdom.png", "flag_united_states.svg", "kingdom_of_spain.png",
                             "flag_japan.png",          "united_arab_emirates.png", "flag_chile.svg"};

// Enough flags to fill rows, where the columns of the widths differ.
const QStringList kManyNames{"flag_argentina.png", "flag_brazil.svg",   "flag_canada.png",  "flag_denmark.png",
                             "flag_egypt.svg",     "flag_finland.png",  "flag_greece.png",  "flag_hungary.svg",
                             "flag_iceland.png",   "flag_jamaica.png",  "flag_kenya.svg",   "flag_latvia.png",
                             "flag_malta.png",     "flag_norway.svg",   "flag_oman.png",    "coat_of_arms.png"};

class IconSetPreviewTest : public IconSetsPageTest
{
protected:
    // The preview of `set`, opened by a tap on its row.
    IconSetPreviewView *open(const IconSet &set)
    {
        // The page must be mounted and the set stored by now, since the tap finds the row by the
        // set's id.
        page->tap(set.id);
        IconSetPreviewView *preview = nullptr;
        // ASSERT_TRUE needs a function returning void, so a timeout is only recorded here and null
        // is returned. Callers check the pointer before using it.
        EXPECT_TRUE(spinUntil([&] {
            settle();
            preview = top<IconSetPreviewView>();
            return preview != nullptr;
        }));
        return preview;
    }
    void expectBoth(const QString &name, int width)
    {
        // Compared too early, the image would depend on how far loading and decoding had come. A
        // timeout leaves only this helper, not the test that called it.
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return iconsSettled(navigator);
        }));
        // The width is part of the image's name: "icon-set-preview" at 400 gives
        // "icon-set-preview-400" and "icon-set-preview-400-dark".
        const QString sized = name + QStringLiteral("-%1").arg(width);
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(sized);
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(sized + QStringLiteral("-dark"));
        scene.setBrightness(colour::Brightness::light);
    }
};

} // namespace

TEST_F(IconSetPreviewTest, SearchesLabelsForEveryWordAndFollowsTheStore)
{
    const IconSet flags = local(QStringLiteral("Flags"), kFlagNames);
    mount();
    IconSetPreviewView *preview = open(flags);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->title(), QStringLiteral("Flags"));
    EXPECT_EQ(labelsOf(preview->grid()).first(), QStringLiteral("flag united kingdom"));
    EXPECT_EQ(preview->grid()->content().current, QString()) << "no icon is chosen";
    EXPECT_FALSE(preview->grid()->content().deletable);
    EXPECT_EQ(preview->switcher()->slot(), NullStatusSwitcher::Slot::content);

    // A label matches when it has all the words of the query, in whatever case. "united kingdom"
    // therefore drops both "flag united states" and "kingdom of spain", which have one word each.
    const struct
    {
        QString query;
        QStringList labels;
        NullStatusSwitcher::Slot slot;
    } cases[] = {
        {QStringLiteral("united kingdom"), {"flag united kingdom"}, NullStatusSwitcher::Slot::content},
        {QStringLiteral("Kingdom"), {"flag united kingdom", "kingdom of spain"}, NullStatusSwitcher::Slot::content},
        {QStringLiteral("united"),
         {"flag united kingdom", "flag united states", "united arab emirates"},
         NullStatusSwitcher::Slot::content},
        {QStringLiteral("atlantis"), {}, NullStatusSwitcher::Slot::noResults},
        {QString(), {"flag united kingdom", "flag united states", "kingdom of spain", "flag japan",
                     "united arab emirates", "flag chile"}, NullStatusSwitcher::Slot::content},
    };
    // The cases run on one preview, each query replacing the one before. The last is empty, which
    // brings back the six icons and leaves no search active for the steps below.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        preview->setQuery(c.query);
        settle();
        EXPECT_EQ(labelsOf(preview->grid()), c.labels);
        EXPECT_EQ(preview->switcher()->slot(), c.slot);
    }

    // Renamed, then deleted elsewhere: the preview follows at once.
    action().rename(flags, QStringLiteral("World flags"));
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return preview->title() == QStringLiteral("World flags");
    }));
    action().remove(flags.id);
    // With its set gone, the preview falls back to the general title, which serves here as the
    // sign that the removal has arrived.
    ASSERT_TRUE(spinUntil([&] {
        settle();
        return preview->title() == QStringLiteral("Icon sets");
    }));
    EXPECT_TRUE(preview->grid()->content().items.isEmpty());
    EXPECT_EQ(preview->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(preview->emptyState()->content().title, QStringLiteral("No Icon yet"));
    EXPECT_EQ(preview->emptyState()->content().illustration, NullStatusIllustration::icons);
}

TEST_F(IconSetPreviewTest, Screens)
{
    const IconSet flags = local(QStringLiteral("Flags"), kManyNames);
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        // The container is rebuilt before the page is mounted, so the page starts with the right
        // layout: 400 gives mobile, 1000 does not. The set stays in the database and is read
        // again.
        makeCells(width < 600);
        mount(width, 640);
        IconSetPreviewView *preview = open(flags);
        ASSERT_NE(preview, nullptr);
        // Typed into the app bar's search field.
        preview->scaffold()->handleToSearch();
        settle();
        // The editor can sit in the title or in a docked search, so the second is tried when the
        // first is null.
        QLineEdit *field = preview->scaffold()->titleSearchField();
        if (!field && preview->scaffold()->dockedSearch())
            field = preview->scaffold()->dockedSearch()->editor();
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, QStringLiteral("flag"));
        settle();
        // Of the sixteen names only "coat_of_arms.png" lacks the word, which leaves fifteen.
        ASSERT_EQ(preview->shown().size(), 15);
        expectBoth(QStringLiteral("icon-set-preview"), width);
        // Selecting the text first makes the typing replace "flag"; otherwise the field would read
        // "flagatlantis" in the image.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("atlantis"));
        settle();
        ASSERT_TRUE(preview->shown().isEmpty());
        expectBoth(QStringLiteral("icon-set-preview-no-results"), width);
        // Search is left before the set is removed, so that the last image shows the empty state
        // and not a search without results.
        preview->scaffold()->handleExitSearching();
        settle();
        action().remove(flags.id);
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return preview->title() == QStringLiteral("Icon sets");
        }));
        expectBoth(QStringLiteral("icon-set-preview-empty"), width);
        // Puts the same set back under its old id, since the next width opens it again by that id.
        cells().notifier(iconSetsProvider).put(flags);
        ASSERT_TRUE(spinUntil([&] { return held(flags.id).has_value(); }));
        unmount();
    }
}

} // namespace iconsetpreviewtest
