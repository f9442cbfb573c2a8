// The count of requests in flight: a request counts from the moment it is
// sent until it ends, however it ends, and the count tells it has gone back
// to none once, after the last one; who waits for that on the event loop
// finds the answer already handed to the awaiter.

#include "app/common/net/http_activity.h"
#include "app/common/net/http_overrides.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Counts the times the count went back to none while it lives.
class IdleCount
{
public:
    // Connects to the one counter the whole process shares. The lambda holds this, so the object
    // must keep its address while connected: copying is deleted, and the destructor disconnects
    // before _count goes away.
    IdleCount()
    {
        _connection = QObject::connect(&httpActivity(), &HttpActivity::idle, [this] { ++_count; });
    }
    ~IdleCount() { QObject::disconnect(_connection); }
    IdleCount(const IdleCount &) = delete;
    IdleCount &operator=(const IdleCount &) = delete;

    [[nodiscard]] int count() const { return _count; }

private:
    QMetaObject::Connection _connection;
    int _count = 0;
};

class HttpActivityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The counter outlives a single test, so each test first waits until nothing is in flight.
        // Otherwise a leftover request would spoil the exact counts checked below.
        ASSERT_TRUE(spinUntil([] { return httpActivity().isIdle(); }));
    }

    [[nodiscard]] QUrl url(const QString &path) const { return QUrl(server.url(path)); }

    // Three kinds of target: /missing gets a 404, a target starting with /held stays open until
    // answerHeld() is called, and the rest get 200. The prefix match lets one test hold several
    // requests apart, such as /held/a and /held/b.
    TestHttpServer server{[](const ReceivedRequest &request) {
        if (request.target == "/missing")
            return TestReply{404, {}, "gone"};
        if (request.target.startsWith("/held"))
            return TestReply{.hold = true};
        return TestReply{200, {}, "answer"};
    }};
    // Declared after the server, so it is destroyed first and its requests end while the server
    // still exists. The pointer is owned here so that a case can end the manager in the middle of
    // a request.
    std::unique_ptr<QNetworkAccessManager> manager{BrannockHttpOverrides::createNetworkAccessManager(nullptr)};
};

struct EndCase
{
    const char *name;
    QString path;
    // Ends the held request; nothing for a request that ends by itself.
    std::function<void(TestHttpServer &, std::unique_ptr<QNetworkAccessManager> &, CancelToken &)> end;
    // Whether the outcome carries a value. A 404 does not count as answered, although the server
    // replied.
    bool answered;
};

TEST_F(HttpActivityTest, ARequestCountsUntilItEndsHoweverItEnds)
{
    const EndCase cases[] = {
        {"answered", QStringLiteral("/ok"), {}, true},
        {"failed with a status", QStringLiteral("/missing"), {}, false},
        {"invalid address", QString(), {}, false},
        {"answered once held", QStringLiteral("/held"),
         [](TestHttpServer &s, std::unique_ptr<QNetworkAccessManager> &, CancelToken &) {
             // The loop calls this only after the held request has arrived, so the newest entry in
             // the server's list is the one to answer.
             ASSERT_TRUE(s.answerHeld(s.requests().size() - 1, TestReply{200, {}, "late"}));
         },
         true},
        {"cancelled", QStringLiteral("/held"),
         [](TestHttpServer &, std::unique_ptr<QNetworkAccessManager> &, CancelToken &t) {
             t.cancel();
         },
         false},
        {"its manager ended", QStringLiteral("/held"),
         [](TestHttpServer &, std::unique_ptr<QNetworkAccessManager> &m, CancelToken &) {
             m.reset();
         },
         false},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A case that ends the manager leaves this pointer null, so a case that runs after it
        // needs a new one before a client can be built.
        if (!manager)
            manager.reset(BrannockHttpOverrides::createNetworkAccessManager(nullptr));
        CancelToken caseToken;
        const HttpClient client(manager.get());
        // Made before the request is sent, so that even a request which ends at once is noticed,
        // and made anew for each case so that it starts from 0.
        const IdleCount idle;
        // The server's list keeps growing over the cases, so arrival is judged against its size
        // before this request.
        const qsizetype received = server.requests().size();

        std::optional<Outcome<HttpResponse>> outcome;
        QCoro::Task<> running =
            capture(client.get(c.path.isEmpty() ? QUrl(QStringLiteral("http://")) : url(c.path), &caseToken),
                    outcome);
        if (c.end) {
            // Once the server has the request and holds it, the state is certain: one in flight,
            // no signal yet and no outcome. Without this wait the checks would race with the
            // sending.
            ASSERT_TRUE(spinUntil([&] { return server.requests().size() == received + 1; }));
            EXPECT_EQ(httpActivity().inFlight(), 1);
            EXPECT_EQ(idle.count(), 0);
            EXPECT_FALSE(outcome);
            c.end(server, manager, caseToken);
        }

        // The outcome is checked right after this wait, with no further turn of the loop in
        // between, so an answer handed over later than the count would fail the test.
        ASSERT_TRUE(spinUntil([] { return httpActivity().isIdle(); }));
        ASSERT_TRUE(outcome) << "the awaiter has its answer when the count is back to none";
        EXPECT_EQ(bool(outcome->value), c.answered);
        // Exactly one also holds for the address without a host: that request is counted and ended
        // like the others, not passed over.
        EXPECT_EQ(idle.count(), 1);
    }
}

TEST_F(HttpActivityTest, TheCountIsBackToNoneOnlyAfterTheLastRequestEnds)
{
    const HttpClient client(manager.get());
    const IdleCount idle;
    std::optional<Outcome<HttpResponse>> first;
    std::optional<Outcome<HttpResponse>> second;
    QCoro::Task<> a = capture(client.get(url(QStringLiteral("/held/a"))), first);
    QCoro::Task<> b = capture(client.get(url(QStringLiteral("/held/b"))), second);
    // Both requests must be held before either is answered; otherwise the count could reach none
    // between them and signal twice.
    ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 2; }));
    EXPECT_EQ(httpActivity().inFlight(), 2);

    ASSERT_TRUE(server.answerHeld(0, TestReply{200, {}, "one"}));
    ASSERT_TRUE(spinUntil([&] { return httpActivity().inFlight() == 1; }));
    // Going from 2 to 1 gives no signal; the step from 1 to 0 further down gives the only one.
    EXPECT_EQ(idle.count(), 0);
    EXPECT_FALSE(httpActivity().isIdle());

    ASSERT_TRUE(server.answerHeld(1, TestReply{200, {}, "two"}));
    ASSERT_TRUE(spinUntil([] { return httpActivity().isIdle(); }));
    EXPECT_EQ(idle.count(), 1);
    ASSERT_TRUE(first && first->value && second && second->value);
    EXPECT_EQ(first->value->body + second->value->body, "onetwo");
}

} // namespace
