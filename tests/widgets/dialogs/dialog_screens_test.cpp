/*
 * Draws dialogs and settings rows in a test window and compares the frames with expected pictures
 * found by name. The plain dialog tests hand a builder to expectDialog, which opens a fresh dialog
 * in a fresh scene for each window size, lets an optional step change its state, and then
 * compares. The right-to-left, settings-row and entrance tests drive a DialogScene themselves,
 * because they need another layout direction, a page instead of a dialog, or frames taken in the
 * middle of an animation.
 */
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/text.h"

#include "platform/ui/motion/motion.h"

#include "tests/widgets/dialogs/dialog_test_support.h"
#include "tests/widgets/kit_test_support.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace dialogscreens {

// These sizes also end up in the picture names through sized, so changing one makes the tests look
// for other pictures.
const QSize kSizes[] = {QSize(360, 640), QSize(1000, 800)};

// Keeps the pictures of one dialog apart by window size: "message" at 360 by 640 becomes
// "message-360x640".
QString sized(const char *name, QSize size)
{
    return QStringLiteral("%1-%2x%3").arg(QLatin1String(name)).arg(size.width()).arg(size.height());
}

Button *textButton(const QString &label)
{
    auto *button = new Button(ButtonKind::text);
    button->setLabel(label);
    // The handler does nothing, so pressing such a button would not close the dialog; here the
    // buttons are only drawn.
    button->setOnPressed([] {});
    return button;
}

CommonDialog *messageDialog()
{
    auto *dialog = new CommonDialog;
    dialog->setTitle(QStringLiteral("Tip"));
    // The tags are part of the text on purpose of the picture: it records how TooltipText treats
    // markup inside a message.
    dialog->setContent(new TooltipText({.text = QStringLiteral("Delete the profile <b>Home</b> and its overrides? "
                                                               "This cannot be undone.")}));
    dialog->setActions({textButton(QStringLiteral("Cancel")), textButton(QStringLiteral("Confirm"))});
    return dialog;
}

// Opens `build()` in each window size and compares it light and dark.
void expectDialog(const char *name, const std::function<QWidget *()> &build,
                  const std::function<void(QWidget *, dialogtest::DialogScene &)> &prepare = {})
{
    for (QSize size : kSizes) {
        SCOPED_TRACE(size.width());
        // The outer optional is filled once the dialog completes, the inner one holds its answer
        // or none. Locals are destroyed in reverse order, so this must stay above the scene, which
        // completes the dialog during teardown and still writes here.
        std::optional<std::optional<QString>> answer;
        dialogtest::DialogScene scene(size);
        QWidget *dialog = build();
        // QString serves even for dialogs that answer an int or a list, since no caller gets as
        // far as giving an answer.
        scene.open<QString>(dialog, answer);
        // Runs between opening and comparing, so that its changes are in the picture. A
        // default-constructed function tests false and is skipped.
        if (prepare)
            prepare(dialog, scene);
        scene.expectBoth(sized(name, size));
    }
}

// One row of each behaviour.
QList<QWidget *> everyBehaviour()
{
    auto *plain = new ListItem({.title = RowText::title(QStringLiteral("About")),
                                .subtitle = RowText::subtitle(QStringLiteral("Version 1.4.0")),
                                .onTap = [] {}});
    auto *open = ListItem::open(RowText::title(QStringLiteral("Override rules")),
                                [] { return new TestRows(nullptr, 3); }, {},
                                nullptr, RowText::subtitle(QStringLiteral("12 rules")));
    auto *input = ListItem::input(RowText::title(QStringLiteral("Mixed port")), RowText::subtitle(QStringLiteral("7890")),
                                  {.dialogTitle = QStringLiteral("Mixed port"), .value = QStringLiteral("7890"),
                                   .maxLength = 5, .onChanged = [](const std::optional<QString> &) {}});
    // The subtitle is passed separately from the current value, so the two must be kept in step by
    // hand; both say Info.
    auto *options = ListItem::options<QString>(
        RowText::title(QStringLiteral("Log level")), RowText::subtitle(QStringLiteral("Info")), nullptr,
        QStringLiteral("Log level"), {QStringLiteral("Debug"), QStringLiteral("Info")}, QStringLiteral("Info"),
        [](const QString &s) { return s; }, [](const QString &) {});
    auto *toggle = ListItem::toggle(RowText::title(QStringLiteral("Allow LAN")), true, [](bool) {}, nullptr,
                                    RowText::subtitle(QStringLiteral("Other devices may connect")));
    // The 1 belongs with the 1 that rowsPage gives to its RadioGroup; change them together.
    auto *radio = ListItem::radio(RowText::title(QStringLiteral("Rule mode")), 1, [] {});
    return {plain, open, input, options, toggle, radio};
}

// The rows on the page's surface: plain tiles, or cards in a section.
QWidget *rowsPage(bool cards)
{
    auto *page = new kittest::Surface;
    auto *column = new QVBoxLayout(page);
    // Cards stand in from the sides while tiles run from edge to edge: on a page 360 px wide,
    // cards get 328 px and tiles all 360.
    column->setContentsMargins(cards ? 16 : 0, 8, cards ? 16 : 0, 8);
    column->setSpacing(0);
    const QList<QWidget *> rows = everyBehaviour();
    if (cards) {
        column->addWidget(generateSectionV3(rows, QStringLiteral("General"), QStringLiteral("Rows of every kind.")));
    } else {
        for (QWidget *row : rows)
            column->addWidget(row);
    }
    // Takes up the spare height, so the rows stay together at the top instead of being spread over
    // the page.
    column->addStretch(1);
    new RadioGroup(page, RadioGroupValue{1, {}});
    return page;
}

} // namespace dialogscreens

using namespace dialogscreens;

TEST(DialogScreens, AMessageDialog)
{
    expectDialog("message", [] { return messageDialog(); });
}

TEST(DialogScreens, InputDialogsPlainWithAnErrorAndObscured)
{
    // The reset value differs from the text, so the first button reads Reset rather than Cancel.
    expectDialog("input-plain", [] {
        return new InputDialog({.title = QStringLiteral("Profile name"),
                                .value = QStringLiteral("Home"),
                                .label = QStringLiteral("Name"),
                                .resetValue = QStringLiteral("Default")});
    });
    expectDialog(
        "input-error",
        [] {
            return new InputDialog({.title = QStringLiteral("Mixed port"),
                                    .value = QStringLiteral("99999"),
                                    .suffixText = QStringLiteral("port"),
                                    .validator = [](const QString &) -> std::optional<QString> {
                                        // Rejects whatever text it gets, so the message does not
                                        // depend on the value above.
                                        return QStringLiteral("Port must be between 1 and 65535");
                                    }});
        },
        [](QWidget *dialog, dialogtest::DialogScene &scene) {
            // The cast holds because the builder above makes an InputDialog. Submitting runs the
            // validator, and its refusal keeps the dialog open with the message on the field.
            static_cast<InputDialog *>(dialog)->submit();
            scene.scene.settle();
        });
    expectDialog("input-obscured", [] {
        return new InputDialog({.title = QStringLiteral("Age secret key"),
                                .value = QStringLiteral("AGE-SECRET-KEY-1QQQQ"),
                                .obscureText = true});
    });
}

TEST(DialogScreens, AnOptionsDialogAtItsCurrentChoice)
{
    expectDialog("options", [] {
        QList<int> options;
        for (int i = 0; i < 16; ++i)
            options.append(i);
        // Option 11 is the twelfth of sixteen and reads "60 minutes", from (11 + 1) * 5. Being
        // late in the list, it also lets the picture record where the list is scrolled to on
        // opening.
        return new OptionsDialog<int>(QStringLiteral("Test interval"), options, 11,
                                      [](const int &i) { return QStringLiteral("%1 minutes").arg((i + 1) * 5); });
    });
}

TEST(DialogScreens, TheNamedUrlDialogSingleAndBatch)
{
    expectDialog("named-url-single", [] {
        return new NamedUrlDialog({.title = QStringLiteral("Add profile"),
                                   .label = QStringLiteral("Home <i>router</i>"),
                                   .url = QStringLiteral("https://sub.example/api/v1/client?token=abc"),
                                   .allowBatch = true,
                                   .withAgeSecretKey = true});
    });
    expectDialog(
        "named-url-batch",
        [] {
            return new NamedUrlDialog({.title = QStringLiteral("Add profile"),
                                       .allowBatch = true,
                                       .existingUrls = {QStringLiteral("https://old.example/sub")}});
        },
        [](QWidget *dialog, dialogtest::DialogScene &scene) {
            auto *named = static_cast<NamedUrlDialog *>(dialog);
            // Switches to the batch form before the text goes in, so that the picture shows the
            // field being filled.
            named->toggleBatch();
            // Two new addresses, one that is already in existingUrls and three lines that are no
            // URLs. The final newline leaves the cursor on an empty line of its own.
            named->batchField()->field()->multiLineEditor()->insertPlainText(QStringLiteral(
                "https://a.example/sub\nhttps://old.example/sub\nnot-a-url\nhttps://b.example/sub\nftp-ish\nalso bad\n"));
            scene.scene.settle();
        });
}

TEST(DialogScreens, TheBatchDialogRightToLeft)
{
    std::optional<std::optional<QList<UrlEntry>>> answer;
    dialogtest::DialogScene scene(QSize(360, 640));
    // Set before the dialog is opened, so that the first picture is already mirrored.
    scene.scene.window().setLayoutDirection(Qt::RightToLeft);
    auto *dialog = new NamedUrlDialog({.title = QStringLiteral("Add profile"), .allowBatch = true});
    scene.open<QList<UrlEntry>>(dialog, answer);
    // Must come before toggleBatch, as the same dialog serves for both pictures. The names carry
    // no size because only one window size is used.
    scene.expectBoth(QStringLiteral("named-url-single-rtl"));
    dialog->toggleBatch();
    dialog->batchField()->field()->multiLineEditor()->insertPlainText(QStringLiteral("https://a.example/sub\n"));
    scene.expectBoth(QStringLiteral("named-url-batch-rtl"));
}

TEST(DialogScreens, SettingsRowsOfEveryBehaviourAsTilesAndAsCards)
{
    for (QSize size : kSizes) {
        for (bool cards : {false, true}) {
            SCOPED_TRACE(cards);
            dialogtest::DialogScene scene(size);
            // The rows sit on an ordinary page, so the route is pushed directly, and settled
            // before the comparison to leave no transition in the picture.
            scene.navigator->pushRoute(std::make_unique<ui::PageRoute>(rowsPage(cards)));
            scene.scene.settle();
            scene.expectBoth(sized(cards ? "rows-cards" : "rows-tiles", size));
        }
    }
}

TEST(DialogScreens, TheEntranceFadesAndGrows)
{
    // Declared before the scene, whose teardown completes the dialog.
    std::optional<std::optional<QString>> answer;
    dialogtest::DialogScene scene(QSize(360, 640));
    // Declared after the scene, so it covers the whole entrance and ends before the scene is torn
    // down.
    ui::MotionScope motion(false);
    // Shown without settling, so the entrance is still to come when the clock is moved by hand
    // below.
    storeResult(showCommonDialog<QString>(messageDialog(), scene.page), answer);
    scene.scene.clock().advance(std::chrono::milliseconds(16));
    // The picture's name counts from this step only; with the 16 ms before it, 76 ms have passed
    // since the dialog was shown.
    scene.scene.clock().advance(std::chrono::milliseconds(60));
    kittest::expectFrameLooksLike(scene.scene, QStringLiteral("entrance-60ms"));
    // Another 20 * 16 = 320 ms in frame-sized steps, 396 ms altogether, by which time the entrance
    // has to be over.
    for (int frame = 0; frame < 20; ++frame)
        scene.scene.clock().advance(std::chrono::milliseconds(16));
    kittest::expectFrameLooksLike(scene.scene, QStringLiteral("entrance-done"));
}
