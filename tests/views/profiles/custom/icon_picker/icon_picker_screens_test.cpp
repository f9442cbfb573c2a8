// Golden images of the icon picker, light and dark, narrow and wide (the
// grid's columns differ): Suggested with the current icon, a set tab with
// the card row overflowing, search results across two tabs, the empty
// state, the URL dialog with its error and the delete question.

#include "app/views/profiles/custom/icon_picker/icon_picker_view.h"

#include "app/ui_services/dialog_service.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/scaffold/scaffold.h"
#include "tests/views/profiles/custom/icon_picker/icon_picker_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace iconpickerscreenstest {

using namespace iconpickertest;
using picturetest::badgeImage;
using picturetest::encoded;

// Stores icon sets and usage records in the test database, brings the picker into a chosen state
// and compares the window with stored images. A case writes its data once, then hands
// `expectScreens` a callback, which runs on a fresh scene for 400 and again for 1000 pixels; light
// and dark are both taken from the same open page. The pictures come from the server held by the
// fixture, so a URL made by `at` resolves to what SetUp registered under that path. Assertions
// inside the callbacks check that the intended state was reached.
class IconPickerScreens : public IconPickerTest
{
protected:
    void SetUp() override
    {
        IconPickerTest::SetUp();
        const std::pair<const char *, QColor> badges[] = {
            {"/flags/Hong_Kong.png", QColor(0xDC, 0x26, 0x26)}, {"/flags/United_States.png", QColor(0x25, 0x63, 0xEB)},
            {"/flags/Japan.png", QColor(0xF4, 0x3F, 0x5E)},     {"/flags/Singapore.png", QColor(0xEA, 0x58, 0x0C)},
            {"/apps/YouTube.png", QColor(0xB9, 0x1C, 0x1C)},    {"/apps/Telegram.png", QColor(0x0E, 0xA5, 0xE9)},
            {"/records/Streaming.png", QColor(0x7C, 0x3A, 0xED)}};
        for (const auto &[path, colour] : badges)
            icons.files[path] = {"image/png", encoded(badgeImage({64, 64}, colour), "PNG")};
        icons.files["/apps/Netflix_HK.svg"] = {"image/svg+xml", picturetest::starSvg("#e11d48")};
        icons.files["/apps/Spotify.svg"] = {"image/svg+xml", picturetest::starSvg("#16a34a")};
        // The base SetUp has just installed a recording service; this one takes its place so that
        // dialogs really appear in the picture. TearDown still restores the service the base found
        // first.
        installDialogs(std::make_shared<DialogService>());
    }

    [[nodiscard]] QString at(const char *path) const { return icons.url(QString::fromLatin1(path)); }

    void storeTwoSets()
    {
        storeSets({iconSet(1, QStringLiteral("Flags"),
                           {icon("Hong_Kong.png", at("/flags/Hong_Kong.png")),
                            icon("United_States.png", at("/flags/United_States.png")),
                            icon("Japan.png", at("/flags/Japan.png")), icon("Singapore.png", at("/flags/Singapore.png"))}),
                   iconSet(2, QStringLiteral("Apps"),
                           {icon("Netflix_HK.svg", at("/apps/Netflix_HK.svg")), icon("YouTube.png", at("/apps/YouTube.png")),
                            icon("Telegram.png", at("/apps/Telegram.png")), icon("Spotify.svg", at("/apps/Spotify.svg"))})});
        // Later entries get later times, so Streaming.png is the most recent use. It belongs to
        // neither set, and the first record is a data URL that needs no server.
        storeRecords({picturetest::dataUrlOf("image/svg+xml", picturetest::starSvg("#f59e0b")),
                      at("/records/Streaming.png")});
    }

    // Both looks at both widths; `show` opens the state on a fresh page.
    void expectScreens(const QString &name, const std::function<void()> &show)
    {
        for (const int width : {400, 1000}) {
            SCOPED_TRACE(width);
            closeScene();
            // The size is fixed here because `openPicker` opens a scene of its own only when there
            // is none.
            openScene(QSize(width, 720));
            // A failed ASSERT inside the callback returns from the callback alone, so the
            // comparisons below still run.
            show();
            // Past the empty state's staggered entrance.
            scene->clock().advance(std::chrono::seconds(1));
            // Pictures load and decode asynchronously; a capture taken earlier could catch a tile
            // still loading.
            settleIcons();
            // For "suggested" at 400 this gives "suggested-400", and "suggested-400-dark" for the
            // second capture.
            const QString sized = name + QStringLiteral("-") + QString::number(width);
            scene->expectLooksLike(sized);
            scene->setBrightness(colour::Brightness::dark);
            settle();
            scene->expectLooksLike(sized + QStringLiteral("-dark"));
        }
    }

    picturetest::IconServer icons;
};

TEST_F(IconPickerScreens, SuggestedWithTheCurrentIcon)
{
    storeTwoSets();
    expectScreens(QStringLiteral("suggested"), [&] {
        openPicker(at("/records/Streaming.png"), QStringLiteral("Netflix HK"));
        settleLoaded();
        // The current icon is a record that no set contains, so the page starts on Suggested
        // instead of a set's tab.
        ASSERT_EQ(view->content().shownKey, kSuggestedIconsKey);
    });
}

TEST_F(IconPickerScreens, SetTabWithTheCardRowOverflowing)
{
    QList<IconSet> sets;
    const char *names[] = {"Flags of the world", "Streaming services", "Social apps", "Games", "Music",
                           "Banks and payments", "News", "Travel", "Developer tools", "Shopping"};
    qint64 id = 1;
    for (const char *name : names) {
        // Nothing is registered under /missing.png, so the third icon has no picture to show and
        // the image includes a failed load.
        sets.append(iconSet(id, QString::fromLatin1(name),
                            {icon("Hong_Kong.png", at("/flags/Hong_Kong.png")), icon("Japan.png", at("/flags/Japan.png")),
                             icon(QStringLiteral("Set_%1.png").arg(id), at("/missing.png"))}));
        ++id;
    }
    // Index 6 is the set with id 7, the only one holding this icon; that is why the expected key
    // is "7".
    sets[6].icons.append(icon("Telegram.png", at("/apps/Telegram.png")));
    storeSets(sets);
    expectScreens(QStringLiteral("set-tab"), [&] {
        // The current icon lives in the seventh set: its tab shows, scrolled into view.
        openPicker(at("/apps/Telegram.png"), QStringLiteral("Chat"));
        settleLoaded();
        ASSERT_EQ(view->content().shownKey, QStringLiteral("7"));
    });
}

TEST_F(IconPickerScreens, SearchAcrossTwoTabs)
{
    storeTwoSets();
    expectScreens(QStringLiteral("search"), [&] {
        openPicker({}, QStringLiteral("Hong Kong"));
        settleLoaded();
        view->scaffold()->handleToSearch();
        settle();
        QLineEdit *line = view->scaffold()->titleSearchField();
        ASSERT_NE(line, nullptr);
        // "ing" occurs in Streaming.png among the records and in Singapore.png in Flags, but in no
        // name of Apps, which gives the two sections.
        QTest::keyClicks(line, QStringLiteral("ing"));
        // A focused line edit blinks its caret, which would make the image depend on the moment of
        // capture.
        line->clearFocus();
        settle();
        ASSERT_EQ(view->content().body, IconPickerBody::search);
        ASSERT_GE(view->content().sections.size(), 2);
    });
}

TEST_F(IconPickerScreens, EmptyState)
{
    expectScreens(QStringLiteral("empty"), [&] {
        // No sets or records were stored, so there is neither a tab nor a suggestion to show.
        openPicker({}, QStringLiteral("Group"));
        settleLoaded();
        ASSERT_EQ(view->content().body, IconPickerBody::empty);
    });
}

TEST_F(IconPickerScreens, UrlDialogWithItsError)
{
    storeTwoSets();
    expectScreens(QStringLiteral("url-dialog"), [&] {
        openPicker(at("/flags/Japan.png"), QStringLiteral("Japan"));
        settleLoaded();
        // `askForLink` finishes only once its dialog does, so it is spawned and left pending while
        // the dialog is filled in.
        cells::spawn(view->askForLink(), QStringLiteral("link"));
        settle();
        auto *dialog = testsupport::descendantOf<InputDialog>(&scene->window());
        ASSERT_NE(dialog, nullptr);
        // The text has no scheme, so submitting it leaves the dialog open with the error under the
        // field.
        dialog->field()->setText(QStringLiteral("host.test/x.png"));
        dialog->submit();
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        settle();
        ASSERT_EQ(dialog->field()->errorText(), QStringLiteral("URL must be a URL"));
    });
}

TEST_F(IconPickerScreens, DeleteQuestion)
{
    storeTwoSets();
    expectScreens(QStringLiteral("delete"), [&] {
        openPicker({}, QStringLiteral("Streaming"));
        settleLoaded();
        // The right click below goes to tile 0, and the question is asked only for an icon with a
        // usage record, so the first tile must be this one.
        ASSERT_EQ(view->content().grid.items.first().url, at("/records/Streaming.png"));
        QTest::mouseClick(view->grid()->tileAt(0), Qt::RightButton);
        settle();
    });
}

} // namespace iconpickerscreenstest
