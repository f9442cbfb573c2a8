// The flow the three resource pages share, once over each kind (rule
// providers, scripts, icon sets) on its real store: the list of the stored
// ones, delete with its question, and, for the kinds whose text opens in
// the editor, the question on leaving a changed text, the name dialog of a
// new one with its refusal of a taken name, and the save.

#include "tests/views/config/icon_sets/icon_sets_test_support.h"
#include "tests/views/config/providers/rule_providers_test_support.h"
#include "tests/views/config/scripts/scripts_test_support.h"

#include "app/views/config/icon_sets/icon_set_preview_view.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"

#include <Qsci/qsciscintilla.h>

namespace resourcepagestest {

namespace {

// What the shared cases expect of each kind.
template <class Fixture>
struct KindOf;

template <>
struct KindOf<ruleproviderstest::RuleProvidersPageTest>
{
    static constexpr bool editable = true;
    static inline const QByteArray text = ruleproviderstest::kClassicalText;
    static inline const QByteArray edited = "DOMAIN,changed.example\n";
    static QString deleteQuestion(const QString &label)
    {
        return QStringLiteral("Are you sure you want to delete this %1?").arg(label);
    }
};

template <>
struct KindOf<scriptstest::ScriptsPageTest>
{
    static constexpr bool editable = true;
    static inline const QByteArray text = scriptstest::kScript;
    static inline const QByteArray edited = "const main = (c) => c;";
    // Names the kind, never the script.
    static QString deleteQuestion(const QString &) { return QStringLiteral("Are you sure you want to delete this Script?"); }
};

template <>
struct KindOf<iconsetstest::IconSetsPageTest>
{
    static constexpr bool editable = false;
    static QString deleteQuestion(const QString &name)
    {
        return QStringLiteral("Are you sure you want to delete this %1?").arg(name);
    }
};

QStringList rowTitles(const ResourceListContent &content)
{
    QStringList out;
    for (const ResourceListRow &row : content.rows)
        out.append(row.title);
    return out;
}

QStringList addKeys(const ResourceListContent &content)
{
    QStringList out;
    for (const ResourceMenuEntry &entry : content.addEntries)
        out.append(entry.key);
    return out;
}

} // namespace

template <class Fixture>
class ResourcePagesTest : public Fixture
{
protected:
    using Kind = KindOf<Fixture>;
    static constexpr bool isIconSets = std::is_same_v<Fixture, iconsetstest::IconSetsPageTest>;

    // One stored through the kind's action: a local one with the kind's
    // text.
    auto store(const QString &label)
    {
        if constexpr (std::is_same_v<Fixture, ruleproviderstest::RuleProvidersPageTest>)
            return this->local(label, Kind::text);
        else if constexpr (isIconSets)
            return this->local(label, {"a.png"});
        else
            return this->local(label);
    }
    [[nodiscard]] QStringList labels()
    {
        if constexpr (isIconSets)
            return this->storedNames();
        else
            return this->storedLabels();
    }
    template <class Record>
    [[nodiscard]] QByteArray storedText(const Record &record)
    {
        return filetest::contentOf(this->path(record));
    }

    // The stored ones once the page lists them all.
    void waitForRows(int count)
    {
        ASSERT_TRUE(spinUntil([&] {
            this->settle();
            return this->page->list()->content().rows.size() == count;
        }));
    }
};

using Kinds = ::testing::Types<ruleproviderstest::RuleProvidersPageTest, scriptstest::ScriptsPageTest,
                               iconsetstest::IconSetsPageTest>;
TYPED_TEST_SUITE(ResourcePagesTest, Kinds);

TYPED_TEST(ResourcePagesTest, ListsTheStoredOnesAndDeletesOnlyWhenConfirmed)
{
    using Kind = typename TestFixture::Kind;
    const auto first = this->store(QStringLiteral("first"));
    const auto second = this->store(QStringLiteral("second"));
    this->mount();
    this->waitForRows(2);
    EXPECT_EQ(rowTitles(this->page->list()->content()), (QStringList{"first", "second"}));
    EXPECT_EQ(addKeys(this->page->list()->content()).contains(QStringLiteral("scratch")), Kind::editable);

    // Dismissed, cancelled: nothing goes. Confirmed: the one asked about.
    this->questions.answers = {std::any(), false, true};
    for (int i = 0; i < 3; ++i)
        awaitTask(this->page->remove(first));
    ASSERT_EQ(this->questions.asked().size(), 3);
    for (const auto &asked : this->questions.asked()) {
        EXPECT_EQ(asked.title, QStringLiteral("Tip"));
        EXPECT_EQ(asked.text, Kind::deleteQuestion(QStringLiteral("first")));
    }
    ASSERT_TRUE(spinUntil([&] { return this->labels() == QStringList{"second"}; }))
        << this->labels().join(u',').toStdString();
    this->waitForRows(1);
    EXPECT_EQ(rowTitles(this->page->list()->content()), QStringList{"second"});
    (void)second;
}

TYPED_TEST(ResourcePagesTest, LeavingAChangedTextAsksAndOnlyConfirmSaves)
{
    using Kind = typename TestFixture::Kind;
    const auto stored = this->store(QStringLiteral("kept"));
    this->mount();
    this->waitForRows(1);
    this->page->tap(stored.id);
    if constexpr (!Kind::editable) {
        // A set opens as its grid of icons, never in the editor.
        ASSERT_TRUE(spinUntil([&] {
            this->settle();
            return this->template top<IconSetPreviewView>() != nullptr;
        }));
        EXPECT_EQ(this->template top<EditorPage>(), nullptr);
    } else {
        EditorPage *editor = this->editorShown();
        ASSERT_NE(editor, nullptr);
        EXPECT_FALSE(editor->isReadOnly());
        EXPECT_EQ(editor->title(), QStringLiteral("kept"));
        EXPECT_EQ(editor->view()->content(), QString::fromUtf8(Kind::text));
        EXPECT_TRUE(awaitTask(editor->handlePop())) << "unchanged: closes without a question";
        EXPECT_TRUE(this->questions.asked().isEmpty());

        editor->view()->editor()->setText(QString::fromUtf8(Kind::edited));
        this->settle();
        // Dismissed: stays. Cancelled: closes without saving.
        this->questions.answers = {std::any(), false};
        EXPECT_FALSE(awaitTask(editor->handlePop()));
        EXPECT_TRUE(awaitTask(editor->handlePop()));
        ASSERT_EQ(this->questions.asked().size(), 2);
        EXPECT_EQ(this->questions.asked().at(0).text, QStringLiteral("Save the changes?"));
        EXPECT_EQ(this->questions.asked().at(0).title, QStringLiteral("Tip"));
        EXPECT_EQ(this->storedText(stored), Kind::text);

        // Confirmed: saves, and the save closes the editor.
        this->questions.answers = {true};
        EXPECT_FALSE(awaitTask(editor->handlePop()));
        ASSERT_TRUE(spinUntil([&] {
            this->settle();
            return this->routeCount() == 1;
        }));
        EXPECT_EQ(this->storedText(stored), Kind::edited);
        EXPECT_EQ(this->labels(), QStringList{"kept"});
    }
}

TYPED_TEST(ResourcePagesTest, ANewOneIsNamedInADialogThatRefusesATakenName)
{
    using Kind = typename TestFixture::Kind;
    const auto taken = this->store(QStringLiteral("taken"));
    this->mount();
    this->waitForRows(1);
    if constexpr (!Kind::editable) {
        // Nothing is written from scratch: the entry goes nowhere.
        this->page->add(QStringLiteral("scratch"));
        this->settle();
        EXPECT_EQ(this->routeCount(), 1);
    } else {
        this->page->add(QStringLiteral("scratch"));
        EditorPage *editor = this->editorShown();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->title(), QString());
        editor->view()->editor()->setText(QString::fromUtf8(Kind::edited));
        this->settle();

        // Cancelled: the editor stays, nothing is stored.
        editor->handleSave();
        this->settle();
        auto *name = this->template top<InputDialog>();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->title(), QStringLiteral("Save"));
        name->firstButton()->click();
        this->settle();
        EXPECT_EQ(this->template top<EditorPage>(), editor);
        EXPECT_EQ(this->labels(), QStringList{"taken"});

        // A taken name is refused in the dialog; a free one stores and
        // closes.
        editor->handleSave();
        this->settle();
        name = this->template top<InputDialog>();
        ASSERT_NE(name, nullptr);
        name->field()->setText(QStringLiteral("taken"));
        name->submit();
        this->settle();
        ASSERT_EQ(this->template top<InputDialog>(), name) << "still open";
        EXPECT_EQ(name->field()->errorText(), QStringLiteral("Name already exists"));
        name->field()->setText(QStringLiteral(" mine "));
        name->submit();
        ASSERT_TRUE(spinUntil([&] {
            this->settle();
            return this->routeCount() == 1;
        })) << "closed once stored";
        EXPECT_EQ(this->labels(), (QStringList{"taken", "mine"}));
        this->waitForRows(2);
        EXPECT_TRUE(this->questions.asked().isEmpty());
    }
    (void)taken;
}

} // namespace resourcepagestest
