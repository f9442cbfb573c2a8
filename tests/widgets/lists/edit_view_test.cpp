/*
 * Drives the list and map edit pages as a user would: each test pushes a page into a navigator,
 * changes its entries by dragging, selecting or using the entry dialog, and then looks at the
 * entries, the buttons offered and the value the page closes with. The buttons follow the state,
 * with add and a possible reset in normal use and delete and select all during a selection. Most
 * steps need a `settle()` before the result is read, since dialogs and pages open and close over
 * the scene's clock. Helpers build the list page, answer the reset question and count coloured
 * pixels.
 */
#include "app/widgets/cards/card.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/feedback/null_status.h"

#include "platform/ui/look/colors.h"

#include "tests/widgets/lists/edit_view_test_support.h"
#include "tests/widgets/lists/reorder_test_support.h"

#include <gtest/gtest.h>

namespace editviewtest {

// Without a validator the page gets an empty function, which means no check. The page is returned
// unparented and is meant to go straight into `EditScene::push`.
ListEditView *listView(QStringList value, std::function<std::optional<QString>(const QString &)> validator = {})
{
    return new ListEditView({.title = QStringLiteral("Bypass domains"),
                             .value = std::move(value),
                             .maxLength = 64,
                             .itemValidator = std::move(validator)});
}

// Answers Reset's question with `answer` and counts the questions.
ConfirmReset answering(bool answer, int &asked)
{
    // The captures live in the returned callable and not in the coroutine's frame. That holds here
    // because the body never awaits, so it has finished by the time the call returns. The counter
    // is held by reference and must outlive the calls.
    return [answer, &asked](QWidget *) -> QCoro::Task<bool> {
        ++asked;
        co_return answer;
    };
}

// Pixels of `image` within a few steps of `colour`.
int pixelsNear(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The differences of the three channels are added up: 10 + 8 + 5 = 23 still counts, 10
            // + 8 + 6 = 24 does not. Alpha is left out.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 24)
                ++count;
        }
    }
    return count;
}

} // namespace editviewtest

using namespace editviewtest;
using dialogtest::press;

TEST(ListEditView, ClosingWithoutChangesHandsBackTheStoredList)
{
    EditScene scene;
    ListEditView *view = scene.push(listView({"a.com", "b.com", "c.com"}));
    // The first page and the edit page on top of it.
    EXPECT_EQ(scene.routeCount(), 2);
    EXPECT_EQ(actionButton(view, EditView::Action::reset), nullptr);
    ASSERT_NE(actionButton(view, EditView::Action::add), nullptr);
    EXPECT_EQ(actionButton(view, EditView::Action::remove), nullptr);
    EXPECT_EQ(actionButton(view, EditView::Action::selectAll), nullptr);
    view->back();
    scene.settle();
    EXPECT_EQ(scene.routeCount(), 1);
    // `closedList` gives a single `<open>` entry while the page has not closed, so this comparison
    // also proves that it did.
    EXPECT_EQ(closedList(scene), (QStringList{"a.com", "b.com", "c.com"}));
}

TEST(ListEditView, ResetFollowsTheChangesAndAsksFirst)
{
    struct Case
    {
        const char *name;
        bool answer;
        QStringList after;
    };
    const Case cases[] = {
        {"confirming restores the entries and their order", true, {"a.com", "b.com", "c.com"}},
        {"cancelling keeps the changes", false, {"b.com", "c.com", "a.com", "d.com"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditScene scene;
        ListEditView *view = scene.push(listView({"a.com", "b.com", "c.com"}));
        int asked = 0;
        // Replaces the dialog that would ask, so pressing Reset gets its answer without a further
        // route being opened.
        view->setConfirmReset(answering(c.answer, asked));

        // The second argument is the index the row has after the move. Taking `a.com` out and
        // putting it at 2 gives b, c, a; read as a gap before the old index 2 it would give b, a,
        // c.
        view->list()->reorderItem(0, 2);
        scene.settle();
        EXPECT_EQ(view->entries().keys(), (QStringList{"b.com", "c.com", "a.com"}))
            << "the first of three dragged below the last ends last";
        EXPECT_NE(actionButton(view, EditView::Action::reset), nullptr) << "a reorder is a change";
        EXPECT_EQ(view->actions(), (QList<EditView::Action>{EditView::Action::reset, EditView::Action::add}));
        // The reverse move restores the stored order, and Reset must vanish again: it depends on
        // comparing with the stored list, not on whether anything was ever moved.
        view->list()->reorderItem(2, 0);
        scene.settle();
        EXPECT_EQ(actionButton(view, EditView::Action::reset), nullptr) << "the order is back";

        // Moves the row once more and then adds an entry, so that a confirmed reset has both an
        // order and a length to restore. Cancelling leaves b, c, a, d.
        view->list()->reorderItem(0, 2);
        press(actionButton(view, EditView::Action::add));
        scene.settle();
        EntryDialogBase *dialog = scene.entryDialog();
        ASSERT_NE(dialog, nullptr);
        enter(dialog->valueField(), QStringLiteral("d.com"));
        press(dialog->confirmButton());
        scene.settle();
        ASSERT_EQ(view->entries().size(), 4);
        ASSERT_NE(actionButton(view, EditView::Action::reset), nullptr);

        press(actionButton(view, EditView::Action::reset));
        scene.settle();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(view->entries().keys(), c.after);
        // Reset is still offered exactly when the question was cancelled, because only then does
        // the list differ from the stored one.
        EXPECT_EQ(actionButton(view, EditView::Action::reset) != nullptr, !c.answer);
        view->back();
        scene.settle();
        EXPECT_EQ(closedList(scene), c.after);
    }
}

TEST(ListEditView, ResetAsksWithTheMessageDialog)
{
    // No `setConfirmReset` here, so the page's own question is opened as a third route and is
    // answered through its buttons.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Confirm" : "Cancel");
        EditScene scene;
        ListEditView *view = scene.push(listView({"a.com", "b.com"}));
        view->list()->reorderItem(0, 1);
        scene.settle();
        press(actionButton(view, EditView::Action::reset));
        scene.settle();
        ASSERT_EQ(scene.routeCount(), 3) << "the question is open";
        Button *answer = scene.dialogButton(confirm ? QStringLiteral("Confirm") : QStringLiteral("Cancel"));
        ASSERT_NE(answer, nullptr);
        press(answer);
        scene.settle();
        EXPECT_EQ(scene.routeCount(), 2);
        EXPECT_EQ(view->entries().keys(), confirm ? QStringList({"a.com", "b.com"}) : QStringList({"b.com", "a.com"}));
    }
}

TEST(ListEditView, BackClearsASelectionBeforeItCloses)
{
    EditScene scene;
    ListEditView *view = scene.push(listView({"a.com", "b.com"}));
    SelectedDecorationListItem *row = view->row(1);
    ASSERT_NE(row, nullptr);
    press(row->checkBox());
    scene.settle();
    EXPECT_TRUE(view->entries().isSelected(1));
    // The selection swaps the whole set of actions: add is gone until the selection is cleared.
    EXPECT_EQ(view->actions(), (QList<EditView::Action>{EditView::Action::remove, EditView::Action::selectAll}));
    EXPECT_NE(actionButton(view, EditView::Action::remove), nullptr);
    EXPECT_NE(actionButton(view, EditView::Action::selectAll), nullptr);
    EXPECT_EQ(actionButton(view, EditView::Action::add), nullptr);
    EXPECT_EQ(actionButton(view, EditView::Action::reset), nullptr);

    // Through the route, as the system's back does.
    scene.dialogs.navigator->maybePop();
    scene.settle();
    EXPECT_EQ(scene.routeCount(), 2) << "the first back only clears the selection";
    EXPECT_FALSE(view->entries().isSelecting());
    EXPECT_NE(actionButton(view, EditView::Action::add), nullptr);

    scene.dialogs.navigator->maybePop();
    scene.settle();
    EXPECT_EQ(scene.routeCount(), 1);
    EXPECT_EQ(closedList(scene), (QStringList{"a.com", "b.com"}));
}

TEST(ListEditView, SelectAllThenDeleteShowsNoData)
{
    EditScene scene;
    ListEditView *view = scene.push(listView({"a.com", "b.com", "c.com"}));
    EXPECT_EQ(view->switcher()->slot(), NullStatusSwitcher::Slot::content);
    // Select all is offered only during a selection, so one row has to be selected before the
    // button can be pressed.
    view->toggleSelected(0);
    press(actionButton(view, EditView::Action::selectAll));
    scene.settle();
    EXPECT_EQ(view->entries().selectedCount(), 3);
    press(actionButton(view, EditView::Action::remove));
    scene.settle();
    EXPECT_TRUE(view->entries().isEmpty());
    EXPECT_FALSE(view->entries().isSelecting());
    EXPECT_EQ(view->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(view->switcher()->nullStatus()->content().title, std::optional<QString>(QStringLiteral("No data")));
    // An emptied list differs from the three stored entries, so Reset remains as the way to get
    // them back.
    EXPECT_NE(actionButton(view, EditView::Action::reset), nullptr);
    view->back();
    scene.settle();
    EXPECT_EQ(closedList(scene), QStringList());
}

TEST(ListEditView, AStoredItemTheCheckRejectsShowsItsMessageInTheErrorColour)
{
    // A validator returns the message to show for a rejected item, or `nullopt` for an accepted
    // one.
    const auto noSpaces = [](const QString &item) -> std::optional<QString> {
        if (item.contains(QLatin1Char(' ')))
            return QStringLiteral("Spaces are not allowed");
        return std::nullopt;
    };
    EditScene scene;
    ListEditView *view = scene.push(listView({"a.com", "bad item"}, noSpaces));
    // Looks through all descendants of the row and picks the label by type and text. A null result
    // means the row shows no such message, which is what the accepted row must give.
    const auto subtitleOf = [view](int index) -> RowText * {
        for (QObject *child : view->row(index)->findChildren<QObject *>()) {
            auto *text = dynamic_cast<RowText *>(child);
            if (text && text->text() == QStringLiteral("Spaces are not allowed"))
                return text;
        }
        return nullptr;
    };
    EXPECT_EQ(subtitleOf(0), nullptr);
    RowText *message = subtitleOf(1);
    ASSERT_NE(message, nullptr);
    const QColor error = ui::toQColor(scene.dialogs.scene.look().theme().colorScheme.error);
    EXPECT_GT(pixelsNear(message->grab().toImage(), error), 10) << "the message is drawn in the error colour";
    // The accepted row serves as the control: with no error-coloured pixel there, the colour found
    // in the other row has to come from its message.
    EXPECT_EQ(pixelsNear(view->row(0)->grab().toImage(), error), 0);
    view->back();
    scene.settle();
    EXPECT_EQ(closedList(scene), (QStringList{"a.com", "bad item"})) << "the stored item stays";
}

TEST(ListEditView, ATextStoredTwiceShowsTwoRowsAndDeletingOneKeepsTheOther)
{
    EditScene scene;
    ListEditView *view = scene.push(listView({"x.com", "y.com", "x.com"}));
    EXPECT_EQ(view->list()->itemCount(), 3);
    ASSERT_NE(view->row(2), nullptr);
    // Selects by index, because the text `x.com` cannot tell the two rows apart. If deletion went
    // by text, both would go and only `y.com` would be left.
    view->toggleSelected(2);
    EXPECT_TRUE(view->entries().isSelected(2));
    EXPECT_FALSE(view->entries().isSelected(0)) << "the twin is not selected with it";
    press(actionButton(view, EditView::Action::remove));
    scene.settle();
    EXPECT_EQ(view->entries().keys(), (QStringList{"x.com", "y.com"}));

    // Editing one of two twins changes only that row.
    EditScene twins;
    ListEditView *other = twins.push(listView({"x.com", "x.com"}));
    press(other->row(1)->item()->tile());
    twins.settle();
    EntryDialogBase *dialog = twins.entryDialog();
    ASSERT_NE(dialog, nullptr);
    // Sets the whole text at once, so the result does not depend on where the cursor stands in the
    // prefilled field.
    dialog->valueField()->setText(QStringLiteral("z.com"));
    press(dialog->confirmButton());
    twins.settle();
    EXPECT_EQ(other->entries().keys(), (QStringList{"x.com", "z.com"}));
}

TEST(MapEditView, KeysThatExistAreRefusedAloneAndSkippedInABatch)
{
    EditScene scene;
    auto *view = scene.push(new MapEditView(
        {.title = QStringLiteral("Hosts"), .value = {{"a.com", "1.1.1.1"}, {"b.com", "2.2.2.2"}}}));
    press(actionButton(view, EditView::Action::add));
    scene.settle();
    EntryDialogBase *dialog = scene.entryDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Add"));
    enter(dialog->keyField(), QStringLiteral("a.com"));
    enter(dialog->valueField(), QStringLiteral("9.9.9.9"));
    press(dialog->confirmButton());
    scene.settle();
    // The same pointer as before the press shows that this very dialog is still up, not that a new
    // one was opened.
    EXPECT_EQ(scene.entryDialog(), dialog) << "the dialog stays open";
    EXPECT_EQ(dialog->keyField()->errorText(), QStringLiteral("Key already exists"));

    dialog->toggleBatch();
    // One entry per line, with a blank between key and value. `a.com` is already in the map and
    // `c.com` is not, which gives the one skipped and the one added in the helper text.
    dialog->batchField()->field()->multiLineEditor()->setPlainText(QStringLiteral("a.com 3.3.3.3\nc.com 4.4.4.4"));
    EXPECT_EQ(dialog->batchField()->content().helperText, QStringLiteral("1 to add, 1 skipped as existing"));
    press(dialog->confirmButton());
    scene.settle();
    EXPECT_EQ(view->entries().keys(), (QStringList{"a.com", "b.com", "c.com"}));
    view->back();
    scene.settle();
    // Has to hold before the dereference below. The `any_cast` then throws if the page closed with
    // anything other than a `TextMap`.
    ASSERT_TRUE(scene.closed.has_value());
    const TextMap closed = std::any_cast<TextMap>(*scene.closed);
    EXPECT_EQ(closed, (TextMap{{"a.com", "1.1.1.1"}, {"b.com", "2.2.2.2"}, {"c.com", "4.4.4.4"}}));
}

TEST(MapEditView, EditingAKey)
{
    struct Case
    {
        const char *name;
        QString key;
        bool accepted;
        QString keyError;
    };
    const Case cases[] = {
        {"to the key of another entry is refused", "b.com", false, "Key already exists"},
        {"to its own key is accepted", "a.com", true, {}},
        {"with blanks around it keeps it trimmed", "  new.com  ", true, {}},
        {"to blanks is refused as empty", "   ", false, "Key cannot be empty"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditScene scene;
        auto *view = scene.push(new MapEditView(
            {.title = QStringLiteral("Hosts"), .value = {{"a.com", "1.1.1.1"}, {"b.com", "2.2.2.2"}}}));
        view->edit(0);
        scene.settle();
        EntryDialogBase *dialog = scene.entryDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Edit"));
        // Editing concerns a single entry, so the switch to batch input is not offered.
        EXPECT_EQ(dialog->batchToggle(), nullptr);
        EXPECT_EQ(dialog->keyField()->text(), QStringLiteral("a.com"));
        dialog->keyField()->setText(c.key);
        press(dialog->confirmButton());
        scene.settle();
        // An accepted edit closes the dialog, so `dialog` is read again only in the branch where
        // it was refused and is still open.
        EXPECT_EQ(scene.entryDialog() == nullptr, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(view->entries().entries().first().key, c.key.trimmed());
            EXPECT_EQ(view->entries().entries().first().value, QStringLiteral("1.1.1.1"));
            // This holds even for the case that confirms `a.com` unchanged, where key and value
            // equal the stored ones: for a map entry, confirming the edit is enough to bring up
            // Reset.
            EXPECT_NE(actionButton(view, EditView::Action::reset), nullptr) << "an edited map entry counts as a change";
        } else {
            EXPECT_EQ(dialog->keyField()->errorText(), c.keyError);
        }
    }
}

TEST(ListEditView, ALongPressLiftsARowAndTheDropReordersInTheFinalIndexForm)
{
    EditScene scene;
    ListEditView *view = scene.push(listView({"a.com", "b.com", "c.com"}));
    QWidget *window = &scene.dialogs.scene.window();
    reordertest::RoutedPointer pointer(window);
    // The pointer works in window coordinates, so the centre of each row is mapped from the row to
    // the window.
    const auto centreOf = [window](QWidget *widget) { return widget->mapTo(window, widget->rect().center()); };
    const QPoint from = centreOf(view->row(0));
    // One row height below the centre of the last row, so the drop lands past the end of the list.
    const QPoint below = centreOf(view->row(2)) + QPoint(0, view->row(2)->height());

    pointer.press(from);
    scene.dialogs.scene.clock().advance(reordertest::holdInterval());
    ASSERT_TRUE(view->list()->isDragging()) << "the press held lifts the row";
    // Ten moves with 16 ms before each, so the list sees a drag spread over time and not a single
    // jump.
    for (int i = 1; i <= 10; ++i) {
        scene.dialogs.scene.clock().advance(std::chrono::milliseconds(16));
        // Multiplying before dividing rounds each point only once; at i = 10 the pointer is
        // exactly at `below`, where it is released.
        pointer.move(from + (below - from) * i / 10);
    }
    pointer.release(below);
    scene.settle();
    EXPECT_EQ(view->entries().keys(), (QStringList{"b.com", "c.com", "a.com"}));
    EXPECT_EQ(view->actions(), (QList<EditView::Action>{EditView::Action::reset, EditView::Action::add}));
    // A plain press on a row opens its edit dialog, so the release after a drag must not be taken
    // for one.
    EXPECT_EQ(scene.entryDialog(), nullptr) << "the long press opens no dialog";
}
