// The rule providers page's pure rules, without widgets: the row menus, the
// name and URL rules, free labels for imports and the delete question.

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/models/profile.h"
#include "app/views/config/providers/rule_providers_content.h"

#include <gtest/gtest.h>

namespace ruleproviderscontenttest {

using namespace ruleproviders;

// Loads English on every call, so the texts a test expects do not depend on the system's language
// or on a test that ran before.
const AppLocalizations &english()
{
    AppLocalizations::load(Locale(QStringLiteral("en")));
    return currentAppLocalizations();
}

// Sets only what the rules here look at; the other fields, behaviour among them, keep their
// defaults. An empty URL makes a local provider.
ClashProvider provider(qint64 id, const char *label, const char *url, RuleProviderFormat format)
{
    return ClashProvider{
        .id = id, .label = QString::fromLatin1(label), .url = QString::fromLatin1(url), .format = format};
}

// Marks a dangerous entry with "!", as in "Delete!", so that one list comparison checks the
// labels, their order and the danger flag together.
QStringList labelsOf(const QList<ResourceMenuEntry> &entries)
{
    QStringList out;
    for (const ResourceMenuEntry &entry : entries)
        out.append(entry.label + (entry.danger ? QStringLiteral("!") : QString()));
    return out;
}

} // namespace ruleproviderscontenttest

using namespace ruleproviderscontenttest;

// A URL adds Sync. The mrs format adds Preview, and Edit appears only for a local provider in
// another format. So "set", local but mrs, gets Preview without Sync or Edit, and "ads", remote
// yaml, gets Sync alone before the two shared entries.
TEST(RuleProvidersContent, MenusAndEditableByKindAndFormat)
{
    const AppLocalizations &texts = english();
    const struct
    {
        ClashProvider provider;
        bool editable;
        QStringList menu;
    } cases[] = {
        {provider(1, "ads", "https://host/ads.yaml", RuleProviderFormat::yaml), false, {"Sync", "Options", "Delete!"}},
        {provider(2, "cn", "https://host/cn.mrs", RuleProviderFormat::mrs),
         false,
         {"Preview", "Sync", "Options", "Delete!"}},
        {provider(3, "set", "", RuleProviderFormat::mrs), false, {"Preview", "Options", "Delete!"}},
        {provider(4, "lan", "", RuleProviderFormat::text), true, {"Edit", "Options", "Delete!"}},
        {provider(5, "own", "", RuleProviderFormat::yaml), true, {"Edit", "Options", "Delete!"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.provider.label.toStdString());
        EXPECT_EQ(isEditable(c.provider), c.editable);
        EXPECT_EQ(labelsOf(rowMenu(c.provider, texts)), c.menu);
    }
}

TEST(RuleProvidersContent, RowsCarryTheBehaviourChipKindAndFileTime)
{
    const AppLocalizations &texts = english();
    ClashProvider remote = provider(1, "ads", "https://host/ads.yaml", RuleProviderFormat::yaml);
    // Set by hand because the helper leaves the behaviour at its default; the chip expected below
    // is this value's name.
    remote.behavior = RuleProviderBehavior::domain;
    const ClashProvider local = provider(2, "lan", "", RuleProviderFormat::text);
    const QDateTime when(QDate(2026, 3, 1), QTime(12, 0));
    // The map of file times has an entry for id 1 only, so the second row must come out without a
    // time.
    const ResourceListContent list = listContent({.providers = {remote, local}, .loaded = true, .loading = true},
                                                 {{1, when}}, texts);
    EXPECT_EQ(list.title, QStringLiteral("Rule providers"));
    EXPECT_EQ(list.emptyText, QStringLiteral("No Rule providers yet"));
    EXPECT_EQ(list.illustration, NullStatusIllustration::rules);
    EXPECT_TRUE(list.loading);
    EXPECT_EQ(labelsOf(list.addEntries), (QStringList{"Start from scratch", "Import from URL", "Import from file"}));
    // Fatal, because the at() calls below need both rows to exist.
    ASSERT_EQ(list.rows.size(), 2);
    EXPECT_EQ(list.rows.at(0).chip, QStringLiteral("domain"));
    EXPECT_EQ(list.rows.at(0).subtitle, QStringLiteral("Remote"));
    EXPECT_EQ(list.rows.at(0).lastUpdate, when);
    EXPECT_EQ(list.rows.at(1).subtitle, QStringLiteral("Local"));
    EXPECT_EQ(list.rows.at(1).lastUpdate, std::nullopt) << "not read yet";
}

TEST(RuleProvidersContent, NameAndUrlRules)
{
    const AppLocalizations &texts = english();
    const QList<ClashProvider> stored{provider(1, "ads", "", RuleProviderFormat::text),
                                      provider(2, "cn", "", RuleProviderFormat::text)};
    EXPECT_EQ(reservedLabels(stored), (QSet<QString>{"ads", "cn"}));
    // Passing the provider being edited leaves its own label out of the set, so its name can be
    // kept unchanged while "cn" stays refused.
    EXPECT_EQ(reservedLabels(stored, stored.at(0)), QSet<QString>{"cn"}) << "its own label is free for it";

    const QSet<QString> taken{"ads"};
    // Blanks around a name are ignored, so "  ads " clashes with "ads", but case counts and "Ads"
    // is free. The optional flag lets an empty name through; it does not lift the duplicate check.
    const struct
    {
        const char *text;
        bool optional;
        std::optional<QString> error;
    } names[] = {
        {"ads", false, "Name already exists"},
        {"  ads ", true, "Name already exists"},
        {"Ads", false, std::nullopt},
        {"   ", false, "Name cannot be empty"},
        {"", true, std::nullopt},
        {"new", false, std::nullopt},
    };
    // An empty optional means the text is accepted.
    for (const auto &c : names)
        EXPECT_EQ(validateLabel(QString::fromLatin1(c.text), taken, c.optional, texts), c.error) << c.text;

    // The scheme must be http or https in either case, and text without a scheme is refused.
    // Surrounding blanks are dropped first, so two spaces count as an empty URL and get the other
    // message.
    const struct
    {
        const char *text;
        std::optional<QString> error;
    } urls[] = {
        {"ftp://host/a", "Only remote providers are supported"},
        {"host/a", "Only remote providers are supported"},
        {"javascript:alert(1)", "Only remote providers are supported"},
        {"  ", "URL cannot be empty"},
        {"HTTPS://host/a", std::nullopt},
        {" http://host.test ", std::nullopt},
        {"https:/no-host", std::nullopt},
    };
    for (const auto &c : urls)
        EXPECT_EQ(validateProviderUrl(QString::fromLatin1(c.text), texts), c.error) << c.text;
}

TEST(RuleProvidersContent, FreeLabelsForSingleAndBatchImports)
{
    const AppLocalizations &texts = english();
    // Grows with each label handed out, so the cases depend on their order: the third "ads" finds
    // both "ads" and "ads(1)" taken and becomes "ads(2)".
    QSet<QString> taken;
    // The base is the last path segment without its extension or query, so "ads.txt?x=1" gives
    // "ads". A URL with no such segment falls back to the page's title, which is numbered in the
    // same way.
    const struct
    {
        const char *url;
        const char *label;
    } singles[] = {
        {"https://host.test/lists/ads.yaml", "ads"},
        {"https://host.test/other/ads.list", "ads(1)"},
        {"https://host.test/ads.txt?x=1", "ads(2)"},
        {"http://host.test", "Rule providers"},
        {"http://host.test/", "Rule providers(1)"},
    };
    for (const auto &c : singles) {
        const QString label = uniqueLabel(urlLabelBase(QString::fromLatin1(c.url)), taken, texts);
        EXPECT_EQ(label, QString::fromLatin1(c.label)) << c.url;
        taken.insert(label);
    }
    // A label is cut to 64 characters; nothing is taken here, so no number is added.
    EXPECT_EQ(uniqueLabel(QString(100, u'x'), {}, texts).size(), 64);

    // The second URL starts with a blank, which must be gone from the stored URL. "cn" is passed
    // as taken, so the third provider becomes "cn(1)" although no other in the batch uses that
    // name.
    const QList<ClashProvider> batch =
        batchProviders({"https://a.test/ads.yaml", " https://b.test/ads.yaml", "https://c.test/cn.list"},
                       {"cn"}, texts);
    ASSERT_EQ(batch.size(), 3);
    EXPECT_EQ(batch.at(0).label, QStringLiteral("ads"));
    EXPECT_EQ(batch.at(1).label, QStringLiteral("ads(1)")) << "free against the labels made before it";
    EXPECT_EQ(batch.at(1).url, QStringLiteral("https://b.test/ads.yaml"));
    EXPECT_EQ(batch.at(2).label, QStringLiteral("cn(1)"));
    // Providers made in the same call must still get different ids.
    EXPECT_NE(batch.at(0).id, batch.at(1).id);
    // Behaviour and format are the same for the whole batch and do not follow the extension: the
    // one from "cn.list" is yaml too.
    for (const ClashProvider &p : batch) {
        EXPECT_EQ(p.behavior, RuleProviderBehavior::classical);
        EXPECT_EQ(p.format, RuleProviderFormat::yaml);
    }
}

// With no users the short question is asked; otherwise the profiles' labels are joined with
// commas, here "A, B", in the order given.
TEST(RuleProvidersContent, DeleteQuestionNamesTheUsers)
{
    const AppLocalizations &texts = english();
    EXPECT_EQ(deleteQuestion(QStringLiteral("ads"), {}, texts),
              QStringLiteral("Are you sure you want to delete this ads?"));
    EXPECT_EQ(deleteQuestion(QStringLiteral("ads"), {Profile::custom(QStringLiteral("A")), Profile::custom(u"B"_qs)},
                             texts),
              QStringLiteral("ads is still used by A, B, which will not work properly once it is deleted. Are you "
                             "sure you want to delete it?"));
}
