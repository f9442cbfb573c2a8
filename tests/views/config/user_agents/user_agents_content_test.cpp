/*
 * Checks the logic behind the User-Agent page on plain values, without building a widget. The
 * stored list and the choice first become the visible entries, without repeats and with a missing
 * choice at the end. Rows, radio value, sort offer and changes are then derived from that content.
 * A change carries the whole new list and, where the choice is affected, the new choice. An empty
 * optional means that nothing changes.
 */
#include "app/views/config/user_agents/user_agents_content.h"

#include "app/l10n/l10n.h"

#include <gtest/gtest.h>

namespace useragentscontenttest {

const AppLocalizations &english()
{
    // The localizations are loaded for their effect only; the comma operator turns the call into a
    // bool that can initialise a static. That way the load runs once, on the first call, and
    // before the texts are read.
    static const bool loaded = (void(AppLocalizations::load(Locale(QStringLiteral("en")))), true);
    (void)loaded;
    return currentAppLocalizations();
}

// Derives the entries from the other two fields, so a test can't set up a content whose parts
// contradict each other.
UserAgentsContent contentOf(const QStringList &stored, const std::optional<QString> &choice)
{
    return {.stored = stored, .choice = choice, .entries = useragents::visibleUserAgents(stored, choice)};
}

TEST(UserAgentsContent, VisibleEntriesDropRepeatsAndAddAMissingChoiceLast)
{
    struct Case
    {
        QStringList stored;
        std::optional<QString> choice;
        QStringList visible;
    };
    // The first occurrence keeps its place: a, b, a, c, b becomes a, b, c. A choice already in the
    // list adds nothing, and one that is missing shows up even when the list is empty.
    const Case cases[] = {
        {{"a", "b"}, std::nullopt, {"a", "b"}},
        {{"a", "b", "a", "c", "b"}, std::nullopt, {"a", "b", "c"}},
        {{"a", "b"}, QString("b"), {"a", "b"}},
        {{"a", "b"}, QString("x"), {"a", "b", "x"}},
        {{}, QString("x"), {"x"}},
        {{"a", "a"}, QString("a"), {"a"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(useragents::visibleUserAgents(c.stored, c.choice), c.visible) << c.stored.join(',').toStdString();
}

TEST(UserAgentsContent, DefaultComesFirstAndTheChoiceIsSelected)
{
    const AppLocalizations &texts = english();
    const QList<UserAgentRowContent> rows = useragents::rows(contentOf({"a", "b"}, QString("b")), texts);
    const QList<UserAgentRowContent> expected{
        {.value = "", .title = "Default", .selected = false, .isDefault = true},
        {.value = "a", .title = "a"},
        {.value = "b", .title = "b", .selected = true},
    };
    EXPECT_EQ(rows, expected);
    // Without a choice the Default row is the selected one. Radio buttons need a value, so "no
    // choice" travels as an empty string, and choiceOf turns it back.
    EXPECT_TRUE(useragents::rows(contentOf({"a"}, std::nullopt), texts).first().selected);
    EXPECT_EQ(useragents::radioValue(contentOf({"a"}, std::nullopt)), QString());
    EXPECT_EQ(useragents::choiceOf(QString()), std::nullopt);
    EXPECT_EQ(useragents::choiceOf(QStringLiteral("a")), QStringLiteral("a"));
    // Sorting counts visible entries, not stored ones: a, a shows one row and offers none, while a
    // with the missing choice b shows two.
    EXPECT_FALSE(useragents::offersSort(contentOf({"a"}, std::nullopt)));
    EXPECT_FALSE(useragents::offersSort(contentOf({"a", "a"}, std::nullopt)));
    EXPECT_TRUE(useragents::offersSort(contentOf({"a"}, QString("b"))));
}

TEST(UserAgentsContent, TheDialogChecksTheTrimmedText)
{
    const AppLocalizations &texts = english();
    const QString empty = QStringLiteral("User-Agent cannot be empty");
    const QString exists = QStringLiteral("User-Agent already exists");
    const QStringList entries{"curl/8.0", "wget/1.21"};
    struct Case
    {
        const char *text;
        std::optional<QString> editing;
        std::optional<QString> error;
    };
    // Spaces at the ends are removed before the comparison, but upper and lower case stay
    // distinct, so "Curl/8.0" is a new entry.
    const Case cases[] = {
        {"", std::nullopt, empty},
        {"   ", std::nullopt, empty},
        {"curl/8.0", std::nullopt, exists},
        {"  curl/8.0 ", std::nullopt, exists},
        {"Curl/8.0", std::nullopt, std::nullopt},
        // The edited entry itself is no repeat; another one is.
        {"curl/8.0", QString("curl/8.0"), std::nullopt},
        {" curl/8.0 ", QString("curl/8.0"), std::nullopt},
        {"wget/1.21", QString("curl/8.0"), exists},
    };
    for (const Case &c : cases)
        EXPECT_EQ(useragents::checkUserAgent(QString::fromLatin1(c.text), entries, c.editing, texts), c.error)
            << c.text;
}

TEST(UserAgentsContent, ChangesStoreTheVisibleListAndMoveTheChoice)
{
    // The choice "x" is missing from the stored list: every change writes it in.
    const UserAgentsContent content = contentOf({"a", "b", "a"}, QString("x"));
    EXPECT_EQ(useragents::added(content, "c"), (UserAgentsChange{.entries = {"a", "b", "x", "c"}}));
    // Replacing an entry by itself is no change, so nothing has to be written.
    EXPECT_EQ(useragents::edited(content, "a", "a"), std::nullopt);
    EXPECT_EQ(useragents::edited(content, "a", "z"), (UserAgentsChange{.entries = {"z", "b", "x"}}));
    EXPECT_EQ(useragents::edited(content, "x", "y"),
              (UserAgentsChange{.entries = {"a", "b", "y"}, .choice = std::optional<QString>("y")}));
    EXPECT_EQ(useragents::deleted(content, "b"), (UserAgentsChange{.entries = {"a", "x"}}));
    // The empty optional given here means "choose none". The changes above that name no choice
    // leave it as it is.
    EXPECT_EQ(useragents::deleted(content, "x"),
              (UserAgentsChange{.entries = {"a", "b"}, .choice = std::optional<QString>()}));
    EXPECT_EQ(useragents::reordered(content, 1, 0), (UserAgentsChange{.entries = {"b", "a", "x"}}));
    // The target is the index after the move: a goes from 0 to 2 and ends last. With three visible
    // entries, 3 is out of range, and so is -1.
    EXPECT_EQ(useragents::reordered(content, 0, 2), (UserAgentsChange{.entries = {"b", "x", "a"}}));
    EXPECT_EQ(useragents::reordered(content, 0, 3), std::nullopt);
    EXPECT_EQ(useragents::reordered(content, -1, 0), std::nullopt);
}

} // namespace useragentscontenttest
