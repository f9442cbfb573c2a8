// The filters page over the settings cell, with the stand-in core as a real
// child process checking the patterns: the defaults, the dialog's label and
// pattern checks, trimming, the core's error and a stopped core, and adds,
// edits, deletes and drags in the stored list; and its looks.

#include "app/views/config/filters/filters_view.h"

#include "app/core/core_handler_provider.h"
#include "app/l10n/l10n.h"
#include "app/providers/settings_cells.h"
#include "app/views/config/filters/filter_dialog.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/actions/action_core_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/screen_scene.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace filtersviewtest {

using testsupport::descendantOf;

QStringList labelsOf(const QList<Filter> &filters)
{
    QStringList labels;
    for (const Filter &filter : filters)
        labels.append(filter.label);
    return labels;
}

// Starts a core for the test and leaves the page to open(), so that a test can choose the window
// size. Helpers that change something settle or wait before the result is read, because writes and
// the core's answers arrive later.
class FiltersPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        // A fatal failure in SetUp() makes the framework skip the test body, so no test runs
        // against a core that did not start.
        ASSERT_TRUE(core.startAndInit());
    }
    void TearDown() override { closeScene(); }

    void open(QSize size = {400, 760})
    {
        // The page gets this test's core through the provider override, so its pattern checks go
        // to the process started in SetUp().
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("config"),
            ScreenScene::Options{.overrides = {coreHandlerProvider.overrideWithValue(core.controller.get())}});
        navigator = scene->mount(new ui::Navigator(&scene->window()), size);
        // An empty page lies at the bottom of the navigator, and the filters page is pushed over
        // it.
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        questions.attach(navigator);
        page = makeScreen<FiltersView>(navigator.data());
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        settle();
    }

    void closeScene()
    {
        if (!scene)
            return;
        // Taken down in the reverse order of open(): the root scope that refers to the navigator,
        // then the navigator with its pages, and the scene last. The check above covers a test
        // that ends before open() has made a scene.
        root.reset();
        delete navigator.data();
        settle();
        scene.reset();
    }

    // Delivers what is posted now and runs the frames to rest: the barrier
    // before a check of what the page did at once. What comes later (a
    // write, the core's answer) is waited for.
    void settle()
    {
        EXPECT_TRUE(settlePosted());
        scene->settle();
        // The frames may post new events of their own, so the queue is run once more after them.
        runPosted();
    }
    // Settles before each look at the condition, so `done` sees the page at rest and not halfway
    // through an animation.
    [[nodiscard]] bool settledUntil(const std::function<bool()> &done)
    {
        return spinUntil([&] {
            settle();
            return done();
        });
    }

    [[nodiscard]] QList<Filter> stored() const { return scene->container().read(appSettingProvider).filters; }

    // Opens the dialog over a new filter or over the one labelled `label`.
    FilterDialog *openDialog(std::optional<QString> label)
    {
        // Spawned and not awaited, so that the test can go on to work the dialog. The result is
        // null if no dialog turned up, which the callers assert on.
        cells::spawn(page->addOrUpdate(std::move(label)), QStringLiteral("test dialog"));
        FilterDialog *dialog = nullptr;
        (void)settledUntil([&] {
            dialog = descendantOf<FilterDialog>(navigator->currentRoute()->page());
            return dialog != nullptr;
        });
        return dialog;
    }

    static void type(TextFormField *field, const QString &text)
    {
        // Sends real key events to the inner editor, so whatever the field does on typing happens
        // too. The old text is selected first and is thereby replaced.
        QWidget *editor = field->editor();
        editor->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->selectAll();
        else if (auto *multi = qobject_cast<QPlainTextEdit *>(editor))
            multi->selectAll();
        // An empty string has no keys to click, so the selection is deleted with the Delete key
        // instead.
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            QTest::keyClicks(editor, text);
    }

    // Confirms and waits for the core's answer.
    void confirm(FilterDialog *dialog)
    {
        // An accepted pattern closes the dialog and may delete it during the wait, hence the
        // guarded pointer. The wait ends when the dialog is gone or when it has stopped checking.
        QPointer<FilterDialog> open(dialog);
        dialog->confirmButton()->click();
        ASSERT_TRUE(settledUntil([&] { return !open || !open->isChecking(); }));
    }

    void expectBoth(const QString &name)
    {
        // Compares one picture per brightness, named with -light or -dark, and then returns to
        // light for the steps that follow.
        for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            scene->setBrightness(brightness);
            settle();
            scene->expectLooksLike(name + (brightness == colour::Brightness::light ? QStringLiteral("-light")
                                                                                   : QStringLiteral("-dark")));
        }
        scene->setBrightness(colour::Brightness::light);
    }

    // Declared before the scene, so it is destroyed after it; the scene's override holds a plain
    // pointer to this core's controller.
    actioncoretest::CoreUnderTest core{QStringLiteral("fltv")};
    std::unique_ptr<ScreenScene> scene;
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<FiltersView> page;
    testsupport::DialogAnswers questions;
};

TEST_F(FiltersPage, AFreshDocumentShowsTheElevenDefaultsInOrder)
{
    open();
    QStringList keys;
    for (const form::ListEditorRowContent &row : page->content().rows)
        keys.append(row.key);
    EXPECT_EQ(keys, labelsOf(defaultFilters()));
    ASSERT_EQ(keys.size(), 11);
    EXPECT_EQ(keys.first(), QStringLiteral("Hong Kong"));
    EXPECT_EQ(keys.last(), QStringLiteral("Website & Notices"));
}

TEST_F(FiltersPage, LabelsAreCheckedTrimmedAndUniqueBesideTheEditedOne)
{
    open();
    FilterDialog *dialog = openDialog(QStringLiteral("Hong Kong"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->labelField()->validate()) << "keeping its own label passes";
    // The spaces must be trimmed before the comparison, or " Japan " would pass beside the
    // existing Japan. The error appears on typing, before Confirm is pressed.
    type(dialog->labelField(), QStringLiteral(" Japan "));
    EXPECT_EQ(dialog->labelField()->errorText(), QStringLiteral("Label already exists"));
    type(dialog->labelField(), QString());
    type(dialog->regexField(), QString());
    // Both fields are empty, and both must show their error after one click, not just the first.
    dialog->confirmButton()->click();
    settle();
    EXPECT_EQ(dialog->labelField()->errorText(), QStringLiteral("Label cannot be empty"));
    EXPECT_EQ(dialog->regexField()->errorText(), QStringLiteral("Regex cannot be empty"));
    EXPECT_EQ(stored(), defaultFilters());
}

TEST_F(FiltersPage, AnAddIsTrimmedCheckedByTheCoreAndAppended)
{
    open();
    FilterDialog *dialog = openDialog(std::nullopt);
    ASSERT_NE(dialog, nullptr);
    type(dialog->labelField(), QStringLiteral("  Japan2 "));
    type(dialog->regexField(), QStringLiteral(" (?i)jp "));
    confirm(dialog);
    // The eleven defaults plus the new filter make twelve.
    ASSERT_TRUE(settledUntil([&] { return stored().size() == 12; })) << stored().size();
    EXPECT_EQ(stored().last(), (Filter{.label = QStringLiteral("Japan2"), .regex = QStringLiteral("(?i)jp")}));
    // The relay counts the calls by method name, which shows that the core was asked and the
    // pattern not simply accepted.
    EXPECT_GE(core.relay->count(QStringLiteral("validateFilters")), 1);
}

TEST_F(FiltersPage, ThePatternTheCoreRefusesShowsItsErrorUntilTyped)
{
    open();
    FilterDialog *dialog = openDialog(std::nullopt);
    ASSERT_NE(dialog, nullptr);
    type(dialog->labelField(), QStringLiteral("Broken"));
    type(dialog->regexField(), QStringLiteral("("));
    // Clicked directly because confirm() would wait until the check is over, while the next lines
    // look at the dialog during it.
    dialog->confirmButton()->click();
    EXPECT_TRUE(dialog->isChecking());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << "Confirm is off until the answer";
    ASSERT_TRUE(settledUntil([&] { return !dialog->isChecking(); }));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());
    EXPECT_FALSE(dialog->regexField()->errorText().isEmpty());
    EXPECT_EQ(stored(), defaultFilters()) << "nothing is saved";
    expectBoth(QStringLiteral("filter-dialog-core-error"));
    type(dialog->regexField(), QStringLiteral("(x)"));
    EXPECT_TRUE(dialog->regexField()->errorText().isEmpty()) << "typing clears the core's error";
}

TEST_F(FiltersPage, WithTheCoreStoppedThePatternIsAcceptedUnchecked)
{
    open();
    // The core is closed before the dialog opens. The unclosed bracket that a running core refuses
    // is then stored as typed.
    awaitTask(core.controller->close());
    FilterDialog *dialog = openDialog(std::nullopt);
    ASSERT_NE(dialog, nullptr);
    type(dialog->labelField(), QStringLiteral("Unchecked"));
    type(dialog->regexField(), QStringLiteral("("));
    confirm(dialog);
    ASSERT_TRUE(settledUntil([&] { return stored().size() == 12; })) << stored().size();
    EXPECT_EQ(stored().last().regex, QStringLiteral("("));
}

TEST_F(FiltersPage, EditsReplaceInPlaceDeletesTakeTheSelectedAndDragsReorder)
{
    open();
    FilterDialog *dialog = openDialog(QStringLiteral("Taiwan"));
    ASSERT_NE(dialog, nullptr);
    type(dialog->labelField(), QStringLiteral("Taipei"));
    confirm(dialog);
    // The expected list is carried through the three steps, so each change is checked on top of
    // the one before: rename at index 1, two deletions, then a move.
    QStringList expected = labelsOf(defaultFilters());
    expected[1] = QStringLiteral("Taipei");
    EXPECT_TRUE(settledUntil([&] { return labelsOf(stored()) == expected; }))
        << "edited in place: " << labelsOf(stored()).join(u',').toStdString();

    page->toggle(QStringLiteral("Japan"));
    page->toggle(QStringLiteral("Singapore"));
    settle();
    // The answer is set beforehand, since deleteSelected() asks for confirmation while it is being
    // awaited.
    questions.answers = {true};
    awaitTask(page->deleteSelected());
    expected.removeAll(QStringLiteral("Japan"));
    expected.removeAll(QStringLiteral("Singapore"));
    EXPECT_TRUE(settledUntil([&] { return labelsOf(stored()) == expected; }))
        << labelsOf(stored()).join(u',').toStdString();

    // The third row goes to the top. QList::move() has the same meaning of the target index, so
    // the expected list can follow with the same numbers.
    page->list()->reorderItem(2, 0);
    expected.move(2, 0);
    EXPECT_TRUE(settledUntil([&] { return labelsOf(stored()) == expected; }))
        << labelsOf(stored()).join(u',').toStdString();
}

// The parameter is the window width, so the same page is pictured at 400 and at 1000.
class FiltersLooks : public FiltersPage, public ::testing::WithParamInterface<int>
{
};

TEST_P(FiltersLooks, TheDefaults)
{
    open(QSize(GetParam(), 760));
    // The width is part of the picture's name: 400 gives filters-400-light and filters-400-dark.
    expectBoth(QStringLiteral("filters-%1").arg(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Widths, FiltersLooks, ::testing::Values(400, 1000));

} // namespace filtersviewtest
