#pragma once

// A table of JSON texts and what a strict reader makes of them.

#include "app/foundation/records/record_json.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <optional>

template <class R>
struct ReadCase
{
    const char *json;
    // None: the reader must fail.
    std::optional<R> expected;
};

template <class R, class Reader>
void expectReads(std::initializer_list<ReadCase<R>> cases, Reader &&read)
{
    for (const ReadCase<R> &c : cases) {
        SCOPED_TRACE(c.json);
        const Json json = Json::parse(c.json);
        if (c.expected)
            EXPECT_EQ(read(json), *c.expected);
        else
            EXPECT_THROW((void)read(json), rec::DecodeError);
    }
}

template <class R>
void expectReads(std::initializer_list<ReadCase<R>> cases)
{
    expectReads(cases, [](const Json &json) { return R::fromJson(json); });
}
