/*
 * Checks which differences between two MigrationData values count as changes, and that the text
 * form masks the settings map. Each comparison edits a copy through copyWith, so data stays the
 * common reference.
 */
#include "app/models/migration_data.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

TEST(MigrationData, RowsCompareInOrderAndTheSettingsMapWithout)
{
    const auto map = [](const char *text) { return JsonMap(Json::parse(text)); };
    const MigrationData data{
        .configMap = map(R"({"a":1,"b":{"c":[1,2]}})"),
        .profiles = {Profile{.id = 1}, Profile{.id = 2}},
    };
    // Key order inside the map is ignored, but swapping two profiles below makes the values
    // unequal.
    EXPECT_EQ(data, data.copyWith([&](MigrationData &d) { d.configMap = map(R"({"b":{"c":[1,2]},"a":1})"); }));
    EXPECT_NE(data, data.copyWith([](MigrationData &d) { std::swap(d.profiles[0], d.profiles[1]); }));
    // An absent map differs from a filled one.
    EXPECT_NE(data, data.copyWith([](MigrationData &d) { d.configMap.reset(); }));
    EXPECT_NE(data, data.copyWith([](MigrationData &d) { d.proxyDialers.append(ProxyDialer{.proxyId = 1}); }));
}

TEST(MigrationData, TextFormHidesTheSettings)
{
    const MigrationData data{.configMap = JsonMap(Json::parse(R"({"davPassword":"secret"})"))};
    EXPECT_TRUE(data.toString().startsWith(QStringLiteral("MigrationData(configMap: ***, rules: [], ")));
    EXPECT_FALSE(data.toString().contains(QStringLiteral("secret")));
}

} // namespace
