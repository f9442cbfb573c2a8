/*
 * Tests the WebDAV transport, the client, the failure type and the Digest challenge parser, mostly
 * against small HTTP servers with scripted replies. A handler lambda picks each reply, runTask
 * drives one operation to its Outcome, and the test then reads what the server recorded in
 * requests(). Expected failures pass through davFailure, which turns the stored exception into a
 * DAVException to compare. Handlers capture locals or fixture members by reference, so assigning
 * to one changes how the server behaves from the next request on. The tests do not clear the
 * recorded requests, so counts and indexes add up over a whole test.
 */
#include "app/common/files/file_ops.h"
#include "app/common/net/dav_client.h"
#include "app/common/net/network_errors.h"
#include "app/models/dav_props.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_env.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The default user and password reappear as the literal alice:s3cret in the Basic assertion of the
// first request test, so both have to change together.
DAVProps davPropsFor(const QString &uri, const QString &user = QStringLiteral("alice"),
                     const QString &password = QStringLiteral("s3cret"))
{
    DAVProps props;
    props.uri = uri;
    props.user = user;
    props.password = password;
    return props;
}

// The failure a task ended with as a WebDAV failure; fails the test when it
// is not one.
template <class T>
std::optional<DAVException> davFailure(const Outcome<T> &outcome)
{
    // An exception_ptr cannot be inspected in place, so it is thrown again and sorted by the
    // handlers.
    try {
        if (outcome.error)
            std::rethrow_exception(outcome.error);
    } catch (const DAVException &e) {
        // Returned as a copy, because callers often pass a temporary Outcome that is gone before
        // they look at the failure.
        return e;
    } catch (const std::exception &e) {
        // ADD_FAILURE records the failure but lets the test go on, so callers must check the
        // result with ASSERT_TRUE before they dereference it.
        ADD_FAILURE() << "expected a WebDAV failure, got " << e.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "expected a WebDAV failure, the task succeeded";
    return std::nullopt;
}

// Gives lower-case hex, not the 16 raw bytes, because Digest joins the inner hashes as hex text
// before it hashes them again.
QString davMd5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The items of a Digest authorization value in their order: name, value,
// and whether the value was quoted.
struct DigestItem
{
    QString name;
    QString value;
    // Kept because a Digest header quotes some values and leaves others bare, and one test checks
    // which is which.
    bool quoted = false;
};

// A header of another scheme, or none at all, gives an empty list, which DigestServerTest takes as
// "not answered".
QList<DigestItem> digestItems(const QByteArray &header)
{
    QList<DigestItem> items;
    if (!header.startsWith("Digest "))
        return items;
    // Group 1 is the name, group 2 a quoted value, group 3 a bare one that ends at a comma or
    // space. So realm="larkmoor@test" fills group 2 and nc=00000001 fills group 3. An escaped
    // quote would end the value early, so this suits only headers without one.
    static const QRegularExpression item(QStringLiteral(R"re((\w+)=(?:"([^"]*)"|([^,\s]+)))re"));
    // The 7 drops "Digest " with its space, so the scheme word is not part of what is matched.
    for (auto it = item.globalMatch(QString::fromUtf8(header.mid(7))); it.hasNext();) {
        const auto match = it.next();
        // A group that took no part starts at -1. Testing the position rather than the text keeps
        // an empty quoted value counted as quoted.
        const bool quoted = match.capturedStart(2) >= 0;
        items.append({match.captured(1), quoted ? match.captured(2) : match.captured(3), quoted});
    }
    return items;
}

QString itemValue(const QList<DigestItem> &items, const char *name)
{
    for (const DigestItem &item : items) {
        if (item.name == QLatin1String(name))
            return item.value;
    }
    // A visible marker instead of an empty string lets a failed comparison tell an absent item
    // from an empty one.
    return QStringLiteral("<missing>");
}

TestReply davReply(int status, HttpHeaderList headers = {}, QByteArray body = {})
{
    return TestReply{status, std::move(headers), std::move(body)};
}

// Offers both auth and auth-int, and the client is expected to settle on auth. The nonce text
// abc123 is what DigestServerTest::challenge() replaces, and the realm is hashed in its answers(),
// so neither can change here alone.
const QByteArray kDavChallenge =
    R"(Digest realm="larkmoor@test", qop="auth,auth-int", algorithm=MD5, nonce="abc123", opaque="op4que")";

// Needs no server, since resolve only computes an address. The cases fix these rules: user info,
// query and fragment of the base are dropped, its port is kept, repeated slashes shrink to one,
// and the last segment of a base without a trailing slash stays, so /dav plus /Larkmoor/my
// backup.zip keeps its /dav.
TEST(DAVTransportAddress, KeepsTheBaseOriginAndJoinsPathSegments)
{
    struct Case
    {
        const char *base;
        const char *path;
        // Decides the trailing slash of the result: true turns /Larkmoor into /Larkmoor/, while a
        // file path gets none.
        bool collection;
        const char *expected;
    };
    const Case cases[] = {
        {"https://h/remote/dav/", "/", true, "https://h/remote/dav/"},
        {"https://h/remote/dav/", "/Larkmoor", true, "https://h/remote/dav/Larkmoor/"},
        {"https://h/remote/dav/", "/Larkmoor/backup.zip", false, "https://h/remote/dav/Larkmoor/backup.zip"},
        {"https://u:p@h:8443/dav?x=1#f", "/Larkmoor/my backup.zip", false,
         "https://h:8443/dav/Larkmoor/my%20backup.zip"},
        {"http://h", "/", true, "http://h/"},
        {"http://h//a//b/", "x//y", false, "http://h/a/b/x/y"},
    };
    for (const Case &c : cases) {
        const DAVTransport transport(QString(), QString(), QUrl(QString::fromUtf8(c.base)));
        // Compared fully encoded, so that a space must show up as %20 and not as a readable blank.
        EXPECT_EQ(transport.resolve(QString::fromUtf8(c.path), c.collection).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.expected))
            << c.base << " + " << c.path;
    }
}

// One round trip through the client: ping sends OPTIONS, upload sends MKCOL and then PUT, download
// sends GET. That makes exactly four requests when no challenge or redirect comes between.
TEST(DAVClientRequests, GoToTheBaseTheFolderAndTheFileWithBasicAuthorization)
{
    // Keyed by the raw request target, so the download gets the bytes back only if it asks for the
    // very address the upload used; otherwise it meets a 404.
    QMap<QByteArray, QByteArray> stored;
    TestHttpServer server([&stored](const ReceivedRequest &request) {
        if (request.method == "PUT") {
            stored.insert(request.target, request.body);
            return davReply(201);
        }
        if (request.method == "GET")
            return stored.contains(request.target) ? davReply(200, {}, stored.value(request.target)) : davReply(404);
        return davReply(request.method == "MKCOL" ? 201 : 200);
    });
    ASSERT_TRUE(server.start());
    QTemporaryDir dir(testenv::homeDir() + QStringLiteral("/dav-XXXXXX"));
    const QString local = dir.filePath(QStringLiteral("backup.zip"));
    QByteArray bytes;
    // 7 shares no factor with 256, so the values run through all 256 bytes, zeros and line breaks
    // included, before they repeat. At 70'000 bytes the body is also larger than 64 KiB.
    for (int i = 0; i < 70'000; ++i)
        bytes.append(char(i * 7));
    filetest::put(local, bytes);
    // The blanks around the address check that the client trims it; the targets compared below
    // come out right only if it does.
    const DAVClient client(davPropsFor(QStringLiteral("  ") + server.url(QStringLiteral("/remote/dav/")) + u' '));
    EXPECT_EQ(client.backupFile(), QStringLiteral("/Larkmoor/backup.zip"));

    EXPECT_EQ(runTask(client.ping()).value, true);
    ASSERT_TRUE(runTask(client.upload(local)).value);
    // The folder "fetched" does not exist yet, so the download has to create it.
    const QString fetched = dir.filePath(QStringLiteral("fetched/copy.zip"));
    ASSERT_TRUE(runTask(client.download(fetched)).value);
    EXPECT_EQ(filetest::contentOf(fetched), bytes);
    // Only the owner may read or write the fetched backup.
    EXPECT_EQ(filetest::modeOf(fetched), 0600);

    const QList<ReceivedRequest> &requests = server.requests();
    // Has to be an ASSERT: the loop below indexes four entries and must not run on a shorter list.
    ASSERT_EQ(requests.size(), 4);
    const std::pair<const char *, const char *> expected[] = {
        {"OPTIONS", "/remote/dav/"},
        {"MKCOL", "/remote/dav/Larkmoor/"},
        {"PUT", "/remote/dav/Larkmoor/backup.zip"},
        {"GET", "/remote/dav/Larkmoor/backup.zip"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[i].method, expected[i].first);
        EXPECT_EQ(requests[i].target, expected[i].second);
        // Basic goes with the first request, before any challenge.
        EXPECT_EQ(requests[i].header("authorization"), "Basic " + QByteArray("alice:s3cret").toBase64());
    }
    const ReceivedRequest &put = requests[2];
    EXPECT_EQ(put.header("content-type"), "application/octet-stream");
    EXPECT_EQ(put.header("content-length"), QByteArray::number(bytes.size()));
    // Counted over the raw header list, whatever the case of the name, so that a second
    // content-length field would show up.
    EXPECT_EQ(std::count_if(put.headers.begin(), put.headers.end(),
                            [](const auto &field) { return field.first.compare("content-length", Qt::CaseInsensitive) == 0; }),
              1);
    EXPECT_EQ(put.body, bytes);
}

// Three failures in a row on one server: the local file is missing, the folder is refused, the
// remote file is missing. PUT would be answered with 201, so only a missing PUT request shows that
// the upload stopped in time.
TEST(DAVClientRequests, UploadStopsBeforeThePutAndDownloadWritesNothingOnFailure)
{
    int mkcolStatus = 201;
    TestHttpServer server([&mkcolStatus](const ReceivedRequest &request) {
        if (request.method == "MKCOL")
            return davReply(mkcolStatus);
        return davReply(request.method == "GET" ? 404 : 201);
    });
    ASSERT_TRUE(server.start());
    QTemporaryDir dir(testenv::homeDir() + QStringLiteral("/dav-XXXXXX"));
    const DAVClient client(davPropsFor(server.url(QStringLiteral("/dav"))));

    // The local file is read after the folder is made.
    const auto missing = runTask(client.upload(dir.filePath(QStringLiteral("absent.zip"))));
    ASSERT_TRUE(missing.error);
    EXPECT_THROW(std::rethrow_exception(missing.error), FileSystemException);
    // The single request is the MKCOL, so the missing file was noticed before any PUT went out.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().last().method, "MKCOL");

    const QString local = dir.filePath(QStringLiteral("backup.zip"));
    // The file now exists, which leaves the refused MKCOL as the only reason for the next upload
    // to fail.
    filetest::put(local, "zip");
    mkcolStatus = 409;
    const auto refused = runTask(client.upload(local));
    const auto failure = davFailure(refused);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->toString(), QStringLiteral("WebDAV MKCOL /Larkmoor failed: 409 Conflict"));
    // One MKCOL from the first upload and one from this one; a PUT would make it three.
    EXPECT_EQ(server.requests().size(), 2);

    const QString target = dir.filePath(QStringLiteral("download.zip"));
    const auto notFound = davFailure(runTask(client.download(target)));
    ASSERT_TRUE(notFound);
    EXPECT_EQ(notFound->statusCode(), 404);
    // A 404 must not leave an empty or partial file behind that could pass for a backup.
    EXPECT_FALSE(filetest::exists(target));
}

// An upload makes its folder each time, so a folder that is already there must count as success.
// WebDAV servers report that with 405, which is why this one 4xx status passes while 404 and 409
// fail.
TEST(DAVClientRequests, MkcolAcceptsAnExistingFolder)
{
    // Read by the handler at each request, so the loop sets it before it runs the operation.
    int status = 0;
    TestHttpServer server([&status](const ReceivedRequest &) { return davReply(status); });
    ASSERT_TRUE(server.start());
    const DAVTransport transport(QString(), QString(), QUrl(server.url(QStringLiteral("/"))));
    struct Case
    {
        int status;
        const char *failure; // nothing: success
    };
    const Case cases[] = {
        {200, nullptr},
        {201, nullptr},
        {204, nullptr},
        {405, nullptr},
        {409, "WebDAV MKCOL /Larkmoor failed: 409 Conflict"},
        {404, "WebDAV MKCOL /Larkmoor failed: 404 Not Found"},
    };
    for (const Case &c : cases) {
        status = c.status;
        const auto outcome = runTask(transport.mkcol());
        if (!c.failure) {
            EXPECT_TRUE(outcome.value) << c.status;
            continue;
        }
        const auto failure = davFailure(outcome);
        ASSERT_TRUE(failure) << c.status;
        EXPECT_EQ(failure->toString(), QString::fromUtf8(c.failure));
        EXPECT_EQ(failure->statusCode(), c.status);
    }
}

// The text is built from whatever is known. With a status, the trimmed message follows the number,
// and a blank one is left out: 404 with two spaces ends in "404". Without a status the message
// stands alone, and with neither the text says "no response".
TEST(DAVException, TextNamesTheOperationAndHowItEnded)
{
    struct Case
    {
        const char *method;
        const char *path;
        // Empty when the operation ended without an HTTP status.
        std::optional<int> status;
        std::optional<QString> message;
        const char *text;
    };
    const Case cases[] = {
        {"MKCOL", "/Larkmoor", 409, QStringLiteral(" Conflict "), "WebDAV MKCOL /Larkmoor failed: 409 Conflict"},
        {"PUT", "/Larkmoor/b.zip", 500, std::nullopt, "WebDAV PUT /Larkmoor/b.zip failed: 500"},
        {"GET", "/Larkmoor/b.zip", 404, QStringLiteral("  "), "WebDAV GET /Larkmoor/b.zip failed: 404"},
        {"OPTIONS", "/", std::nullopt, QStringLiteral("Broken"), "WebDAV OPTIONS / failed: Broken"},
        {"OPTIONS", "/", std::nullopt, std::nullopt, "WebDAV OPTIONS / failed: no response"},
    };
    for (const Case &c : cases) {
        const DAVException failure(QString::fromUtf8(c.method), QString::fromUtf8(c.path), c.status, c.message);
        EXPECT_EQ(failure.toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(QString::fromUtf8(failure.what()), QString::fromUtf8(c.text));
        EXPECT_EQ(failure.webDavStatusCode(), c.status);
    }
    // The user-facing text depends on the status: 401 reads as denied access, while a failure
    // without a status reads as a connection problem.
    EXPECT_EQ(networkErrorMessage(DAVException(QStringLiteral("PUT"), QStringLiteral("/x"), 401)),
              QStringLiteral("The server denied access (HTTP 401). The link may have expired, or the credentials "
                             "are wrong"));
    EXPECT_EQ(networkErrorMessage(DAVException(QStringLiteral("PUT"), QStringLiteral("/x"))),
              QStringLiteral("Couldn't connect to the server. Check your network connection or proxy settings"));
}

// Parsing walks the challenges in order and takes the first Digest one that has a nonce and whose
// algorithm is MD5 or not given. Basic, SHA-256 and MD5-sess are passed over, and no usable
// challenge gives no value.
TEST(DigestChallenge, TakesTheFirstUsableMd5Challenge)
{
    struct Case
    {
        const char *value;
        std::optional<DigestChallenge> expected;
    };
    // Gives an optional, so that a table row can hold either an expected challenge or
    // std::nullopt.
    const auto challenge = [](const char *realm, const char *nonce, std::optional<QString> qop,
                              std::optional<QString> opaque, std::optional<QString> algorithm) {
        return std::optional<DigestChallenge>(DigestChallenge{QString::fromUtf8(realm), QString::fromUtf8(nonce),
                                                              std::move(qop), std::move(opaque),
                                                              std::move(algorithm)});
    };
    const QString auth = QStringLiteral("auth");
    // The less obvious rows: the scheme word matches in either case, and a missing realm becomes
    // an empty one. A qop is reduced to "auth" if the list offers it, so " Auth " gives "auth",
    // while "auth-int" alone gives no qop. The algorithm keeps the server's spelling, so md5 stays
    // md5. Commas and a nonce=x inside a quoted realm belong to the realm and start no new item.
    const Case cases[] = {
        {kDavChallenge.constData(),
         challenge("larkmoor@test", "abc123", auth, QStringLiteral("op4que"), QStringLiteral("MD5"))},
        {R"(digest nonce="n", qop="auth-int")", challenge("", "n", std::nullopt, std::nullopt, std::nullopt)},
        {R"(Digest realm="r", nonce=n, qop=" Auth ", algorithm=md5)",
         challenge("r", "n", auth, std::nullopt, QStringLiteral("md5"))},
        {R"(Basic realm="b", Digest realm="r", nonce="n")", challenge("r", "n", std::nullopt, std::nullopt, std::nullopt)},
        {R"(Digest realm="a", nonce="1", algorithm=SHA-256, Digest realm="b", nonce="2", algorithm=MD5)",
         challenge("b", "2", std::nullopt, std::nullopt, QStringLiteral("MD5"))},
        {R"(Digest realm="say \"hi\", nonce=x", nonce="n")",
         challenge(R"(say "hi", nonce=x)", "n", std::nullopt, std::nullopt, std::nullopt)},
        {R"(Digest realm="r")", std::nullopt},
        {R"(Basic realm="x")", std::nullopt},
        {R"(Digest realm="r", nonce="n", algorithm=MD5-sess)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto parsed = DigestChallenge::parse(QString::fromUtf8(c.value));
        // Both sides must agree on having a value before either is dereferenced below.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.value;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->realm, c.expected->realm) << c.value;
        EXPECT_EQ(parsed->nonce, c.expected->nonce) << c.value;
        EXPECT_EQ(parsed->qop, c.expected->qop) << c.value;
        EXPECT_EQ(parsed->opaque, c.expected->opaque) << c.value;
        EXPECT_EQ(parsed->algorithm, c.expected->algorithm) << c.value;
    }
}

// Without a qop the response is the MD5 of HA1:nonce:HA2, and the header carries no nc or cnonce.
// The request count of 1 passed in therefore leaves no trace in the result, and absent opaque and
// algorithm values are left out too.
TEST(DigestChallenge, WithoutQopAnswersWithTheShortForm)
{
    const DigestChallenge challenge{QStringLiteral("r"), QStringLiteral("n")};
    const QString ha1 = davMd5(QStringLiteral("u:r:pw"));
    // The query belongs to the hashed address, so /a/b?x=1 has to be the same here and in the uri
    // item.
    const QString ha2 = davMd5(QStringLiteral("GET:/a/b?x=1"));
    EXPECT_EQ(challenge.authorize("GET", 1, QStringLiteral("pw"), QUrl(QStringLiteral("https://h/a/b?x=1")),
                                  QStringLiteral("u")),
              QStringLiteral(R"(Digest username="u", realm="r", nonce="n", uri="/a/b?x=1", response="%1")")
                  .arg(davMd5(ha1 + QStringLiteral(":n:") + ha2)));
}

// A server that wants Digest: every request without a valid answer to its
// current challenge gets a 401 with that challenge.
class DigestServerTest : public ::testing::Test
{
protected:
    // The handler reads the nonce at each request. A Basic header, no header, an outdated nonce
    // and a wrong response are all answered alike, with a 401 and the current challenge.
    void SetUp() override
    {
        server.setHandler([this](const ReceivedRequest &request) {
            const QList<DigestItem> items = digestItems(request.header("authorization"));
            if (items.isEmpty() || itemValue(items, "nonce") != nonce || !answers(request, items))
                return davReply(401, {{"WWW-Authenticate", challenge()}});
            return davReply(request.method == "PUT" ? 201 : 200);
        });
        ASSERT_TRUE(server.start());
    }

    // Works on a copy, because replace changes the array in place and the constant has to stay as
    // it is.
    QByteArray challenge() const { return QByteArray(kDavChallenge).replace("abc123", nonce.toUtf8()); }

    // The response a server computes from the request's own items.
    bool answers(const ReceivedRequest &request, const QList<DigestItem> &items) const
    {
        // The realm is the one in kDavChallenge. With another realm here each answer would be
        // refused, even with the right password.
        const QString ha1 = davMd5(QStringLiteral("alice:larkmoor@test:s3cret"));
        const QString ha2 = davMd5(QString::fromUtf8(request.method) + u':' + QString::fromUtf8(request.target));
        // The form with a qop: HA1:nonce:nc:cnonce:auth:HA2. An item the client left out enters as
        // "<missing>". The server does not judge whether nc goes up; the tests check the counter
        // themselves.
        const QString expected = davMd5(ha1 + u':' + nonce + u':' + itemValue(items, "nc") + u':' +
                                        itemValue(items, "cnonce") + QStringLiteral(":auth:") + ha2);
        // The uri item must equal the target actually requested, not merely fit the hash.
        return itemValue(items, "uri") == QString::fromUtf8(request.target) &&
            itemValue(items, "response") == expected;
    }

    TestHttpServer server;
    // The only nonce the server accepts. Assigning a new one makes the challenge a client holds
    // outdated.
    QString nonce = QStringLiteral("abc123");
};

// The five requests in order: OPTIONS with Basic, refused; OPTIONS with Digest and nc 1; MKCOL
// with nc 2; PUT with nc 3 on the outdated nonce, refused; PUT with the new nonce and nc 1 again.
TEST_F(DigestServerTest, OneRetryAnswersTheChallengeAndLaterRequestsCountOn)
{
    // One transport serves the whole test, since it carries the adopted challenge and the counter
    // from one operation to the next even though it is const.
    const DAVTransport transport(QStringLiteral("alice"), QStringLiteral("s3cret"),
                                 QUrl(server.url(QStringLiteral("/remote/dav/"))));
    ASSERT_TRUE(runTask(transport.options()).value);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[0].header("authorization").startsWith("Basic "));

    const QList<DigestItem> first = digestItems(server.requests()[1].header("authorization"));
    // Reduces the header to its shape: each name in order, with ="" added where the value was
    // quoted. This pins algorithm, qop and nc as bare values, a difference itemValue would not
    // show.
    QStringList names;
    for (const DigestItem &item : first)
        names.append(item.name + (item.quoted ? QStringLiteral("=\"\"") : QString()));
    EXPECT_EQ(names.join(u' '), QStringLiteral(R"(username="" realm="" nonce="" uri="" response="" algorithm )"
                                               R"(opaque="" qop nc cnonce="")"));
    EXPECT_EQ(itemValue(first, "username"), QStringLiteral("alice"));
    EXPECT_EQ(itemValue(first, "realm"), QStringLiteral("larkmoor@test"));
    EXPECT_EQ(itemValue(first, "uri"), QStringLiteral("/remote/dav/"));
    EXPECT_EQ(itemValue(first, "algorithm"), QStringLiteral("MD5"));
    EXPECT_EQ(itemValue(first, "opaque"), QStringLiteral("op4que"));
    EXPECT_EQ(itemValue(first, "qop"), QStringLiteral("auth"));
    // The counter is written as eight digits with leading zeros, and it enters the hash in the
    // same form.
    EXPECT_EQ(itemValue(first, "nc"), QStringLiteral("00000001"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(itemValue(first, "cnonce")).hasMatch())
        << itemValue(first, "cnonce").toStdString();

    // The transport stays on Digest: the next operation needs no retry.
    ASSERT_TRUE(runTask(transport.mkcol()).value);
    ASSERT_EQ(server.requests().size(), 3);
    const QList<DigestItem> second = digestItems(server.requests()[2].header("authorization"));
    EXPECT_EQ(itemValue(second, "nc"), QStringLiteral("00000002"));
    EXPECT_EQ(itemValue(second, "uri"), QStringLiteral("/remote/dav/Larkmoor/"));
    // A fresh cnonce goes with each of these requests, even while the nonce stays the same.
    EXPECT_NE(itemValue(second, "cnonce"), itemValue(first, "cnonce"));

    // A new challenge in a later operation replaces the old one.
    nonce = QStringLiteral("def456");
    ASSERT_TRUE(runTask(transport.put(QStringLiteral("/Larkmoor/backup.zip"), "bytes")).value);
    ASSERT_EQ(server.requests().size(), 5);
    // The refused attempt used up a count of the old nonce.
    EXPECT_EQ(itemValue(digestItems(server.requests()[3].header("authorization")), "nc"), QStringLiteral("00000003"));
    const QList<DigestItem> renewed = digestItems(server.requests()[4].header("authorization"));
    EXPECT_EQ(itemValue(renewed, "nonce"), QStringLiteral("def456"));
    // The counter belongs to a nonce, so a new nonce starts it at 1 again.
    EXPECT_EQ(itemValue(renewed, "nc"), QStringLiteral("00000001"));
    // The retry has to send the body once more, not only the headers.
    EXPECT_EQ(server.requests()[4].body, "bytes");
}

// This server refuses each wrong answer with another usable challenge, so only the limit of one
// retry per operation ends the exchange: Basic is refused, Digest is refused, then the 401 becomes
// the failure.
TEST_F(DigestServerTest, AWrongPasswordEndsAfterOneRetry)
{
    const DAVTransport transport(QStringLiteral("alice"), QStringLiteral("wrong"),
                                 QUrl(server.url(QStringLiteral("/"))));
    const auto failure = davFailure(runTask(transport.options()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->toString(), QStringLiteral("WebDAV OPTIONS / failed: 401 Unauthorized"));
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(DigestServerTest, WithoutCredentialsNoAuthorizationIsSent)
{
    const DAVTransport transport(QString(), QString(), QUrl(server.url(QStringLiteral("/"))));
    const auto failure = davFailure(runTask(transport.options()));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->statusCode(), 401);
    // Two requests, because the challenge is adopted and the request repeated even though there
    // are no credentials to answer it with.
    ASSERT_EQ(server.requests().size(), 2);
    for (const ReceivedRequest &request : server.requests())
        EXPECT_FALSE(request.hasHeader("authorization"));
}

// The counterpart to the single retry: if parsing yields no challenge, repeating the request could
// not change the outcome, so the first 401 is final. The cases are no header, another scheme,
// another algorithm and a missing nonce.
TEST(DAVChallengeRetry, IsNotMadeForAChallengeThatIsNotAdopted)
{
    QByteArray header;
    TestHttpServer server([&header](const ReceivedRequest &) {
        return header.isEmpty() ? davReply(401) : davReply(401, {{"WWW-Authenticate", header}});
    });
    ASSERT_TRUE(server.start());
    const QByteArray cases[] = {
        "",
        R"(Basic realm="x")",
        R"(Digest realm="r", nonce="n", algorithm=SHA-256)",
        R"(Digest realm="r", qop="auth")",
    };
    for (const QByteArray &value : cases) {
        header = value;
        // The server is shared by all cases, so each one counts only the requests added since this
        // point.
        const qsizetype before = server.requests().size();
        // A new transport for each case, so that nothing learned from one challenge can reach the
        // next.
        const DAVTransport transport(QStringLiteral("alice"), QStringLiteral("s3cret"),
                                     QUrl(server.url(QStringLiteral("/"))));
        const auto failure = davFailure(runTask(transport.options()));
        ASSERT_TRUE(failure) << value.constData();
        EXPECT_EQ(failure->statusCode(), 401);
        EXPECT_EQ(server.requests().size() - before, 1) << value.constData();
    }
}

// The upload goes from the origin to the other server by a 302 and back to the origin by a 308.
// Authorization is left out at the other server and sent again at the origin, and both redirects
// keep the PUT method and the body.
TEST(DAVRedirects, CredentialsGoOnlyToTheOriginAndTheBodyFollows)
{
    // Declared before the origin because the origin's handler captures it; its own handler refers
    // back to the origin and so can only be set afterwards.
    TestHttpServer elsewhere;
    TestHttpServer origin([&elsewhere](const ReceivedRequest &request) {
        if (request.target == "/dav/Larkmoor/backup.zip")
            return davReply(302, {{"Location", elsewhere.url(QStringLiteral("/moved")).toUtf8()}});
        return davReply(201);
    });
    // The address is asked for when a request arrives, by which time both servers have been
    // started.
    elsewhere.setHandler([&origin](const ReceivedRequest &) {
        return davReply(308, {{"Location", origin.url(QStringLiteral("/dav/final")).toUtf8()}});
    });
    ASSERT_TRUE(origin.start());
    ASSERT_TRUE(elsewhere.start());
    const DAVTransport transport(QStringLiteral("alice"), QStringLiteral("s3cret"),
                                 QUrl(origin.url(QStringLiteral("/dav"))));
    ASSERT_TRUE(runTask(transport.put(QStringLiteral("/Larkmoor/backup.zip"), "archive")).value);

    ASSERT_EQ(origin.requests().size(), 2);
    ASSERT_EQ(elsewhere.requests().size(), 1);
    const QByteArray basic = "Basic " + QByteArray("alice:s3cret").toBase64();
    EXPECT_EQ(origin.requests()[0].header("authorization"), basic);
    EXPECT_FALSE(elsewhere.requests()[0].hasHeader("authorization"));
    EXPECT_EQ(origin.requests()[1].target, "/dav/final");
    EXPECT_EQ(origin.requests()[1].header("authorization"), basic);
    for (const ReceivedRequest &request : {origin.requests()[1], elsewhere.requests()[0]}) {
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.body, "archive");
    }
}

// With redirects at 5, the first request and /hop/1 to /hop/5 make 6 requests, and the last one
// brings the content. With 6, the same 6 requests are sent, but /hop/5 answers with another
// redirect that is no longer followed.
TEST(DAVRedirects, FiveAreFollowedAndTheSixthFails)
{
    int redirects = 0;
    TestHttpServer server([&redirects](const ReceivedRequest &request) {
        // "/hop/3" gives 3, as the 5 skips "/hop/"; the first request has another path and counts
        // as hop 0.
        const int hop = request.target.startsWith("/hop/") ? request.target.mid(5).toInt() : 0;
        if (hop < redirects)
            return davReply(302, {{"Location", "/hop/" + QByteArray::number(hop + 1)}});
        return davReply(200, {}, "content");
    });
    ASSERT_TRUE(server.start());
    const DAVTransport transport(QString(), QString(), QUrl(server.url(QStringLiteral("/"))));

    redirects = 5;
    const auto followed = runTask(transport.get(QStringLiteral("/Larkmoor/backup.zip")));
    EXPECT_EQ(followed.value, QByteArray("content"));
    EXPECT_EQ(server.requests().size(), 6);

    redirects = 6;
    const auto failure = davFailure(runTask(transport.get(QStringLiteral("/Larkmoor/backup.zip"))));
    ASSERT_TRUE(failure);
    // The failure names the path the caller asked for, not the hop where the chain ended.
    EXPECT_EQ(failure->toString(), QStringLiteral("WebDAV GET /Larkmoor/backup.zip failed: 302 Found"));
    // 6 from the first download and 6 from this one.
    EXPECT_EQ(server.requests().size(), 12);
}

// A redirect that cannot be followed is reported with its own status, here 301, after a single
// request.
TEST(DAVRedirects, WithoutAUsableLocationTheRedirectIsTheFailure)
{
    HttpHeaderList headers;
    TestHttpServer server([&headers](const ReceivedRequest &) { return davReply(301, headers); });
    ASSERT_TRUE(server.start());
    const DAVTransport transport(QString(), QString(), QUrl(server.url(QStringLiteral("/"))));
    // No Location, an empty one, a scheme other than HTTP, and an address that does not parse.
    const HttpHeaderList cases[] = {
        {},
        {{"Location", ""}},
        {{"Location", "ftp://127.0.0.1/backup.zip"}},
        {{"Location", "http://[broken/"}},
    };
    for (const HttpHeaderList &c : cases) {
        headers = c;
        const qsizetype before = server.requests().size();
        const auto failure = davFailure(runTask(transport.options()));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->statusCode(), 301);
        EXPECT_EQ(server.requests().size() - before, 1);
    }
}

// ping turns a connection failure into false and one log line, so a caller of ping sees no
// exception. The transport's own options() still ends with that failure, which the last check
// reads.
TEST(DAVClientPing, AnswersFalseAndLogsWhenNoServerAnswers)
{
    const QString url = TestHttpServer::closedUrl(QStringLiteral("/dav/"));
    ASSERT_FALSE(url.isEmpty());
    // Created before the ping, so that the line it logs is captured.
    LogCapture log;
    const DAVClient client(davPropsFor(url));
    EXPECT_EQ(runTask(client.ping()).value, false);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] dav ping error HttpException(connectionError")))
        << log.lines().first().toStdString();

    // Failures of the HTTP client itself pass through unchanged.
    const auto outcome = runTask(client.transport().options());
    // The failure keeps its HTTP kind rather than becoming a DAVException, so callers of the
    // transport have to expect both types.
    EXPECT_EQ(outcome.httpFailure().kind(), HttpFailureKind::connectionError);
}

} // namespace
