/*
 * Opens entry dialogs for list items and for key and value pairs, fills them in, confirms or
 * dismisses them, and compares the answers. An answer is an optional inside an optional: the outer
 * one is set once the dialog has closed, and the inner one stays empty when it was dismissed.
 * Refused input therefore leaves the outer one unset after Confirm. The scene has to settle before
 * a test reads the answer, because it is stored only after the route has closed.
 */
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/entry_dialog.h"

#include "platform/ui/route/modal_route.h"

#include "tests/widgets/lists/edit_view_test_support.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace entrydialogtest {

using KeyValue = QPair<QString, QString>;

using editviewtest::enter;

// Empties a field before new text is typed, since typing alone would add to what it holds.
void clear(TextFormField *field)
{
    if (QPlainTextEdit *multi = field->multiLineEditor())
        multi->clear();
    else
        field->setText(QString());
}

// A map entry dialog like the map page's: key and value, batch mode.
EntryDialog<KeyValue> *mapDialog(const QSet<QString> &keys)
{
    // The batch parse keeps its own copy of `keys`, as it runs while the dialog is open, after the
    // caller's temporary set has gone. Nothing else here receives `keys`, so an existing key
    // matters in batch mode only.
    return new EntryDialog<KeyValue>(
        {.title = QStringLiteral("Add"),
         .keyField = Field{.label = QStringLiteral("Key")},
         .valueField = Field{.label = QStringLiteral("Value")},
         .keyMaxLength = kMaxInputKeyLength,
         .valueMaxLength = kMaxInputValueLength,
         .toEntry = [](const std::optional<QString> &k, const QString &v) { return KeyValue(k.value_or(""), v); },
         .batch = BatchInput<KeyValue>{.label = QStringLiteral("Hosts"),
                                       .tip = QStringLiteral("tip"),
                                       .parse = [keys](const QString &text) { return parseMapInput(text, keys); },
                                       .issueMessage = [](const InputIssue &) { return QStringLiteral("bad"); }},
         .blankIsEmpty = true});
}

} // namespace entrydialogtest

using namespace dialogtest;
using namespace entrydialogtest;

TEST(EntryDialog, ListEntries)
{
    const ItemValidator noSpaces = [](const QString &item) -> std::optional<QString> {
        if (item.contains(QLatin1Char(' ')))
            return QStringLiteral("No spaces");
        return std::nullopt;
    };
    struct Case
    {
        const char *name;
        // Holds the existing items, the item being edited, the length limit, the label and an
        // extra check, in that order. A set item makes the request an edit, an empty one an add.
        ListEntryRequest request;
        bool batch;
        // A null text leaves the field as the dialog opened it, which is not the same as typing
        // blanks.
        QString typed;
        // The answer once confirmed; none: the dialog stays open.
        std::optional<QStringList> answer;
        // The value field's error (single mode) when it stays open.
        QString error;
    };
    // Edits are compared with these too: a.com may keep its own text but may not become b.com.
    const QStringList existing{QStringLiteral("a.com"), QStringLiteral("b.com")};
    // Commas alone do not make a list: the rule line with two commas is saved whole, while "c.com,
    // d.com" is refused in single mode. The limit case types eight characters into a field of
    // five, so "abcde" remains and is accepted.
    const Case cases[] = {
        {"two items with a comma are refused in single mode", {existing, {}, 64, "Hosts", {}}, false, "c.com, d.com",
         std::nullopt, "Value must be a single item"},
        {"the same text adds two items in batch mode", {existing, {}, 64, "Hosts", {}}, true, "c.com, d.com",
         QStringList{"c.com", "d.com"}, {}},
        {"editing an item to its own text is accepted", {existing, QStringLiteral("a.com"), 64, "Hosts", {}}, false,
         {}, QStringList{"a.com"}, {}},
        {"editing an item to another existing one is refused", {existing, QStringLiteral("a.com"), 64, "Hosts", {}},
         false, "b.com", std::nullopt, "Value already exists"},
        {"adding an existing item is refused", {existing, {}, 64, "Hosts", {}}, false, "a.com", std::nullopt,
         "Value already exists"},
        {"a quoted value is saved unquoted", {existing, {}, 64, "Hosts", {}}, false, "\"c.com\"", QStringList{"c.com"},
         {}},
        {"a rule line is one item", {{}, {}, 128, "Rules", {}}, false, "DOMAIN-SUFFIX,google.com,Proxy",
         QStringList{"DOMAIN-SUFFIX,google.com,Proxy"}, {}},
        {"a blank entry is empty", {existing, {}, 64, "Hosts", {}}, false, "   ", std::nullopt,
         "Value cannot be empty"},
        {"the field takes no more than the limit", {existing, {}, 5, "Hosts", {}}, false, "abcdefgh",
         QStringList{"abcde"}, {}},
        {"the item check speaks last", {existing, {}, 64, "Hosts", noSpaces}, false, "'a b'", std::nullopt,
         "No spaces"},
        {"surrounding blanks are trimmed", {existing, {}, 64, "Hosts", {}}, false, "  c.com  ", QStringList{"c.com"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the scene so that it outlives it: the scene's destructor closes a dialog
        // that is still open, and its result can then still be stored here.
        std::optional<std::optional<QStringList>> answer;
        DialogScene scene;
        EntryDialog<QString> *dialog = makeListEntryDialog(c.request);
        scene.open<QStringList>(dialog, answer);
        EXPECT_EQ(dialog->title(), c.request.value ? QStringLiteral("Edit") : QStringLiteral("Add"));
        EXPECT_EQ(dialog->keyField(), nullptr);
        EXPECT_EQ(dialog->batchToggle() != nullptr, !c.request.value) << "batch mode only when adding";
        if (c.batch) {
            dialog->toggleBatch();
            EXPECT_EQ(dialog->title(), QStringLiteral("Batch add"));
            enter(dialog->batchField()->field(), c.typed);
        } else {
            if (!c.typed.isNull()) {
                // An edit opens with its item in the field, so without this b.com would be typed
                // next to a.com.
                clear(dialog->valueField());
                enter(dialog->valueField(), c.typed);
            }
        }
        // Pressed in the refused cases as well, where the dialog must stay open and leave `answer`
        // unset.
        press(dialog->confirmButton());
        scene.scene.settle();
        EXPECT_EQ(answer.has_value(), c.answer.has_value());
        if (c.answer && answer) {
            EXPECT_EQ(*answer, c.answer);
        }
        // Only single mode shows the value field, so a refused batch has no error to read there.
        if (!c.answer && !c.batch) {
            EXPECT_EQ(dialog->valueField()->errorText(), c.error);
        }
    }
}

TEST(EntryDialog, AnItemOverTheLimitGivesTheMaximumLengthMessage)
{
    // The field's own limit keeps typing below it; a longer text reaches the
    // check when set from outside.
    EXPECT_EQ(checkListEntry({.maxLength = 5}, QStringLiteral("abcdef")),
              std::optional<QString>(QStringLiteral("Value must be at most 5 characters")));
    // The limit is inclusive: five characters pass a limit of 5, six do not.
    EXPECT_EQ(checkListEntry({.maxLength = 5}, QStringLiteral("abcde")), std::nullopt);
}

TEST(EntryDialog, BatchModeConfirmFollowsTheParse)
{
    std::optional<std::optional<QStringList>> answer;
    DialogScene scene;
    EntryDialog<QString> *dialog = makeListEntryDialog({.existing = {QStringLiteral("a.com")},
                                                        .maxLength = 8,
                                                        .label = QStringLiteral("Hosts")});
    scene.open<QStringList>(dialog, answer);
    dialog->toggleBatch();
    EXPECT_EQ(dialog->batchToggle()->isBatch(), true);
    EXPECT_FALSE(dialog->confirmButton()->hasOnPressed()) << "nothing typed";
    EXPECT_EQ(dialog->batchField()->content().helperText,
              QStringLiteral("One item per line, or separated by commas"));
    EXPECT_EQ(dialog->batchField()->content().label, QStringLiteral("Hosts"));

    // Three lines with three outcomes: a.com exists and is skipped, b.com can be added, and the
    // third has 14 characters against a limit of 8. That one bad line is enough to disable Confirm
    // for the good one.
    enter(dialog->batchField()->field(), QStringLiteral("a.com\nb.com\nwaytoolong.com"));
    EXPECT_FALSE(dialog->confirmButton()->hasOnPressed());
    EXPECT_EQ(dialog->batchField()->content().errorText,
              QStringLiteral("Line 3: Value must be at most 8 characters"));
    EXPECT_EQ(dialog->batchField()->content().helperText, QStringLiteral("1 to add, 1 skipped as existing"));
    press(dialog->confirmButton());
    scene.scene.settle();
    EXPECT_FALSE(answer.has_value()) << "a disabled Confirm answers nothing";

    QPlainTextEdit *editor = dialog->batchField()->field()->multiLineEditor();
    ASSERT_NE(editor, nullptr);
    // Replaces the whole text, so nothing of the long line is left to hold the error. a.com is
    // still skipped, which does not block the other two.
    editor->setPlainText(QStringLiteral("a.com\nb.com\nc.com"));
    EXPECT_TRUE(dialog->confirmButton()->hasOnPressed());
    EXPECT_TRUE(dialog->batchField()->content().errorText.isEmpty());
    press(dialog->confirmButton());
    scene.scene.settle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, (QStringList{"b.com", "c.com"}));
}

TEST(EntryDialog, DismissingAnswersNone)
{
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how ? "Escape" : "barrier");
        std::optional<std::optional<QStringList>> answer;
        DialogScene scene;
        EntryDialog<QString> *dialog = makeListEntryDialog({.maxLength = 64, .label = QStringLiteral("Hosts")});
        scene.open<QStringList>(dialog, answer);
        // The text would be accepted if confirmed, so an empty answer shows that leaving the
        // dialog drops it.
        enter(dialog->valueField(), QStringLiteral("typed.example"));
        auto *route = dynamic_cast<ui::ModalRoute *>(scene.navigator->currentRoute());
        ASSERT_NE(route, nullptr);
        // The point is near the page's corner, away from the dialog, so the click reaches the
        // barrier.
        if (how == 0)
            QTest::mouseClick(route->page(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else
            QTest::keyClick(route->page(), Qt::Key_Escape);
        scene.scene.settle();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, std::nullopt);
    }
}

TEST(EntryDialog, MapEntries)
{
    struct Case
    {
        const char *name;
        QString key;
        QString value;
        bool batch;
        std::optional<QList<KeyValue>> answer;
        // A field without a complaint is expected to have an empty error, so a message on the
        // wrong field fails the case.
        QString keyError;
        QString valueError;
    };
    const Case cases[] = {
        {"a key and a value make one entry", "a.com", "1.1.1.1", false, QList<KeyValue>{{"a.com", "1.1.1.1"}}, {}, {}},
        {"a blank key is empty", "   ", "1.1.1.1", false, std::nullopt, "Key cannot be empty", {}},
        {"a blank value is empty", "a.com", "  ", false, std::nullopt, {}, "Value cannot be empty"},
        {"batch mode is prefilled with the key and value as one line", "a.com", "1.1.1.1", true,
         QList<KeyValue>{{"a.com", "1.1.1.1"}}, {}, {}},
        {"an existing key in a batch is skipped", "old.com", "2.2.2.2", true, std::nullopt, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<QList<KeyValue>>> answer;
        DialogScene scene;
        EntryDialog<KeyValue> *dialog = mapDialog({QStringLiteral("old.com")});
        scene.open<QList<KeyValue>>(dialog, answer);
        ASSERT_NE(dialog->keyField(), nullptr);
        enter(dialog->keyField(), c.key);
        enter(dialog->valueField(), c.value);
        if (c.batch) {
            dialog->toggleBatch();
            EXPECT_EQ(dialog->batchField()->text(), c.key.trimmed() + ' ' + c.value.trimmed());
            // A parse result exists even when its only line was skipped, so it does not by itself
            // allow submitting: old.com leaves nothing to add, and canSubmit is false without an
            // error.
            ASSERT_TRUE(dialog->parsed().has_value());
            EXPECT_EQ(dialog->canSubmit(), c.answer.has_value());
        }
        press(dialog->confirmButton());
        scene.scene.settle();
        EXPECT_EQ(answer.has_value(), c.answer.has_value());
        if (c.answer && answer) {
            EXPECT_EQ(*answer, c.answer);
        }
        if (!c.batch && !c.answer) {
            EXPECT_EQ(dialog->keyField()->errorText(), c.keyError);
            EXPECT_EQ(dialog->valueField()->errorText(), c.valueError);
        }
    }
}
