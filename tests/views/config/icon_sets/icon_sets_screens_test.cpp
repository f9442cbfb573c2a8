// Golden images of the icon sets page, light and dark, at 400 px (the
// mobile layout) and 1000 px: the rows with their covers and count chips,
// the empty state, and the options dialogs of a remote and of a local set.

#include "tests/views/config/icon_sets/icon_sets_test_support.h"

#include "app/ui_services/dialog_service.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/pictures/target_icon.h"

#include <QTest>

namespace iconsetsscreenstest {

using namespace iconsetstest;

namespace {

// Every cover on the page has its picture, or its failure, in place.
bool coversSettled(QWidget *root)
{
    // Unlike a check of what is in view, this waits for covers that are hidden as well. A page
    // without covers is settled at once.
    for (QWidget *child : root->findChildren<QWidget *>()) {
        auto *icon = dynamic_cast<CommonTargetIcon *>(child);
        if (!icon)
            continue;
        auto *bytes = dynamic_cast<BytesImage *>(icon->shownWidget());
        if (bytes && bytes->state() == BytesImage::State::decoding)
            return false;
        auto *remote = dynamic_cast<ImageCacheWidget *>(icon->shownWidget());
        if (!remote)
            continue;
        // The file has to arrive first, and then its bytes have to be decoded. A cover that failed
        // has neither stage pending and does not block the wait.
        if (remote->shown() == ImageCacheWidget::Shown::loading)
            return false;
        if (remote->image() && remote->image()->state() == BytesImage::State::decoding)
            return false;
    }
    return true;
}

class IconSetsScreensTest : public IconSetsPageTest
{
protected:
    void show(int width)
    {
        // The layout is fixed when the container is made, so this comes before mount. Each call
        // starts from a new container, which reads the sets again from the database.
        makeCells(width < 600);
        mount(width, 640);
        // A timeout ends only show, and the calling test goes on to its next line.
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return coversSettled(page);
        }));
    }
    void expectBoth(const QString &name, int width)
    {
        const QString sized = name + QStringLiteral("-%1").arg(width);
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(sized);
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(sized + QStringLiteral("-dark"));
        scene.setBrightness(colour::Brightness::light);
    }
    void popToPage()
    {
        // Stops at one route, which is the page itself, so calling it with no dialog open does
        // nothing.
        while (routeCount() > 1) {
            navigator->pop();
            settle();
        }
    }
};

} // namespace

TEST_F(IconSetsScreensTest, EmptyState)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        show(width);
        expectBoth(QStringLiteral("icon-sets-empty"), width);
        unmount();
    }
}

TEST_F(IconSetsScreensTest, RowsAndOptionsDialogs)
{
    // A fixed URL, so that the dialog does not show the server's port.
    IconSet flags =
        local(QStringLiteral("Country flags"), {"flag_united_kingdom.png", "flag_japan.png", "flag_chile.png"});
    // The URL also turns the imported local set into a remote one. The id stays the same, so put
    // replaces the stored set and does not add another.
    flags = flags.copyWith([](IconSet &s) { s.url = QStringLiteral("https://icons.example/flags.json"); });
    cells().notifier(iconSetsProvider).put(flags);
    QStringList many;
    // More than a thousand icons give a shortened count on the chip. Their two paths repeat, but
    // setJson adds a query such as "?n=2" from the third icon on, so none is skipped as a
    // duplicate.
    for (int i = 0; i < 1250; ++i)
        many.append(QStringLiteral("app_%1.svg").arg(i));
    // An SVG cover.
    const IconSet apps = action().importContent(
        QStringLiteral("apps.json"),
        QString::fromUtf8(setJson(QStringLiteral("Apps"), many, {"/icons/star.svg", "/icons/violet.png"})));
    // The id must differ from the other two, or put would overwrite one of them. With no icons,
    // this row shows how a missing cover looks.
    IconSet empty{.id = apps.id + 1, .name = QStringLiteral("Nothing yet"), .lastUpdateTime = apps.lastUpdateTime};
    cells().notifier(iconSetsProvider).put(empty);
    // All three must be held before show drops this container and makes the next.
    ASSERT_TRUE(spinUntil([&] { return stored().size() == 3; }));
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        show(width);
        ASSERT_EQ(page->list()->content().rows.size(), 3);
        expectBoth(QStringLiteral("icon-sets"), width);

        // The real dialogs, dismissed afterwards: nothing changes.
        const std::shared_ptr<Dialogs> scripted = installDialogs(std::make_shared<DialogService>());
        // Spawned and not awaited, because the task waits for the dialog's answer and the test
        // still has to take its picture. The set is looked up by id, since the container is new
        // for each width.
        cells::spawn(IconSetKind::editOptions(*page, *held(flags.id)), QStringLiteral("options"));
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return routeCount() == 2;
        }));
        expectBoth(QStringLiteral("icon-sets-options-remote"), width);
        QTest::keyClick(navigator->currentRoute()->page(), Qt::Key_Escape);
        settle();
        (void)installDialogs(scripted);
        popToPage();

        // The scripted dialogs are back in place, yet a real dialog opens: a local set's options
        // use an InputDialog on the page's navigator.
        cells::spawn(IconSetKind::editOptions(*page, *held(apps.id)), QStringLiteral("options"));
        settle();
        ASSERT_NE(top<InputDialog>(), nullptr);
        expectBoth(QStringLiteral("icon-sets-options-local"), width);
        popToPage();
        // Both dialogs were closed without an answer, so the remote set must still have its name.
        EXPECT_EQ(held(flags.id)->name, QStringLiteral("Country flags"));
        unmount();
    }
}

} // namespace iconsetsscreenstest
