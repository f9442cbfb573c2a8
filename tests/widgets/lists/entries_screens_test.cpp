/*
 * Puts the list and map edit pages, the entry dialog, the configuration rows and the collapsible
 * section into a scene, brings each to one state and compares it with golden images. States at
 * rest go through expectBoth, which takes the light and the dark image from the same widgets.
 * States caught in the middle of a motion get a new scene for each brightness and are compared
 * frame by frame, with the scene's clock stepped by hand. Where an image alone would not prove the
 * state, an assertion before it does.
 */
#include "app/widgets/lists/collapsible_section.h"
#include "app/widgets/core_options/config_validators.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/scroll.h"

#include "tests/widgets/core_options/config_item_test_support.h"
#include "tests/widgets/kit_test_support.h"
#include "tests/widgets/lists/reorder_test_support.h"

#include <gtest/gtest.h>

namespace entriesscreenstest {

const QSize kNarrow(360, 640);
const QSize kWide(1000, 800);

// The size becomes part of the image name, so each window size keeps its own golden: "list-empty"
// at kNarrow gives "list-empty-360x640".
QString sized(const QString &name, QSize size)
{
    return QStringLiteral("%1-%2x%3").arg(name).arg(size.width()).arg(size.height());
}

// Switches the brightness of the live scene, so the dark image also shows that widgets already
// built take the new colours. It ends in light again, because a caller may go on with the same
// scene, as the collapsible section does between its folded and its open image.
void expectBoth(ScreenScene &scene, const QString &name)
{
    scene.setBrightness(colour::Brightness::light);
    scene.expectLooksLike(name + QStringLiteral("-light"));
    scene.setBrightness(colour::Brightness::dark);
    scene.expectLooksLike(name + QStringLiteral("-dark"));
    scene.setBrightness(colour::Brightness::light);
}

// The order matters to two tests: the selection case picks indexes 1 and 3, and the lifted row
// test expects "*.lan" to come first once "localhost" has been dragged below it.
const QStringList kDomains{"localhost", "*.lan", "192.168.0.0/16", "time.apple.com", "captive.example.org"};

// Supplies the current localizations, so that validateHost fits the one-argument itemValidator. As
// a plain function it can stand beside nullptr in the conditional that turns validation off.
std::optional<QString> hostCheck(const QString &item)
{
    return validateHost(item, currentAppLocalizations());
}

} // namespace entriesscreenstest

using namespace entriesscreenstest;
using namespace editviewtest;

TEST(EntriesScreens, ListEditPage)
{
    struct Case
    {
        const char *name;
        QStringList value;
        bool validated;
        QList<int> selected;
    };
    // The selection case takes "*.lan" and "time.apple.com", so selected and unselected rows
    // alternate in the image. In the invalid case the bad entry sits between two well-formed ones,
    // which shows the marked row next to unmarked neighbours.
    const Case cases[] = {
        {"list-entries", kDomains, false, {}},
        {"list-selection", kDomains, false, {1, 3}},
        {"list-empty", {}, false, {}},
        {"list-invalid", {"example.com", "bad host!", "10.0.0.1"}, true, {}},
    };
    for (const Case &c : cases) {
        for (QSize size : {kNarrow, kWide}) {
            SCOPED_TRACE(sized(c.name, size).toStdString());
            EditScene scene(size);
            ListEditView *view = scene.push(new ListEditView({.title = QStringLiteral("Bypass domains"),
                                                              .value = c.value,
                                                              .maxLength = 255,
                                                              .itemValidator = c.validated ? hostCheck : nullptr}));
            // Selection goes through the view's own toggle, so an index listed twice in a case
            // would end up unselected again.
            for (int index : c.selected)
                view->toggleSelected(index);
            // Whatever the toggles set in motion has to come to rest before the images are taken.
            scene.settle();
            expectBoth(scene.dialogs.scene, sized(c.name, size));
        }
    }
}

TEST(EntriesScreens, MapEditPage)
{
    for (QSize size : {kNarrow, kWide}) {
        SCOPED_TRACE(size.width());
        EditScene scene(size);
        // The returned view is not kept, since the page is drawn just as it opens. The last value
        // is an IPv6 address, so the image covers values with colons as well as dotted ones.
        scene.push(new MapEditView({.title = QStringLiteral("Hosts"),
                                    .value = {{"router.lan", "192.168.1.1"},
                                              {"nas.lan", "192.168.1.20"},
                                              {"example.test", "fd00::1:20"}}}));
        expectBoth(scene.dialogs.scene, sized(QStringLiteral("map-entries"), size));
    }
}

// Lifts the first row by a long press, drags it 80 px down, takes the image while the pointer is
// still held and then drops it. Each brightness needs its own scene, because the drop ends the
// lift and changes the order.
TEST(EntriesScreens, ListEditPageWhileARowIsLifted)
{
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        const bool light = brightness == colour::Brightness::light;
        SCOPED_TRACE(light ? "light" : "dark");
        EditScene scene(kNarrow);
        scene.dialogs.scene.setBrightness(brightness);
        ListEditView *view = scene.push(
            new ListEditView({.title = QStringLiteral("Bypass domains"), .value = kDomains, .maxLength = 255}));
        QWidget *window = &scene.dialogs.scene.window();
        reordertest::RoutedPointer pointer(window);
        // The pointer works on the window, so the centre of the row has to be mapped into window
        // coordinates first.
        const QPoint from = view->row(0)->mapTo(window, view->row(0)->rect().center());
        pointer.press(from);
        // The press alone does not lift the row; the clock has to pass the hold interval with the
        // pointer still. The assertion stops the test here if no drag began, as the moves below
        // would then mean something else.
        scene.dialogs.scene.clock().advance(reordertest::holdInterval());
        ASSERT_TRUE(view->list()->isDragging());
        // Eight moves of 10 px, each after 16 ms of clock time, so the list sees a steady drag
        // with frames in between and not one jump of 80 px.
        for (int i = 1; i <= 8; ++i) {
            scene.dialogs.scene.clock().advance(std::chrono::milliseconds(16));
            pointer.move(from + QPoint(0, 10 * i));
        }
        // The pointer rests for 300 ms, which gives the rows making way time to move before the
        // image.
        scene.dialogs.scene.clock().advance(std::chrono::milliseconds(300));
        // Compares the frame as it stands, with the row still held. Settling is left until after
        // the release.
        kittest::expectFrameLooksLike(scene.dialogs.scene,
                                      light ? QStringLiteral("list-lifted-light") : QStringLiteral("list-lifted-dark"));
        // The same point as the last move, 10 * 8 = 80 px below the start, so the release itself
        // adds no movement.
        pointer.release(from + QPoint(0, 80));
        scene.settle();
        // Checking the first key is enough to tell that the drop took effect: "*.lan" was second
        // and leads as soon as "localhost" has landed anywhere below it.
        EXPECT_EQ(view->entries().keys().first(), QStringLiteral("*.lan"));
    }
}

// Each block has a scope of its own, so one dialog and its scene are gone before the next scene is
// built.
TEST(EntriesScreens, EntryDialogSingleAndBatch)
{
    {
        // Declared before the scene, so it is destroyed after it: the variable is handed to open()
        // and has to outlive the dialog.
        std::optional<std::optional<QList<QPair<QString, QString>>>> answer;
        dialogtest::DialogScene scene(QSize(400, 640), QStringLiteral("entries"));
        // A dialog with both a key and a value field. The key reaches toEntry as an optional, and
        // a missing one is turned into an empty string there.
        auto *dialog = new EntryDialog<QPair<QString, QString>>(
            {.title = QStringLiteral("Add"),
             .keyField = Field{.label = QStringLiteral("Key")},
             .valueField = Field{.label = QStringLiteral("Value")},
             .keyMaxLength = 512,
             .valueMaxLength = 2048,
             .toEntry = [](const std::optional<QString> &k, const QString &v) { return qMakePair(k.value_or(""), v); },
             .blankIsEmpty = true});
        scene.open<QList<QPair<QString, QString>>>(dialog, answer);
        // Only the value is filled in. The dialog is submitted with a blank key, so the image
        // shows how it answers that.
        enter(dialog->valueField(), QStringLiteral("192.168.1.1"));
        dialog->submit();
        scene.expectBoth(QStringLiteral("entry-dialog-map-empty-key"));
    }
    {
        std::optional<std::optional<QStringList>> answer;
        dialogtest::DialogScene scene(QSize(400, 640), QStringLiteral("entries"));
        // The plain case: "example.com" is not among the existing entries and is far below the
        // limit of 64. It is typed but not submitted.
        EntryDialog<QString> *dialog = makeListEntryDialog(
            {.existing = {QStringLiteral("a.com")}, .maxLength = 64, .label = QStringLiteral("Bypass domains")});
        scene.open<QStringList>(dialog, answer);
        enter(dialog->valueField(), QStringLiteral("example.com"));
        scene.expectBoth(QStringLiteral("entry-dialog-single"));
    }
    {
        std::optional<std::optional<QStringList>> answer;
        dialogtest::DialogScene scene(QSize(400, 640), QStringLiteral("entries"));
        // The limit of 12 is chosen for the batch text below: "b.com" has 5 characters and fits,
        // while "much-too-long.example" has 21 and does not.
        EntryDialog<QString> *dialog = makeListEntryDialog(
            {.existing = {QStringLiteral("a.com")}, .maxLength = 12, .label = QStringLiteral("Bypass domains")});
        scene.open<QStringList>(dialog, answer);
        // The dialog goes to batch mode before the text is set. The text mixes an entry that
        // already exists, two names on one line parted by a comma, and one name over the limit.
        dialog->toggleBatch();
        dialog->batchField()->field()->multiLineEditor()->setPlainText(
            QStringLiteral("a.com\nb.com, c.com\nmuch-too-long.example"));
        scene.expectBoth(QStringLiteral("entry-dialog-batch"));
    }
}

TEST(EntriesScreens, ConfigurationRows)
{
    using namespace configitemtest;
    for (QSize size : {kNarrow, kWide}) {
        SCOPED_TRACE(size.width());
        RowsScene scene(size);
        // The cells are filled before the rows are built, so a row added with a cell is drawn with
        // a stored value and not with its default.
        scene.container().notifier(flagCell).setValue(true);
        scene.container().notifier(textCell).setValue(QStringLiteral("s3cr3t-token"));
        scene.container().notifier(choiceCell).setValue(QStringLiteral("Rule"));
        scene.container().notifier(listCell).setValue({"localhost", "*.lan"});
        const QString port = QStringLiteral("7890");
        // The elements of a braced list are evaluated from left to right, so the rows are added in
        // the order in which the section later shows them.
        QList<QWidget *> rows{
            scene.add(new ConfigToggleItem({.title = fixed("Allow LAN"),
                                            .subtitle = fixed("Accept connections from other devices"),
                                            .onChanged = scene.writer(flagCell)}), flagCell),
            [&] {
                // This row is added without a cell, so nothing supplies its value and it is set by
                // hand. The lambda lets that happen in the middle of the list.
                auto *row = scene.add(
                    new ConfigTextItem({.title = fixed("Mixed port"), .onChanged = [](const QString &) {}},
                                       {.maxLength = 5, .validator = validatePortRange, .normalize = trimmed}));
                row->setValue(port);
                return row;
            }(),
            scene.add(new ConfigTextItem({.title = fixed("Secret"),
                                          .subtitle = fixed("Not set"),
                                          .onChanged = scene.writer(textCell)},
                                         {.maxLength = 128, .normalize = trimmed, .masked = true}), textCell),
            scene.add(new ConfigOptionsItem<std::optional<QString>>(
                {.title = fixed("Mode"),
                 .onChanged = scene.writer(choiceCell)},
                {std::nullopt, QStringLiteral("Rule"), QStringLiteral("Global")},
                [](const std::optional<QString> &o) { return o.value_or(QStringLiteral("Default")); }), choiceCell),
            scene.add(new ConfigListEditItem({.title = fixed("Bypass domains"),
                                              .onChanged = scene.writer(listCell)},
                                             {.maxLength = 255}), listCell),
        };
        // The rows as one grouped section of card rows.
        for (QWidget *row : rows)
            scene.column->removeWidget(row);
        // The rows left the column's layout just above, so that the section can lay them out
        // instead. removeWidget only takes a widget out of the layout and does not delete it.
        scene.column->addWidget(generateSectionV3(rows, QStringLiteral("General")));
        scene.show();
        for (QWidget *row : rows) {
            // The list holds plain QWidget pointers and static_cast checks nothing at run time, so
            // a row added to it must derive from ConfigItemBase.
            EXPECT_EQ(static_cast<ConfigItemBase *>(row)->item()->form(), ListItem::Form::card)
                << "a row moved into a section becomes a card row";
        }
        expectBoth(scene.edit.dialogs.scene, sized(QStringLiteral("config-rows"), size));
    }
}

TEST(EntriesScreens, CollapsibleSectionFoldedHalfwayAndOpen)
{
    // Puts a section of 12 rows above one with a count of 0, so the images also show an empty
    // section. It returns the first, the one the test toggles.
    const auto build = [](ScreenScene &scene) {
        auto *scroll = new ScrollView;
        auto *column = new configitemtest::Page;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *section = new SliverCollapsibleSection(
            {.title = QStringLiteral("Proxies"), .count = 12, .itemBuilder = [](int index) {
                 return new ListItem({.title = RowText::title(QStringLiteral("Node %1").arg(index + 1)),
                                      .subtitle = RowText::subtitle(QStringLiteral("vless · 42 ms"))});
             }});
        layout->addWidget(section);
        layout->addWidget(new SliverCollapsibleSection({.title = QStringLiteral("Groups"),
                                                        .count = 0,
                                                        .itemBuilder = [](int) { return new QWidget; }}));
        // Takes up the height left over, so folded sections stay at the top and are not spread
        // over the 800 px.
        layout->addStretch(1);
        scroll->setWidget(column);
        scene.mount(scroll, QSize(400, 800));
        return section;
    };
    {
        ScreenScene scene(QStringLiteral("entries"));
        SliverCollapsibleSection *section = build(scene);
        expectBoth(scene, QStringLiteral("collapsible-folded"));
        // Toggled after the folded images, on the same scene. No clock is stepped here, as these
        // images are of the section at rest.
        section->toggle();
        expectBoth(scene, QStringLiteral("collapsible-open"));
    }
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        ScreenScene scene(QStringLiteral("entries"), {.brightness = brightness});
        // Held from before the toggle to the end of the pass, so that the section moves on the
        // scene's clock and can be stopped on the way.
        ui::MotionScope motion(false);
        SliverCollapsibleSection *section = build(scene);
        section->toggle();
        // About half open: ease-out runs ahead of the clock.
        scene.clock().advance(std::chrono::milliseconds(67));
        // Without this check, a section that had opened at once would show up only as a puzzling
        // difference in the image.
        ASSERT_TRUE(section->isAnimating());
        kittest::expectFrameLooksLike(scene, brightness == colour::Brightness::light
                                                 ? QStringLiteral("collapsible-halfway-light")
                                                 : QStringLiteral("collapsible-halfway-dark"));
    }
}
