/*
 * Covers how an incoming link or a scanned QR code becomes a profile address. The parsing is
 * checked with tables of inputs, the listening by delivering links into a LinkStream to which a
 * LinkManager has subscribed. An address reaches the callback only from an install-config link
 * with a usable web address, while the log gets a masked line for every delivered link.
 */
#include "app/common/system/link_manager.h"

#include "platform/applink/link_stream.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallConfigUrlTest, TakesTheTrimmedWebAddressOfAnInstallConfigLink)
{
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {"clash://install-config?url=https%3A%2F%2Fa.example%2Fs", "https://a.example/s"},
        {"brannock://install-config?name=x&url=%20http%3A%2F%2Fa.example%2Fs%3Ft%3D1%20", "http://a.example/s?t=1"},
        {"anything://install-config?url=https://a.example/s", "https://a.example/s"}, // any scheme
        {"clash://install-config?url=%20%20", std::nullopt},
        {"clash://install-config?url=", std::nullopt},
        {"clash://install-config?name=x", std::nullopt},
        {"clash://other?url=https%3A%2F%2Fa.example%2Fs", std::nullopt},
        {"clash://install-config.example?url=https%3A%2F%2Fa.example%2Fs", std::nullopt},
        // Only web addresses are fetched.
        {"clash://install-config?url=file%3A%2F%2F%2Fetc%2Fpasswd", std::nullopt},
        {"clash://install-config?url=ftp%3A%2F%2Fa.example%2Fs", std::nullopt},
        {"clash://install-config?url=https%3A%2F%2F", std::nullopt},
        {"not a link", std::nullopt},
    };
    for (const auto &[uri, url] : cases)
        EXPECT_EQ(LinkManager::_installConfigUrl(uri), url) << uri.toStdString();
}

TEST(ProfileUrlFromQrCodesTest, TheFirstCodeWithAProfileAddressWins)
{
    using Codes = QList<std::optional<QString>>;
    // A code may hold the address itself, so ftp and ss addresses pass as they stand.
    // Install-config links are unwrapped for clash and clashmeta, but not for the scheme other. An
    // unusable code does not end the search: after not-a-web-address the next code, c.example, is
    // taken.
    const QList<std::pair<Codes, std::optional<QString>>> cases{
        {{std::nullopt, " ", "https://a.example/s"}, "https://a.example/s"},
        {{" https://a.example/s "}, "https://a.example/s"},
        {{"ftp://a.example/s"}, "ftp://a.example/s"},
        {{"ss://YWVzLTI1Ni1nY206cGFzcw@a.example:8388#x"}, "ss://YWVzLTI1Ni1nY206cGFzcw@a.example:8388#x"},
        {{"clash://install-config?url=https%3A%2F%2Fa.example%2Fs"}, "https://a.example/s"},
        {{"clashmeta://install-config?url=https%3A%2F%2Fb.example%2Fs"}, "https://b.example/s"},
        {{"clash://install-config?url=not-a-web-address", "https://c.example/s"}, "https://c.example/s"},
        {{"other://install-config?url=https%3A%2F%2Fa.example%2Fs"}, std::nullopt},
        {{"https://first.example/", "https://second.example/"}, "https://first.example/"},
        {{"hello", ""}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto &[codes, url] : cases) {
        QStringList shown;
        for (const auto &code : codes)
            shown.append(code.value_or("<absent>"));
        EXPECT_EQ(profileUrlFromQrCodes(codes), url) << shown.join(" | ").toStdString();
    }
}

class LinkManagerTest : public ::testing::Test
{
protected:
    // Declared before the manager, which is given its address, so that it is built first and
    // destroyed last.
    applink::LinkStream stream;
    LinkManager manager{&stream};
    QStringList received;
    LinkManager::LinkCallback collect = [this](const QString &url) { received.append(url); };
};

TEST_F(LinkManagerTest, PassesInstallConfigAddressesAndLogsEveryLinkMasked)
{
    manager.initAppLinksListen(collect);
    // Starts after the subscription, so the three lines counted below come from the three
    // deliveries.
    LogCapture log;
    stream.deliver("clash://install-config?url=https%3A%2F%2Fa.example%2Fs%3Ftoken%3Dsecret");
    stream.deliver("clash://install-config?url=%20%20");
    stream.deliver("https://alice:pw@a.example/page?key=secret");
    // The callback needs the complete address with its token; masking applies to the log alone.
    // The second link holds only spaces and the third is no install-config link, so neither adds
    // an entry.
    EXPECT_EQ(received, QStringList{"https://a.example/s?token=secret"});
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_EQ(log.lines()[0], "[APP] onAppLink: clash://install-config?***");
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();
        EXPECT_FALSE(line.contains("pw")) << line.toStdString();
    }
}

// Were the first subscription still active, one delivery would reach both callbacks. After destroy
// a delivery reaches none, so the count stays at 1.
TEST_F(LinkManagerTest, ListeningAgainReplacesTheSubscriptionAndDestroyEndsIt)
{
    LogCapture log;
    QStringList earlier;
    manager.initAppLinksListen([&](const QString &url) { earlier.append(url); });
    manager.initAppLinksListen(collect);
    stream.deliver("clash://install-config?url=https%3A%2F%2Fa.example%2Fs");
    EXPECT_TRUE(earlier.isEmpty());
    EXPECT_EQ(received.size(), 1);

    manager.destroy();
    stream.deliver("clash://install-config?url=https%3A%2F%2Fa.example%2Fs");
    EXPECT_EQ(received.size(), 1);
}

TEST_F(LinkManagerTest, AFailingCallbackIsLoggedAndListeningGoesOn)
{
    int calls = 0;
    manager.initAppLinksListen([&](const QString &) {
        ++calls;
        // The exception must stop inside the manager. If it escaped, deliver would throw into the
        // test and the second link would never be sent.
        throw std::runtime_error("no window");
    });
    LogCapture log;
    stream.deliver("clash://install-config?url=https%3A%2F%2Fa.example%2Fs");
    stream.deliver("clash://install-config?url=https%3A%2F%2Fa.example%2Fs");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(log.lines().contains("[APP] onAppLink failed: no window"));
}

} // namespace
