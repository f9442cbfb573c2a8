#include "app/widgets/chips/chip.h"
#include "app/widgets/scaffold/keyword_chips.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace keywordchipstest {

TEST(KeywordChips, WrapsWithEightPixelGapsAndReportsDeletes)
{
    ScreenScene scene("scaffold");
    auto *page = kittest::pageIn(Qt::LeftToRight);
    auto *chips = new KeywordChips(page);
    QStringList deleted;
    QStringList keywords{"example.com", "192.168.1.1", "DIRECT"};
    // As the frame does: the delete hands the chips the shorter list at once.
    std::function<void(const QString &)> onDelete = [&](const QString &keyword) {
        deleted.append(keyword);
        keywords.removeAll(keyword);
        // This runs inside the click on a chip that is about to go, so setContent must cope with
        // being called from its own callback. Passing onDelete again keeps the remaining chips
        // deletable.
        chips->setContent({.keywords = keywords, .onDelete = onDelete});
    };
    chips->setContent({.keywords = keywords, .onDelete = onDelete});
    scene.mount(page, QSize(400, 200));
    const int one = chips->chips()[0]->sizeHint().width();
    const int two = chips->chips()[1]->sizeHint().width();
    // The width holds exactly the first two chips and one gap, which forces the third onto a
    // second line.
    chips->setGeometry(0, 0, one + 8 + two, chips->heightForWidth(one + 8 + two));
    scene.settle();

    const QList<CommonChip *> &all = chips->chips();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[1]->x(), one + 8);
    EXPECT_EQ(all[1]->y(), 0);
    EXPECT_EQ(all[2]->x(), 0);
    EXPECT_EQ(all[2]->y(), all[0]->height() + 8);
    // QRect::bottom() is one less than top + height, so 1 is added to get the full height.
    EXPECT_EQ(chips->height(), all[2]->geometry().bottom() + 1);

    QTest::mouseClick(all[1]->closeButton(), Qt::LeftButton, {}, all[1]->closeButton()->rect().center());
    EXPECT_EQ(deleted, QStringList{"192.168.1.1"});
    scene.settle();
    ASSERT_EQ(chips->chips().size(), 2);
    // The third chip has moved up into the place of the deleted one, right after the first.
    EXPECT_EQ(chips->chips()[1]->x(), one + 8);

    chips->setContent({.keywords = {}});
    EXPECT_TRUE(chips->chips().isEmpty());
    // With no chips the height is 0, so the widget takes up no space.
    EXPECT_EQ(chips->heightForWidth(300), 0);
}

TEST(KeywordChips, WrappedFlow)
{
    // Right-to-left is drawn as well, because there the lines must fill from the right.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ScreenScene scene("scaffold");
        auto *page = kittest::pageIn(direction);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        auto *chips = new KeywordChips;
        chips->setContent({.keywords = {"example.com", "192.168.1.1", "DIRECT", "api.github.com"}, .onDelete = {}});
        column->addWidget(chips);
        column->addStretch();
        scene.mount(page, QSize(320, 120));
        kittest::expectLightThenDark(scene, "keywords", direction);
    }
}

} // namespace keywordchipstest
