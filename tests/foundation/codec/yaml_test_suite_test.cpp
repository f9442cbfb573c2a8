// The YAML test suite through the loader: every valid case gives the
// suite's value of its first document, and every error case an error.
#include "app/foundation/codec/yaml_loader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Object members compared without order: the suite's JSON gives keys in
// document order, which a map need not keep for equality.
nlohmann::json unordered(const Json &value)
{
    return nlohmann::json::parse(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json suiteCases()
{
    std::ifstream file(LARKMOOR_YAML_SUITE_FILE, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return Json::parse(text);
}

TEST(YamlTestSuite, EveryCaseReadsAsTheSuiteSays)
{
    const Json cases = suiteCases();
    ASSERT_EQ(cases.size(), 402u);
    int errors = 0;
    int compared = 0;
    for (const Json &c : cases) {
        const std::string id = c.at("id").get<std::string>() + " (" + c.at("name").get<std::string>() + ")";
        const QByteArray yaml = QByteArray::fromStdString(c.at("yaml").get<std::string>());
        if (c.value("fail", false)) {
            ++errors;
            EXPECT_THROW((void)loadPlainYamlUtf8(yaml), YamlException) << id;
            continue;
        }
        try {
            const Json value = loadPlainYamlUtf8(yaml);
            if (c.contains("json")) {
                ++compared;
                EXPECT_EQ(unordered(value), unordered(c.at("json"))) << id;
            }
        } catch (const std::exception &error) {
            ADD_FAILURE() << id << ": " << error.what();
        }
    }
    EXPECT_EQ(errors, 94);
    EXPECT_EQ(compared, 271);
}

} // namespace
