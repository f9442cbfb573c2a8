/*
 * Tests the dialog that edits the five ports: its validation, typing, Submit, the expansion that
 * reveals the optional fields, and the reset. Apart from the validation table, the tests build a
 * GeneralScene, open the dialog by tapping the port row, act on it and read the stored ports back
 * from the core settings. Bad stored values are put in through the settings action, since the
 * dialog itself refuses them. The helpers at the top find the open dialog and its buttons, and
 * swap the installed dialog service for the length of a test.
 */
#include "tests/views/config/general_scene.h"
#include "tests/support/await_task.h"

#include "app/ui_services/dialog_service.h"
#include "app/actions/settings_action.h"
#include "app/views/config/port_dialog.h"
#include "app/widgets/boxes/animated_size_box.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace generaltest {

namespace {

// The five texts in entry order, checked each beside the other four.
std::array<std::optional<QString>, 5> checked(const std::array<QString, 5> &texts)
{
    std::array<std::optional<QString>, 5> errors;
    for (int i = 0; i < 5; ++i) {
        QStringList others;
        // A field's own text is left out, or each port would count as a duplicate of itself.
        for (int j = 0; j < 5; ++j)
            if (j != i)
                others.append(texts[size_t(j)]);
        // The index doubles as the PortField value, so the texts must stand in the order mixed,
        // HTTP, SOCKS, redir, TProxy.
        errors[size_t(i)] = validatePort(PortField(i), texts[size_t(i)], others, currentAppLocalizations());
    }
    return errors;
}

// The dialogs of the application over the scene's root navigator.
struct InstalledService
{
    // installDialogs hands back the service it replaces; that one is kept and put back by the
    // destructor, so the swap does not reach later tests.
    InstalledService()
        : previous(installDialogs(std::make_shared<DialogService>()))
    {
    }
    ~InstalledService() { installDialogs(std::move(previous)); }
    std::shared_ptr<Dialogs> previous;
};

// The text button labelled `label` of the dialog shown now.
Button *buttonOf(GeneralScene &s, const QString &label)
{
    // Searches the page of the top route alone. With the reset question open, a button of the port
    // dialog beneath it is not found.
    ui::Route *route = s.navigator->currentRoute();
    if (!route)
        return nullptr;
    for (Button *button : route->page()->findChildren<Button *>())
        if (button->label() == label)
            return button;
    return nullptr;
}

// Gives null when the tap brought up no such dialog, so the tests assert on the result before they
// use it.
PortDialog *openPortDialog(GeneralScene &s)
{
    s.item(GeneralRowId::port)->tap();
    s.settle();
    return s.openDialog<PortDialog>();
}

// Delivers posted events until `done` holds, and nothing of the platform's
// window events: the window stays as it was (inactive). False when the hang
// guard ends it first.
bool postedUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer guard(std::chrono::seconds(60));
    while (!done() && !guard.hasExpired())
        QCoreApplication::sendPostedEvents();
    // Asked once more, so a condition met by the last round counts even if the time ran out in
    // that round.
    return done();
}

PortSet storedPorts(GeneralScene &s)
{
    // A default PortSet equals the untouched settings, with the mixed port at 7890, so a test that
    // changed nothing beforehand can compare with PortSet{} to show that nothing was written.
    const PatchClashConfig c = s.core();
    return {.mixed = c.mixedPort, .http = c.port, .socks = c.socksPort, .redir = c.redirPort, .tproxy = c.tproxyPort};
}

} // namespace

// Each text is checked beside the other four, so a shared port is reported on both fields. Ports
// are compared as numbers: 07890 and 7890 clash, and 00 means off just like 0. Zero switches an
// optional port off and does not clash with another zero, while for the mixed port it is out of
// range. The range includes both ends, so 1024 and 49151 pass where 1023 and 49152 fail.
TEST(PortDialog, ValidatePortAsOneTable)
{
    (void)AppLocalizations::load(Locale(QStringLiteral("en")));
    const std::optional<QString> ok;
    const auto e = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    struct Case
    {
        const char *name;
        std::array<QString, 5> texts;
        std::array<std::optional<QString>, 5> errors;
    };
    const Case cases[] = {
        {"the defaults", {"7890", "0", "0", "0", "0"}, {ok, ok, ok, ok, ok}},
        {"an empty mixed port", {"", "0", "0", "0", "0"}, {e("Mixed port cannot be empty"), ok, ok, ok, ok}},
        {"an empty SOCKS port", {"7890", "0", "", "0", "0"}, {ok, ok, e("SOCKS port cannot be empty"), ok, ok}},
        {"mixed at 0 is out of range, SOCKS at 0 is off",
         {"0", "0", "0", "0", "0"},
         {e("Mixed port must be between 1024 and 49151"), ok, ok, ok, ok}},
        {"both bounds are ports", {"1024", "49151", "0", "0", "0"}, {ok, ok, ok, ok, ok}},
        {"below and above the range",
         {"1023", "49152", "0", "0", "0"},
         {e("Mixed port must be between 1024 and 49151"), e("Port must be between 1024 and 49151"), ok, ok, ok}},
        {"HTTP and SOCKS on one port",
         {"7890", "7891", "7891", "0", "0"},
         {ok, e("Please enter a different port"), e("Please enter a different port"), ok, ok}},
        {"a leading zero is the same port",
         {"7890", "07890", "0", "0", "0"},
         {e("Please enter a different port"), e("Please enter a different port"), ok, ok, ok}},
        {"every optional port off at once", {"7890", "0", "00", "0", "0"}, {ok, ok, ok, ok, ok}},
        {"redir and TProxy set", {"7890", "0", "0", "7892", "7893"}, {ok, ok, ok, ok, ok}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checked(c.texts), c.errors);
    }
}

// The letter is dropped and the sixth digit no longer fits, so 12a3456 leaves 12345.
TEST(PortDialog, FieldsTakeFiveDigitsOnly)
{
    GeneralScene s;
    PortDialog *dialog = openPortDialog(s);
    ASSERT_NE(dialog, nullptr);
    QLineEdit *line = dialog->field(PortField::mixed)->lineEditor();
    ASSERT_NE(line, nullptr);
    // The field opens with the stored port in it. Unless that text is selected, the keys would be
    // added to its four digits and just one more would fit.
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("12a3456"));
    EXPECT_EQ(dialog->field(PortField::mixed)->text(), QStringLiteral("12345"));
}

TEST(PortDialog, SubmitWritesTheFivePortsInOneWriteAndEnterSubmits)
{
    GeneralScene s;
    auto &container = s.scene.container();
    int changes = 0;
    // Counts the changes of the settings from here on. Three fields are changed below, so a write
    // for each field would show as three changes, not one. The subscription has to live until the
    // count is checked.
    auto config = container.listen(patchClashConfigProvider, [&changes](const auto &) { ++changes; });
    PortDialog *dialog = openPortDialog(s);
    ASSERT_NE(dialog, nullptr);
    dialog->handleMore();
    dialog->field(PortField::mixed)->setText(QStringLiteral("7899"));
    dialog->field(PortField::socks)->setText(QStringLiteral("7898"));
    dialog->field(PortField::tproxy)->setText(QStringLiteral("7897"));
    QTest::keyClick(dialog->field(PortField::mixed)->lineEditor(), Qt::Key_Return);
    s.settle();
    EXPECT_EQ(s.openDialog<PortDialog>(), nullptr);
    EXPECT_EQ(storedPorts(s), (PortSet{.mixed = 7899, .http = 0, .socks = 7898, .redir = 0, .tproxy = 7897}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(s.textsOf(GeneralRowId::port), (QStringList{QStringLiteral("Port"), QStringLiteral("7899")}));
}

TEST(PortDialog, SubmitWhileCollapsedWithAHiddenErrorExpandsAndWritesNothing)
{
    GeneralScene s;
    // Port 80 lies below 1024. The settings action stores it all the same, so the dialog opens
    // with an error in a field that is hidden while collapsed.
    s.scene.container().read(settingsActionProvider)->setPorts(PortSet{.mixed = 7890, .socks = 80});
    s.settle();
    PortDialog *dialog = openPortDialog(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isExpanded());
    EXPECT_FALSE(dialog->field(PortField::socks)->isVisibleTo(dialog));
    EXPECT_EQ(dialog->moreButton()->accessibleName(), QStringLiteral("Expand"));

    dialog->handleUpdate();
    // Checked before the settle: the dialog counts as expanded as soon as the call returns.
    EXPECT_TRUE(dialog->isExpanded());
    s.settle();
    EXPECT_EQ(s.openDialog<PortDialog>(), dialog);
    EXPECT_TRUE(dialog->field(PortField::socks)->isVisibleTo(dialog));
    EXPECT_EQ(dialog->field(PortField::socks)->errorText(), QStringLiteral("SOCKS port must be between 1024 and 49151"));
    EXPECT_EQ(dialog->field(PortField::mixed)->errorText(), QString());
    EXPECT_EQ(storedPorts(s).socks, 80);
}

// A refused Submit keeps the field the user was typing in focused and under
// the pointer, with its message below it: pressed by the mouse while the
// dialog is collapsed (it expands around the field, also in a window of
// the program's first size, with less room below), by Enter in an
// optional field, and with a message that appears above the field in use.
// The message that typing brings up does not move the field either.
TEST(PortDialog, ARefusedSubmitKeepsTheFieldInUseFocusedAndInPlace)
{
    struct Case
    {
        const char *name;
        bool expandFirst;
        PortField typedIn;
        QString typed;
        // Set beforehand in another field.
        std::optional<std::pair<PortField, QString>> other;
        bool byEnter;
        QString message;
        QSize window = {1000, 640};
    };
    const Case cases[] = {
        {"mixed port out of range, Submit clicked", false, PortField::mixed, QStringLiteral("99999"), std::nullopt,
         false, QStringLiteral("Mixed port must be between 1024 and 49151")},
        {"mixed port out of range in a small window", false, PortField::mixed, QStringLiteral("99999"), std::nullopt,
         false, QStringLiteral("Mixed port must be between 1024 and 49151"), {678, 557}},
        {"SOCKS port out of range, Enter", true, PortField::socks, QStringLiteral("99999"), std::nullopt, true,
         QStringLiteral("SOCKS port must be between 1024 and 49151")},
        {"SOCKS port on the HTTP port, Submit clicked", true, PortField::socks, QStringLiteral("7891"),
         std::make_pair(PortField::http, QStringLiteral("7891")), false, QStringLiteral("Please enter a different port")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GeneralScene s(c.window);
        // Focus moves only in the active window.
        s.scene.window().activateWindow();
        QApplication::setActiveWindow(&s.scene.window());
        PortDialog *dialog = openPortDialog(s);
        ASSERT_NE(dialog, nullptr);
        // The message a key brings up, and the fields a Submit shows, reach
        // the dialog's size over several layout passes.
        const auto dialogSettled = [&](PortDialog *shown) {
            // Both conditions are needed, as either can hold too early: the column may be at rest
            // while the dialog has not yet been given the size it asks for, and the size may match
            // between two steps of the animation.
            return spinUntil([&] {
                s.settle();
                return !shown->column()->isAnimating() && shown->size() == shown->sizeHint();
            });
        };
        // An optional field can be clicked only once it is shown, so the SOCKS cases expand the
        // dialog first.
        if (c.expandFirst) {
            QTest::mouseClick(dialog->moreButton(), Qt::LeftButton);
            s.settle();
        }
        // Filled in before the click below, so the field under test is still the last one used.
        if (c.other)
            dialog->field(c.other->first)->setText(c.other->second);
        QLineEdit *line = dialog->field(c.typedIn)->lineEditor();
        ASSERT_NE(line, nullptr);
        QTest::mouseClick(line, Qt::LeftButton);
        s.settle();
        // Where the user clicked: the message that typing brings up moves
        // the field no more than the Submit that follows.
        const QPoint before = line->mapTo(line->window(), QPoint());
        line->selectAll();
        QTest::keyClicks(line, c.typed);
        ASSERT_TRUE(dialogSettled(dialog));
        EXPECT_EQ(line->mapTo(line->window(), QPoint()), before) << "the field moved as it was typed in";
        if (c.byEnter)
            QTest::keyClick(line, Qt::Key_Return);
        else
            QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(dialogSettled(dialog));
        EXPECT_EQ(s.openDialog<PortDialog>(), dialog) << "the refused dialog stays open";
        EXPECT_TRUE(dialog->isExpanded());
        EXPECT_EQ(dialog->fieldInUse(), c.typedIn);
        EXPECT_TRUE(line->hasFocus()) << "the field in use lost the focus";
        EXPECT_EQ(line->mapTo(line->window(), QPoint()), before) << "the field in use moved";
        EXPECT_EQ(dialog->field(c.typedIn)->errorText(), c.message);
        EXPECT_TRUE(dialog->parentWidget()->rect().contains(dialog->geometry())) << "the dialog left the window";
        // The comparison covers all five ports, so the HTTP port 7891 entered in the last case
        // must not have been stored either.
        EXPECT_EQ(storedPorts(s), (PortSet{})) << "nothing is written";
        // True in the first case alone: the second has the small window and the other two expand
        // first. The picture is therefore compared once.
        if (!c.expandFirst && c.window == QSize(1000, 640))
            s.scene.expectLooksLike(QStringLiteral("port-refused-in-place"));
    }
}

// The expansion a Submit with a hidden error starts, frame by frame; the
// frames are grabbed as they stand (a scene's render would settle them).
TEST(PortDialog, HeightChangeRunsOnTheFrameTicker)
{
    GeneralScene s;
    // Redir at 80 is an error in a hidden field, so the submit below has to expand the column,
    // which gives the animation something to run.
    s.scene.container().read(settingsActionProvider)->setPorts(PortSet{.mixed = 7890, .redir = 80});
    s.settle();
    PortDialog *dialog = openPortDialog(s);
    ASSERT_NE(dialog, nullptr);
    const double collapsed = dialog->column()->shownHeight();
    const ui::MotionScope motion(false);
    // The frame placed for the column's height now: the new height travels
    // up in posted layout requests (column, dialog frame, the route that
    // places it), and the last one gives the dialog the size it asks for,
    // its box the column's.
    const std::function<bool()> placed = [dialog] {
        const QSize wanted = dialog->sizeHint().boundedTo(dialog->parentWidget()->size());
        return dialog->size() == wanted
               && dialog->contentScroll()->geometry().height()
                      == dialog->geometryFor(dialog->windowSize()).box.height();
    };
    dialog->handleUpdate();
    // The column asks for its new height in a posted layout request.
    ASSERT_TRUE(postedUntil([&] { return dialog->column()->isAnimating(); }));
    QList<double> heights;
    for (const int ms : {50, 120}) {
        // The clock takes steps, not absolute times: 50 ms first, then 120 - 50 = 70 ms, which
        // puts the second frame at 120 ms.
        s.scene.clock().advance(std::chrono::milliseconds(ms - (heights.isEmpty() ? 0 : 50)));
        ASSERT_TRUE(postedUntil(placed)) << ms << " ms";
        EXPECT_TRUE(dialog->column()->isAnimating());
        heights.append(dialog->column()->shownHeight());
        QImage frame = s.scene.window().grab().toImage().convertToFormat(QImage::Format_ARGB32);
        frame.setDevicePixelRatio(1);
        const QString name = QStringLiteral("port-expanding-%1ms").arg(ms);
        const GoldenCheck check = checkGolden(frame, s.scene.filesOf(name));
        EXPECT_TRUE(check.passed) << name.toStdString() << ": " << check.message.toStdString();
    }
    // This brings the time to 320 ms, past the end of the expansion, so the column must now be at
    // rest.
    s.scene.clock().advance(std::chrono::milliseconds(200));
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dialog->column()->isAnimating());
    // Each height must exceed the one before it, so a jump straight to the full height fails here,
    // and so does a column that stands still.
    EXPECT_GT(heights.at(0), collapsed);
    EXPECT_GT(heights.at(1), heights.at(0));
    EXPECT_GT(dialog->column()->shownHeight(), heights.at(1));
    s.settle();
    EXPECT_EQ(dialog->field(PortField::redir)->errorText(), QStringLiteral("Redir port must be between 1024 and 49151"));
    EXPECT_EQ(s.core().redirPort, 80);
}

TEST(PortDialog, CollapsedLooks)
{
    for (const int width : {400, 1000}) {
        GeneralScene s({width, 900});
        ASSERT_NE(openPortDialog(s), nullptr);
        const QString name = QStringLiteral("port-collapsed-%1").arg(width);
        s.scene.expectLooksLike(name);
        // The same open dialog is switched to dark, so both pictures show one state.
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(name + QStringLiteral("-dark"));
    }
}

TEST(PortDialog, ExpandedWithTwoErrorsLooks)
{
    for (const int width : {400, 1000}) {
        GeneralScene s({width, 900});
        PortDialog *dialog = openPortDialog(s);
        ASSERT_NE(dialog, nullptr);
        dialog->handleMore();
        // Both optional fields get 7891, so each clashes with the other and two messages are
        // shown.
        dialog->field(PortField::http)->setText(QStringLiteral("7891"));
        dialog->field(PortField::socks)->setText(QStringLiteral("7891"));
        dialog->handleUpdate();
        s.settle();
        EXPECT_EQ(dialog->field(PortField::http)->errorText(), QStringLiteral("Please enter a different port"));
        EXPECT_EQ(dialog->moreButton()->accessibleName(), QStringLiteral("Collapse"));
        const QString name = QStringLiteral("port-expanded-errors-%1").arg(width);
        s.scene.expectLooksLike(name);
        s.scene.setBrightness(colour::Brightness::dark);
        s.scene.expectLooksLike(name + QStringLiteral("-dark"));
    }
}

TEST(PortDialog, ResetAsksAndOnlyConfirmWritesTheDefaults)
{
    // Declared before the scene, so the scene is destroyed first and the former service comes back
    // after it.
    const InstalledService service;
    GeneralScene s;
    // Neither value is a default, so a reset shows in the stored ports and a cancelled one must
    // leave both as they are.
    s.scene.container().read(settingsActionProvider)->setPorts(PortSet{.mixed = 7000, .http = 7001});
    s.settle();
    PortDialog *dialog = openPortDialog(s);
    ASSERT_NE(dialog, nullptr);

    dialog->resetButton()->click();
    s.settle();
    s.scene.expectLooksLike(QStringLiteral("port-reset-question"));
    s.scene.setBrightness(colour::Brightness::dark);
    s.scene.expectLooksLike(QStringLiteral("port-reset-question-dark"));
    s.scene.setBrightness(colour::Brightness::light);
    Button *cancel = buttonOf(s, QStringLiteral("Cancel"));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    s.settle();
    EXPECT_EQ(s.openDialog<PortDialog>(), dialog);
    EXPECT_EQ(storedPorts(s), (PortSet{.mixed = 7000, .http = 7001}));

    dialog->resetButton()->click();
    s.settle();
    Button *confirm = buttonOf(s, QStringLiteral("Confirm"));
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    s.settle();
    EXPECT_EQ(s.openDialog<PortDialog>(), nullptr);
    // Confirming closes the port dialog as well as the question, and the row shows 7890 again.
    EXPECT_EQ(storedPorts(s), PortSet{});
    EXPECT_EQ(s.textsOf(GeneralRowId::port), (QStringList{QStringLiteral("Port"), QStringLiteral("7890")}));
}

TEST(PortDialog, DismissedWritesNothing)
{
    GeneralScene s;
    PortDialog *dialog = openPortDialog(s);
    ASSERT_NE(dialog, nullptr);
    // 7999 is a valid port, so it is the Escape, not a refused value, that keeps it from being
    // stored.
    dialog->field(PortField::mixed)->setText(QStringLiteral("7999"));
    QTest::keyClick(s.navigator->currentRoute()->page(), Qt::Key_Escape);
    s.settle();
    EXPECT_EQ(s.openDialog<PortDialog>(), nullptr);
    EXPECT_EQ(storedPorts(s), PortSet{});
}

} // namespace generaltest
