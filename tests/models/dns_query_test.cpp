/*
 * Checks how a DNS query from the core is read and what is derived from it: the tags, the failed
 * state and the search fields. Queries are built by queryFrom, which adds the fields under test to
 * a fixed base. The tags use translated labels, so tests that look at them first install an
 * English lookup, which stays in place as long as its EnglishLabels object lives.
 */
#include "app/models/dns_query.h"
#include "tests/models/record_test_support.h"

#include <QHash>

namespace {

// The English texts of the message keys the query labels use.
class EnglishLabels
{
public:
    // The lookup is installed for the whole program and not per object, so two of these should not
    // overlap: the first to be destroyed removes the lookup for both. Keys without a text come
    // back as they are.
    EnglishLabels()
    {
        installMessageLookup([](const QString &key, const QVariantList &) {
            static const QHash<QString, QString> texts{{"app", "App"},         {"rule", "Rule"},   {"direct", "Direct"},
                                                       {"proxies", "Proxies"}, {"other", "Other"}, {"cache", "Cache"}};
            return texts.value(key, key);
        });
    }
    ~EnglishLabels() { installMessageLookup({}); }
    // Copying is ruled out because the destructor of a copy would remove the lookup while the
    // original still needs it.
    EnglishLabels(const EnglishLabels &) = delete;
    EnglishLabels &operator=(const EnglishLabels &) = delete;
};

// The extra text goes in just before the closing brace, so it has to begin with a comma.
DnsQuery queryFrom(const char *extra)
{
    const std::string text =
        std::string(R"({"domain":"example.com","type":"AAAA","time":"2024-05-01T07:03:09.5Z")") + extra + "}";
    return DnsQuery::fromJson(Json::parse(text));
}

TEST(DnsQuery, ReadsTheCoresQuery)
{
    const DnsQuery query = queryFrom(R"(,"initiator":"proxy","upstream":"1.1.1.1:53","cached":true,
        "answers":["2606:2800::1","2606:2800::2"],"rcode":"NOERROR","error":"","delay":12.8)");
    EXPECT_EQ(query.initiator, DnsQueryInitiator::proxy);
    // The fraction is cut off: 12.8 gives 12.
    EXPECT_EQ(query.delay, 12);
    EXPECT_EQ(query.answers.size(), 2);
    // The .5 in the base time is half a second, hence 500 milliseconds.
    EXPECT_EQ(query.time.toMSecsSinceEpoch() % 1000, 500);
    expectRoundTrip(query);

    // An unknown initiator word is dropped and the query still reads. An initiator of the wrong
    // type, such as the number 1 below, throws.
    EXPECT_FALSE(queryFrom(R"(,"initiator":"kernel")").initiator);
    EXPECT_TRUE(queryFrom(R"(,"initiator":null)").toJson()["initiator"].is_null());
    for (const char *bad : {R"({"type":"A","time":"2024-05-01T07:03:09Z"})", R"({"domain":"d","type":"A"})",
                            R"({"domain":"d","type":"A","time":"soon"})",
                            R"({"domain":"d","type":"A","time":"2024-05-01T07:03:09Z","initiator":1})",
                            R"({"domain":"d","type":"A","time":"2024-05-01T07:03:09Z","answers":"x"})"})
        EXPECT_THROW((void)DnsQuery::fromJson(Json::parse(bad)), rec::DecodeError) << bad;
}

TEST(DnsQuery, TagsFailureAndSearchFields)
{
    // Must be a named object: a temporary would remove the lookup at the end of its own statement.
    const EnglishLabels labels;
    struct Case
    {
        const char *extra;
        QList<QString> resultTags;
        bool failed;
    };
    // The tags are the initiator's label, then Cache, then the rcode unless it is exactly NOERROR.
    // The lower-case noerror therefore shows as a tag and counts as failed. An error text marks
    // the query as failed without adding a tag.
    const Case cases[] = {
        {R"(,"initiator":"app","cached":true,"rcode":"SERVFAIL")", {"App", "Cache", "SERVFAIL"}, true},
        {R"(,"initiator":"other","rcode":"NOERROR")", {"Other"}, false},
        {R"(,"initiator":"kernel","rcode":"noerror")", {"noerror"}, true},
        {R"(,"initiator":"proxy","error":"i/o timeout")", {"Proxies"}, true},
        {R"(,"initiator":"rule","cached":true)", {"Rule", "Cache"}, false},
        {R"(,"initiator":"direct")", {"Direct"}, false},
        {"", {}, false},
    };
    for (const Case &c : cases) {
        const DnsQuery query = queryFrom(c.extra);
        EXPECT_EQ(query.resultTags(), c.resultTags) << c.extra;
        EXPECT_EQ(query.tags(), QList<QString>{"AAAA"} + c.resultTags) << c.extra;
        EXPECT_EQ(query.isFailed(), c.failed) << c.extra;
    }

    const DnsQuery query = queryFrom(R"(,"initiator":"app","upstream":"u","answers":["a1","a2"],"rcode":"NXDOMAIN",
                                        "error":"e")");
    // NXDOMAIN appears twice, once among the tags and once as the rcode itself. The answers are
    // added one by one at the end.
    EXPECT_EQ(query.searchFields(),
              (SearchFields{"example.com", "AAAA", "App", "NXDOMAIN", "NXDOMAIN", "u", "e", "a1", "a2"}));
}

} // namespace
