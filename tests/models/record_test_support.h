#pragma once

// Helpers for the tests of records read from JSON.

#include "app/foundation/records/record_json.h"
#include "tests/support/log_capture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

// What a reader gave and the log lines it wrote.
template <class T>
struct Logged
{
    T value;
    QStringList lines;
};

template <class Reader>
auto readLogged(Reader &&reader, const Json &json) -> Logged<decltype(reader(json))>
{
    LogCapture log;
    auto value = reader(json);
    return {std::move(value), log.lines()};
}

// Exactly one warning, and it begins with `prefix`.
inline void expectOneWarning(const QStringList &lines, const QString &prefix)
{
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("[APP] ") + prefix)) << lines.first().toStdString();
}

// Written, printed, parsed and read back, the record stays equal.
template <class R>
void expectRoundTrip(const R &record)
{
    EXPECT_EQ(R::fromJson(Json::parse(record.toJson().dump())), record) << record.toString().toStdString();
}

// The keys of a JSON object in their order.
inline std::vector<std::string> keysOf(const Json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// A damaged document: the strict reader fails, the tolerant reader gives
// `expected` and logs one warning for `label` that names exactly `paths`.
template <class R>
struct SalvageCase
{
    const char *json;
    const char *paths;
    R expected;
};

template <class R>
void expectSalvaged(const SalvageCase<R> &c, R (*strict)(const Json &), R (*tolerant)(const Json &),
                    const QString &label)
{
    SCOPED_TRACE(c.json);
    const Json json = Json::parse(c.json);
    EXPECT_THROW((void)strict(json), rec::DecodeError);
    const auto read = readLogged(tolerant, json);
    EXPECT_EQ(read.value, c.expected);
    expectOneWarning(read.lines,
                     QStringLiteral("Discarded damaged ") + label + QStringLiteral(" values ") + QLatin1String(c.paths)
                         + QStringLiteral(": "));
}
