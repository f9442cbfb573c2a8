// A request whose owner ends while it is pending: it fails as cancelled, the
// coroutine that awaited it resumes and ends (nothing is left waiting and
// nothing leaks), its connection closes, and an answer the server sends
// afterwards reaches nobody. The owner ends at once after starting the
// request, or once the server holds it.

#include "app/common/net/http_overrides.h"
#include "app/common/net/lm_api.h"
#include "app/common/net/request.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/heap_watch.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace requestlifetimetest {

// How the coroutine that awaited the request saw it end.
struct Waiter
{
    bool done = false;
    std::exception_ptr failure;
};

QCoro::Task<> await(QCoro::Task<> request, std::shared_ptr<Waiter> waiter)
{
    try {
        co_await std::move(request);
    } catch (...) {
        waiter->failure = std::current_exception();
    }
    waiter->done = true;
}

template <class T>
QCoro::Task<> discarded(QCoro::Task<T> task)
{
    (void)co_await std::move(task);
}

// Something that owns requests: `send` starts one, and ending the owner
// ends it.
class Owner
{
public:
    virtual ~Owner() = default;
    [[nodiscard]] virtual QCoro::Task<> send(const QUrl &url) = 0;
};

// Tries once more at once when the request fails: from inside the end of
// the manager, where the second request must fail at once too.
QCoro::Task<> triedTwice(HttpClient client, QUrl url)
{
    bool failed = false;
    try {
        (void)co_await client.get(url);
    } catch (const HttpException &) {
        failed = true;
    }
    if (failed)
        (void)co_await client.get(url);
}

// A client over a manager of its own.
class ManagerOwner final : public Owner
{
public:
    QCoro::Task<> send(const QUrl &url) override { return triedTwice(_client, url); }

private:
    std::unique_ptr<QNetworkAccessManager> _manager{BrannockHttpOverrides::createNetworkAccessManager(nullptr)};
    HttpClient _client{_manager.get()};
};

// A token of its own over a manager that stays.
class TokenOwner final : public Owner
{
public:
    explicit TokenOwner(const HttpClient &client)
        : _client(client)
    {
    }
    QCoro::Task<> send(const QUrl &url) override { return discarded(_client.get(url, &_token)); }

private:
    HttpClient _client;
    CancelToken _token;
};

// The request service, whose managers end with it.
class ServiceOwner final : public Owner
{
public:
    QCoro::Task<> send(const QUrl &url) override { return discarded(_service.getFileResponseForUrl(url.toString())); }

private:
    Request _service;
};

// The account portal's client, a member coroutine of the object that ends.
class AccountApiOwner final : public Owner
{
public:
    explicit AccountApiOwner(const QUrl &root)
        : _api(root.toString(), QStringLiteral("1.0.1"))
    {
    }
    QCoro::Task<> send(const QUrl &) override { return discarded(_api.links({})); }

private:
    LmApi _api;
};

struct OwnerCase
{
    const char *name;
    std::function<std::unique_ptr<Owner>(const HttpClient &stays, const QUrl &root)> make;
    // The failure the awaiting coroutine sees, by its HTTP kind when it is one.
    bool httpFailure = true;
};

const OwnerCase kOwners[] = {
    {"its manager", [](const HttpClient &, const QUrl &) { return std::make_unique<ManagerOwner>(); }},
    {"its token", [](const HttpClient &stays, const QUrl &) { return std::make_unique<TokenOwner>(stays); }},
    {"the request service", [](const HttpClient &, const QUrl &) { return std::make_unique<ServiceOwner>(); }},
    {"the account client", [](const HttpClient &, const QUrl &root) { return std::make_unique<AccountApiOwner>(root); },
     false},
};

class RequestLifetimeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    TestHttpServer server{[](const ReceivedRequest &) { return TestReply{.hold = true}; }};
};

TEST_F(RequestLifetimeTest, APendingRequestEndsWithItsOwner)
{
    int round = 0;
    for (const OwnerCase &owner : kOwners) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(owner.name) + (held ? ", held by the server" : ", ended at once"));
            // A path of its own, so that a request of an earlier round that
            // is still on its way is not taken for this one's.
            const QString prefix = QStringLiteral("/round-%1/").arg(++round);
            const QUrl root(server.url(prefix));
            const auto arrived = [&]() -> std::optional<qsizetype> {
                for (qsizetype i = 0; i < server.requests().size(); ++i) {
                    if (server.requests().at(i).target.startsWith(prefix.toLatin1()))
                        return i;
                }
                return std::nullopt;
            };
            // Outlives the owner; its pool may keep a connection that the
            // cancelled request never used.
            std::unique_ptr<QNetworkAccessManager> manager(BrannockHttpOverrides::createNetworkAccessManager(nullptr));
            std::unique_ptr<Owner> made = owner.make(HttpClient(manager.get()), root);
            const auto waiter = std::make_shared<Waiter>();
            QCoro::Task<> waiting = await(made->send(root), waiter);
            if (held)
                ASSERT_TRUE(spinUntil([&] { return arrived().has_value(); }));
            made.reset();

            ASSERT_TRUE(spinUntil([&] { return waiter->done; }));
            ASSERT_TRUE(waiter->failure) << "the request succeeded";
            if (owner.httpFailure) {
                try {
                    std::rethrow_exception(waiter->failure);
                } catch (const HttpException &e) {
                    EXPECT_EQ(e.kind(), HttpFailureKind::cancel);
                } catch (...) {
                    ADD_FAILURE() << "not an HTTP client failure";
                }
            }
            if (held)
                EXPECT_TRUE(spinUntil([&] { return server.openConnections() == 0; })) << "the request still listens";
            manager.reset();
            EXPECT_TRUE(spinUntil([&] { return server.openConnections() == 0; }));
            if (const std::optional<qsizetype> index = arrived())
                EXPECT_FALSE(server.answerHeld(*index, TestReply{200, {}, "late"}));
        }
    }
    EXPECT_FALSE(heapwatch::leaksFound());
}

} // namespace requestlifetimetest
