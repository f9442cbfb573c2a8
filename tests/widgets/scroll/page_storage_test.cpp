/*
 * Checks that a scroll offset outlives the page that produced it, kept under a string key in a
 * PageStorage. mountKept() builds a page whose controller comes from the storage, and the test
 * calls it again with the same key to stand for a rebuilt page. The storage is shared by all the
 * mounts, so offsets can leak between keys if they are not kept apart.
 */
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/scroll/scroll_position.h"

#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

namespace pagestoragetest {

class Tall final : public QWidget
{
public:
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // The same height for any width, which fixes the scroll range whatever the viewport's width
    // turns out to be.
    [[nodiscard]] int heightForWidth(int) const override { return 2000; }
};

// A scroll view over tall content on a controller kept under `key`.
ScrollView *mountKept(ScreenScene &scene, PageStorage &storage, const QString &key)
{
    auto *page = new QWidget;
    auto *view = new ScrollView(page, PageStorage::controllerFor(key, page, storage));
    view->setWidget(new Tall);
    view->setGeometry(0, 0, 300, 400);
    scene.mount(page, QSize(300, 400));
    scene.settle();
    return view;
}

TEST(PageStorage, APageBuiltAgainComesBackToItsOffsetAndOtherKeysKeepTheirOwn)
{
    ScreenScene scene(QStringLiteral("page-storage"));
    PageStorage storage;
    // nullopt marks a key with nothing stored, distinct from a stored offset of 0.
    EXPECT_EQ(storage.offset(QStringLiteral("1_list_A")), std::nullopt);

    ScrollView *first = mountKept(scene, storage, QStringLiteral("1_list_A"));
    ASSERT_NE(first->position(), nullptr);
    first->position()->jumpTo(300);
    EXPECT_EQ(storage.offset(QStringLiteral("1_list_A")), 300.0) << "written as it scrolls";

    ScrollView *other = mountKept(scene, storage, QStringLiteral("2_list_A"));
    EXPECT_EQ(other->position()->pixels(), 0) << "another profile's key starts at the top";
    other->position()->jumpTo(120);

    ScrollView *again = mountKept(scene, storage, QStringLiteral("1_list_A"));
    EXPECT_EQ(again->position()->pixels(), 300);
    // Restoring clamps to the content: a shorter page cannot hold the offset.
    storage.setOffset(QStringLiteral("1_list_B"), 1e6);
    ScrollView *clamped = mountKept(scene, storage, QStringLiteral("1_list_B"));
    // An offset of 1e6 ends at the last reachable one: with a 400 px viewport that is 2000 - 400 =
    // 1600.
    EXPECT_EQ(clamped->position()->pixels(), 2000 - clamped->viewport()->height());
    // Mounting and restoring other keys in the meantime has not overwritten this one.
    EXPECT_EQ(storage.offset(QStringLiteral("2_list_A")), 120.0);
}

} // namespace pagestoragetest
