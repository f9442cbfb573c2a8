/*
 * Drives the User-Agent page in a scene and reads the results from the two providers it works on:
 * the app settings hold the list, the clash config holds the choice. Changes go through the page's
 * own methods and dialogs, and settle lets them arrive before anything is read. Delete questions
 * are answered by a helper that also records what was asked. The golden test at the end compares
 * images at two widths.
 */
#include "app/views/config/user_agents/user_agents_view.h"

#include "app/models/app_setting_props.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/scaffold/scaffold.h"

#include "tests/support/await_task.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/page_scene.h"
#include "tests/widgets/dialogs/dialog_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

namespace useragentsviewtest {

using dialogtest::press;
using pagescenetest::PageScene;

// Adds the page's state and actions to the general scene. `answers` is built from the navigator,
// which exists by then because the base class is constructed first.
struct UserAgentsScene : PageScene
{
    explicit UserAgentsScene(QSize size = {1000, 800})
        : PageScene(QStringLiteral("user_agents"), size,
                    [](QWidget *parent) { return makeScreen<UserAgentsView>(parent); })
    {
    }

    [[nodiscard]] UserAgentsView *view() const { return dynamic_cast<UserAgentsView *>(page.data()); }
    [[nodiscard]] QStringList stored() { return container().read(appSettingProvider).userAgents; }
    [[nodiscard]] std::optional<QString> choice() { return container().read(patchClashConfigProvider).globalUa; }
    // Writes both providers before settling once, so the page is only examined with the list and
    // choice that belong together. Each update copies the current settings and changes one field,
    // leaving the others alone.
    void setStored(const QStringList &list, const std::optional<QString> &choice)
    {
        container().notifier(appSettingProvider).update([&](const AppSettingProps &s) {
            return s.copyWith([&](AppSettingProps &p) { p.userAgents = list; });
        });
        container().notifier(patchClashConfigProvider).update([&](const PatchClashConfig &c) {
            return c.copyWith([&](PatchClashConfig &p) { p.globalUa = choice; });
        });
        settle();
    }

    // The radio value the group shows selected.
    [[nodiscard]] QString selected() const { return view()->group()->value().value.toString(); }

    // Opens the add (no entry) or edit dialog, types `text` and submits;
    // the dialog while it stays open.
    QPointer<InputDialog> enter(const std::optional<QString> &editing, const QString &text)
    {
        if (editing)
            view()->edit(*editing);
        else
            view()->add();
        settle();
        // A successful submit closes the dialog and may delete it. A QPointer then turns null,
        // where a plain pointer would dangle.
        QPointer<InputDialog> dialog = top<InputDialog>();
        if (!dialog)
            return nullptr;
        // Taken before submitting, since the dialog may be gone afterwards and tests still want to
        // check which one was opened.
        dialogTitle = dialog->title();
        dialog->field()->setText(text);
        press(dialog->submitButton());
        settle();
        // Being alive isn't enough, because a closed dialog may be deleted later. Only one that is
        // still on top counts as open, so null means the text was taken, or that no dialog
        // appeared.
        return top<InputDialog>() == dialog.data() ? dialog : nullptr;
    }

    // Asks to delete `entry` and answers the question with `confirm`;
    // returns once the page has taken the answer.
    void remove(const QString &entry, bool confirm)
    {
        // The count is taken before asking, so the wait is for this question's answer and not for
        // an earlier one. The answer has to be in place before the page asks.
        const qsizetype before = answers.handled();
        answers.answers = {confirm};
        view()->remove(entry);
        EXPECT_TRUE(spinUntil([&] { return answers.handled() == before + 1; })) << "the delete question is answered";
        settle();
    }

    // Keeps the title of the last dialog that enter opened, also after that dialog has closed.
    QString dialogTitle;
    // Answers the page's delete questions, which open over the navigator.
    testsupport::DialogAnswers answers{navigator.data()};
};

TEST(UserAgentsView, DefaultSettingsShowDefaultSelectedAndTheTwoBuiltInEntries)
{
    UserAgentsScene s;
    EXPECT_EQ(s.view()->content().entries, defaultUserAgents());
    EXPECT_EQ(defaultUserAgents(), (QList<QString>{"zivir-irovu/v2.4.2", "ClashforWindows/0.19.23"}));
    EXPECT_EQ(s.selected(), QString());
    // The Default row stands outside the list: two entries are counted, though the page shows
    // three choices.
    EXPECT_EQ(s.view()->list()->itemCount(), 2);
    EXPECT_FALSE(s.view()->scaffold()->isSorting());

    // Tapping an entry chooses it; "Default" chooses none again.
    s.view()->select(QStringLiteral("ClashforWindows/0.19.23"));
    s.settle();
    EXPECT_EQ(s.choice(), QStringLiteral("ClashforWindows/0.19.23"));
    EXPECT_EQ(s.selected(), QStringLiteral("ClashforWindows/0.19.23"));
    // Taps the row itself, unlike the direct select call above. The stored choice must become
    // empty rather than hold an empty text.
    s.view()->defaultRow()->tap();
    s.settle();
    EXPECT_EQ(s.choice(), std::nullopt);
}

// A choice that the stored list lacks is listed last and selected, and the
// first change of any kind writes it into the list.
TEST(UserAgentsView, AMissingChoiceIsShownLastAndJoinsTheListOnTheFirstChange)
{
    struct Case
    {
        const char *name;
        std::function<void(UserAgentsScene &)> change;
        QStringList stored;
    };
    // One case for each way to change the list. In every result x is stored, even though none of
    // the changes is about x.
    const Case cases[] = {
        {"add", [](UserAgentsScene &s) { s.enter(std::nullopt, QStringLiteral("curl/8.0")); }, {"a", "b", "x", "curl/8.0"}},
        {"edit", [](UserAgentsScene &s) { s.enter(QStringLiteral("a"), QStringLiteral("z")); }, {"z", "b", "x"}},
        {"delete", [](UserAgentsScene &s) { s.remove(QStringLiteral("b"), true); }, {"a", "x"}},
        {"reorder", [](UserAgentsScene &s) { s.view()->list()->reorderItem(1, 0); }, {"b", "a", "x"}},
    };
    // Each case changes the stored list, so each starts from a scene of its own.
    for (const Case &c : cases) {
        UserAgentsScene s;
        s.setStored({"a", "b"}, QStringLiteral("x"));
        // Checked before the change to show that x is only displayed so far; setStored put just a
        // and b in the list.
        EXPECT_EQ(s.view()->content().entries, (QStringList{"a", "b", "x"})) << c.name;
        EXPECT_EQ(s.selected(), QStringLiteral("x")) << c.name;
        c.change(s);
        s.settle();
        EXPECT_EQ(s.stored(), c.stored) << c.name;
        // Writing x into the list must not touch the choice itself.
        EXPECT_EQ(s.choice(), QStringLiteral("x")) << c.name;
    }
}

TEST(UserAgentsView, TheDialogTrimsAndRefusesEmptyAndRepeatedTexts)
{
    UserAgentsScene s;
    s.setStored({"wget/1.21"}, std::nullopt);
    struct Case
    {
        const char *typed;
        // The dialog stays open with this message; none: it closed.
        std::optional<QString> error;
        QStringList stored;
    };
    // The cases share one scene and build on each other: the first stores the trimmed "curl/8.0",
    // which the second then repeats.
    const Case cases[] = {
        {"  curl/8.0  ", std::nullopt, {"wget/1.21", "curl/8.0"}},
        {"curl/8.0", QStringLiteral("User-Agent already exists"), {"wget/1.21", "curl/8.0"}},
        {" wget/1.21", QStringLiteral("User-Agent already exists"), {"wget/1.21", "curl/8.0"}},
        {"   ", QStringLiteral("User-Agent cannot be empty"), {"wget/1.21", "curl/8.0"}},
    };
    for (const Case &c : cases) {
        const QPointer<InputDialog> open = s.enter(std::nullopt, QString::fromLatin1(c.typed));
        EXPECT_EQ(s.dialogTitle, QStringLiteral("Add"));
        if (c.error) {
            // Asserted because the next lines use the dialog, which is null if the text was
            // wrongly accepted.
            ASSERT_TRUE(open) << c.typed;
            EXPECT_EQ(open->field()->errorText(), *c.error) << c.typed;
            // A refused dialog stays open and would cover the page, so it is closed before the
            // next case opens another.
            press(open->firstButton());
            s.settle();
        } else {
            EXPECT_FALSE(open) << c.typed;
        }
        EXPECT_EQ(s.stored(), c.stored) << c.typed;
    }

    // One line of at most 512 characters.
    s.view()->add();
    s.settle();
    InputDialog *dialog = s.top<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    // Typed as keys, so the limit applies as it does for a user: the last of the 513 characters is
    // dropped.
    QTest::keyClicks(dialog->field()->editor(), QString(513, u'u'));
    EXPECT_EQ(dialog->field()->text().size(), 512);
    dialog->field()->setText(QStringLiteral("a\r\nX-Injected: 1"));
    // Both line break characters are removed and nothing takes their place, so "a" and "X" meet. A
    // User-Agent is a header value and has to stay on one line.
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("aX-Injected: 1"));
    press(dialog->firstButton());
    s.settle();
}

TEST(UserAgentsView, EditingMovesTheChoiceAndDeletingItReturnsToDefault)
{
    UserAgentsScene s;
    s.setStored({"a", "b"}, QStringLiteral("a"));

    // Itself, or itself with outer spaces, writes nothing.
    EXPECT_FALSE(s.enter(QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_FALSE(s.enter(QStringLiteral("a"), QStringLiteral("  a ")));
    // The title shows that the edit dialog really opened, as enter also returns null when none
    // appears.
    EXPECT_EQ(s.dialogTitle, QStringLiteral("Edit"));
    EXPECT_EQ(s.stored(), (QStringList{"a", "b"}));

    EXPECT_FALSE(s.enter(QStringLiteral("a"), QStringLiteral("c")));
    EXPECT_EQ(s.stored(), (QStringList{"c", "b"}));
    // The edited entry was the chosen one, so the choice follows it from a to c. Otherwise it
    // would still name a, and a would be listed again as a missing choice.
    EXPECT_EQ(s.choice(), QStringLiteral("c"));

    // A refused question deletes nothing.
    s.remove(QStringLiteral("c"), false);
    EXPECT_EQ(s.stored(), (QStringList{"c", "b"}));
    s.remove(QStringLiteral("c"), true);
    EXPECT_EQ(s.stored(), (QStringList{"b"}));
    // Deleting the chosen entry also clears the choice; if it stayed, c would reappear at the end
    // of the list.
    EXPECT_EQ(s.choice(), std::nullopt);
    EXPECT_EQ(s.selected(), QString());
    // One question for each of the two remove calls, the refused one included. The assertion comes
    // first because first() needs a non-empty list.
    ASSERT_EQ(s.answers.asked().size(), 2);
    EXPECT_EQ(s.answers.asked().first().title, QStringLiteral("Tip"));
    EXPECT_EQ(s.answers.asked().first().text,
              QStringLiteral("Are you sure you want to delete this User-Agent?"));
}

// The app bar's sort toggle, found by its name; null when not offered.
QWidget *sortToggle(UserAgentsScene &s)
{
    QWidget *bar = s.view()->scaffold()->appBar();
    // isVisibleTo asks whether the button would show if the bar did, so the result doesn't depend
    // on the window being on screen. A button that exists but is hidden counts as not offered.
    for (QWidget *widget : bar->findChildren<QWidget *>())
        if (widget->accessibleName() == QStringLiteral("Sort") && widget->isVisibleTo(bar))
            return widget;
    return nullptr;
}

TEST(UserAgentsView, SortModeNeedsTwoEntriesAndADragStoresTheOrder)
{
    UserAgentsScene s;
    s.setStored({"a"}, std::nullopt);
    EXPECT_EQ(sortToggle(s), nullptr);

    s.setStored({"a", "b"}, std::nullopt);
    // Looked up after the list has grown, since with a single entry there was no toggle to keep.
    QWidget *toggle = sortToggle(s);
    ASSERT_NE(toggle, nullptr);
    press(toggle);
    s.settle();
    EXPECT_TRUE(s.view()->scaffold()->isSorting());
    // Moves the second row to the front, which turns a, b into b, a in the stored list.
    s.view()->list()->reorderItem(1, 0);
    s.settle();
    EXPECT_EQ(s.stored(), (QStringList{"b", "a"}));
}

TEST(UserAgentsView, EntryRowsOfferEditAndDeleteAndDefaultOffersNeither)
{
    UserAgentsScene s;
    // Uses the first built-in entry, as the scene starts with default settings.
    QWidget *row = s.view()->list()->rowWidget(0);
    ASSERT_NE(row, nullptr);
    auto *region = testsupport::descendantOf<ContextMenuRegion>(row);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(region->enabled());
    auto *button = testsupport::descendantOf<Button>(row);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(48, 48));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Edit"));
    // Default is not a stored text, so its row must have neither the menu nor the edit button.
    EXPECT_EQ(testsupport::descendantOf<ContextMenuRegion>(s.view()->defaultRow()), nullptr);
    EXPECT_EQ(testsupport::descendantOf<Button>(s.view()->defaultRow()), nullptr);
}


TEST(UserAgentsGolden, AChosenEntrySortModeAndTheEditDialog)
{
    for (const int width : {400, 1000}) {
        // A new scene for each width; the width also goes into the image names, so the two runs
        // don't compare against the same files.
        UserAgentsScene s({width, 700});
        // The third entry is much longer than the others and shows how a long title fits, above
        // all at width 400.
        s.setStored({"zivir-irovu/v2.4.2", "ClashforWindows/0.19.23",
                     "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36"},
                    QStringLiteral("ClashforWindows/0.19.23"));
        s.expectBoth(QStringLiteral("chosen-%1").arg(width));

        s.view()->scaffold()->toggleSorting();
        s.settle();
        s.expectBoth(QStringLiteral("sorting-%1").arg(width));
        // Sorting is switched off again so that the dialog's image has the ordinary page behind
        // it.
        s.view()->scaffold()->toggleSorting();
        s.settle();

        s.view()->edit(QStringLiteral("ClashforWindows/0.19.23"));
        s.settle();
        ASSERT_NE(s.top<InputDialog>(), nullptr);
        s.expectBoth(QStringLiteral("edit-dialog-%1").arg(width));
        // Closes the dialog without submitting, so it is no longer open when the scene is torn
        // down.
        press(s.top<InputDialog>()->firstButton());
        s.settle();
    }
}

} // namespace useragentsviewtest
