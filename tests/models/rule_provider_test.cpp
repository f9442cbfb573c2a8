/*
 * Pins what a ClashProvider derives from its fields: the file name, whether it counts as compiled,
 * and the definition written for the core. The last test covers creation, the update key and
 * copying. Expected texts are compared exactly, so key order in the definition matters too.
 */
#include "app/models/rule_provider.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// The label is the same for every provider made here, so differences in a result come from the id,
// URL, behavior or format.
ClashProvider providerOf(qint64 id, const QString &url, RuleProviderBehavior behavior = RuleProviderBehavior::classical,
                         RuleProviderFormat format = RuleProviderFormat::yaml)
{
    return ClashProvider{.id = id, .label = QStringLiteral("set"), .url = url, .behavior = behavior, .format = format};
}

TEST(RuleProviderTest, FileNameHashesIdAndUrl)
{
    const QString url = QStringLiteral("https://example.com/rules.yaml");
    // Fixed names catch any change in how the id and URL are combined, which would give an
    // existing provider a different file name. The rows change one input at a time, and an empty
    // URL still yields a name.
    const struct
    {
        ClashProvider provider;
        const char *expected;
    } cases[] = {
        {providerOf(7, url), "9a84b52423c35e6d5778713b04839d45"},
        {providerOf(8, url), "d918a6a6985f5512b7107ed7735a6365"},
        {providerOf(7, QStringLiteral("https://example.com/other.yaml")), "24558a3bb5d0c8870894ce72f5bf3e2f"},
        {providerOf(7, QString()), "9c3ee250866fa5f73fec2fc0972be7da"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.provider.fileName(), QLatin1String(c.expected)) << c.provider.toString().toStdString();
}

TEST(RuleProviderTest, CompiledFormAndCoreDefinition)
{
    using B = RuleProviderBehavior;
    using F = RuleProviderFormat;
    // Domain and ipcidr sets in yaml or text count as compiled, and their definition then gives
    // mrs in place of the provider's own format: domain with yaml is written as "format":"mrs".
    // Classical sets keep their format. A set that is already mrs does not count as compiled,
    // although its definition reads the same.
    const struct
    {
        B behavior;
        F format;
        bool compiled;
        const char *definition;
    } cases[] = {
        {B::domain, F::yaml, true, R"({"type":"file","path":"/p","behavior":"domain","format":"mrs"})"},
        {B::ipcidr, F::text, true, R"({"type":"file","path":"/p","behavior":"ipcidr","format":"mrs"})"},
        {B::classical, F::text, false, R"({"type":"file","path":"/p","behavior":"classical","format":"text"})"},
        {B::classical, F::yaml, false, R"({"type":"file","path":"/p","behavior":"classical","format":"yaml"})"},
        {B::domain, F::mrs, false, R"({"type":"file","path":"/p","behavior":"domain","format":"mrs"})"},
        {B::ipcidr, F::mrs, false, R"({"type":"file","path":"/p","behavior":"ipcidr","format":"mrs"})"},
    };
    for (const auto &c : cases) {
        const ClashProvider provider = providerOf(1, QString(), c.behavior, c.format);
        EXPECT_EQ(provider.isCompiled(), c.compiled) << provider.toString().toStdString();
        // The path is the caller's argument and is written unchanged; the provider's URL plays no
        // part in the definition.
        EXPECT_EQ(provider.definition(QStringLiteral("/p")).dump(), c.definition);
    }
}

TEST(RuleProviderTest, CreateCopyAndKeys)
{
    const ClashProvider local = ClashProvider::create(QStringLiteral("ads"));
    const ClashProvider remote = ClashProvider::create(QStringLiteral("cn"), QStringLiteral("https://example.com/r"));
    EXPECT_NE(local.id, remote.id);
    EXPECT_EQ(local.url, QString());
    // Having a URL is what makes a provider remote.
    EXPECT_FALSE(local.isRemote());
    EXPECT_TRUE(remote.isRemote());
    EXPECT_EQ(local.behavior, RuleProviderBehavior::classical);
    EXPECT_EQ(local.format, RuleProviderFormat::yaml);
    EXPECT_FALSE(local.order);
    EXPECT_EQ(providerOf(99, QString()).updatingKey(), QStringLiteral("rule_provider_99"));

    const ClashProvider changed = local.copyWith([](ClashProvider &p) {
        // This assignment has no effect on the result, because copyWith restores the id.
        p.id = 5;
        p.label = QStringLiteral("ads2");
        p.order = 0;
    });
    EXPECT_EQ(changed.id, local.id);
    EXPECT_EQ(changed.label, QStringLiteral("ads2"));
    // An order of 0 is a set value, distinct from the empty order of a new provider.
    EXPECT_EQ(changed.order, 0);
}

} // namespace
