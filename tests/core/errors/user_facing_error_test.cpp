/*
 * Pins down which single sentence a user gets for a captured failure. Failures go in as exception
 * pointers and the chosen text is compared. With an empty message lookup the sentences read as
 * their keys and arguments, so the first tests check the choice of rule apart from its wording;
 * the last test loads the English catalogue and checks the wording itself. Exceptions that fit two
 * rules at once settle the order: network, blocked launch, age key, then the core's own code.
 */
#include "app/core/errors/user_facing_error.h"
#include "app/common/files/age_secret_key_required.h"
#include "app/foundation/text/message_lookup.h"
#include "app/common/net/http_client.h"
#include "app/common/net/network_errors.h"
#include "app/core/core_method.h"
#include "app/core/desktop/launcher.h"
#include "app/core/desktop/lifecycle.h"
#include "app/l10n/l10n.h"
#include "app/foundation/records/json_value.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// A core-side fetch that timed out.
const CoreRequestFailure::Facts kCoreTimeout{QStringLiteral("request_error"), QStringLiteral("timed out"),
                                             QStringLiteral("timeout"), std::nullopt};

// Failures that are two things at once, to show which rule is asked first.
class BlockedNetworkFailure : public CoreProcessStartFailure, public CoreRequestFailure
{
public:
    // 577 is one of the policy numbers, so the launch rule would match as well and give
    // coreBlockedByPolicyTip(577) if it were asked first.
    BlockedNetworkFailure()
        : CoreProcessStartFailure(QStringLiteral("refused"), 577)
    {
    }
    // The reason "timeout" in these facts is what leads to networkTimeoutError.
    Facts coreRequestFacts() const override { return kCoreTimeout; }
};

// Fits both the blocked launch rule and the age key rule; the table expects the launch text.
class BlockedWithoutKey : public CoreProcessStartFailure, public AgeSecretKeyRequiredException
{
public:
    BlockedWithoutKey()
        : CoreProcessStartFailure(QStringLiteral("refused"), 577)
    {
    }
};

// Its code alone would give ruleSetMixedTip, so getting the age key text shows that the key rule
// is asked before the code.
class KeylessCoreFailure : public CoreMethodException, public AgeSecretKeyRequiredException
{
public:
    KeylessCoreFailure()
        : CoreMethodException(QStringLiteral("rule_set_mixed"), QStringLiteral("mixed"))
    {
    }
};

template <class E>
std::exception_ptr failure(E error)
{
    // The exception is stored under its static type. Pass the concrete class: an argument typed as
    // a base would be sliced and lose the part that the rules look for.
    return std::make_exception_ptr(std::move(error));
}

std::exception_ptr desktopFailure(std::exception_ptr cause)
{
    // Wraps a failure the way a core start reports it, with the real reason as its cause. A null
    // cause is allowed and used below.
    return failure(DesktopCoreFailure(QStringLiteral("start_failed"), DesktopCorePhase::starting, 1, {}, cause));
}

HttpException httpFailure(HttpFailureKind kind, std::optional<int> status = std::nullopt,
                          const QString &message = {})
{
    std::optional<HttpResponse> response;
    // Without a status the exception carries no response at all, as when a request fails before
    // anything comes back.
    if (status)
        response = HttpResponse{*status};
    return HttpException(kind, QUrl(QStringLiteral("https://sub.example/x")), message, std::nullopt,
                         std::move(response));
}

// Texts read as their keys here (with their arguments in parentheses).
class UserFacingErrorKeys : public ::testing::Test
{
protected:
    void SetUp() override { installMessageLookup({}); }
};

TEST_F(UserFacingErrorKeys, ChoosesOneSentencePerFailure)
{
    // The reason in the details decides the text: the row using them has the message "dial" but is
    // expected to read as a timeout.
    const auto details = JsonValue(Json{{"reason", "timeout"}});
    // Single-rule rows come first, then the fallbacks, then three rows that fit two rules each. A
    // launch error of 1260 is found even inside a DesktopCoreFailure, while launch error 2 is no
    // policy number and falls through to its own message. The int 42 is no std::exception and has
    // no text to show, so it ends at "unknown error".
    const struct
    {
        const char *name;
        std::exception_ptr error;
        const char *text;
    } cases[] = {
        {"rule set without entries", failure(CoreMethodException(QStringLiteral("rule_set_empty"), {})),
         "ruleSetEmptyTip"},
        {"mixed rule set", failure(CoreMethodException(QStringLiteral("rule_set_mixed"), QStringLiteral("mixed"))),
         "ruleSetMixedTip"},
        {"unreadable rule set", failure(CoreMethodException(QStringLiteral("rule_set_invalid"), {})),
         "ruleSetInvalidTip"},
        {"other core codes keep the core's message",
         failure(CoreMethodException(QStringLiteral("no_response"), QStringLiteral("The core did not answer"))),
         "The core did not answer"},
        {"a core fetch that failed is a network failure",
         failure(CoreMethodException(QStringLiteral("request_error"), QStringLiteral("dial"), details)),
         "networkTimeoutError"},
        {"HTTP client status", failure(httpFailure(HttpFailureKind::badResponse, 403)),
         "networkAccessDeniedError(403)"},
        {"HTTP client detail", failure(httpFailure(HttpFailureKind::unknown, {}, QStringLiteral("odd reply"))),
         "networkRequestFailed(odd reply)"},
        {"missing age key", failure(AgeSecretKeyRequiredException()), "ageSecretKeyRequiredTip"},
        {"blocked launch", failure(CoreProcessStartFailure(QStringLiteral("refused"), 577)),
         "coreBlockedByPolicyTip(577)"},
        {"blocked launch inside a core failure",
         desktopFailure(failure(CoreProcessStartFailure(QStringLiteral("refused"), 1260))),
         "coreBlockedByPolicyTip(1260)"},
        {"another launch error is its message", failure(CoreProcessStartFailure(QStringLiteral("No such file"), 2)),
         "No such file"},
        {"a message failure", failure(MessageException(QStringLiteral("Profile not found"))), "Profile not found"},
        {"any other failure: its text form", failure(std::runtime_error("disk full")), "disk full"},
        {"not even an exception", failure(42), "unknown error"},
        {"network before a blocked launch", failure(BlockedNetworkFailure()), "networkTimeoutError"},
        {"blocked launch before the age key", failure(BlockedWithoutKey()), "coreBlockedByPolicyTip(577)"},
        {"age key before the core's code", failure(KeylessCoreFailure()), "ageSecretKeyRequiredTip"},
    };
    // EXPECT lets the loop go on after a mismatch, and the name tells which row it was.
    for (const auto &c : cases)
        EXPECT_EQ(userFacingErrorMessage(c.error), QString::fromUtf8(c.text)) << c.name;
}

TEST_F(UserFacingErrorKeys, BlockedLaunchOnlyForPolicyNumbers)
{
    for (const int number : {225, 577, 1260}) {
        EXPECT_EQ(coreLaunchBlockedMessage(failure(CoreProcessStartFailure(QStringLiteral("x"), number))),
                  QStringLiteral("coreBlockedByPolicyTip(%1)").arg(number));
    }
    // 576 lies right below a policy number, so matching by range instead of by exact value would
    // show here.
    for (const int number : {0, 1, 13, 576}) {
        EXPECT_EQ(coreLaunchBlockedMessage(failure(CoreProcessStartFailure(QStringLiteral("x"), number))),
                  std::nullopt)
            << number;
    }
    // Only the error number of a launch failure counts; the same digits in a message do not.
    EXPECT_EQ(coreLaunchBlockedMessage(failure(MessageException(QStringLiteral("577")))), std::nullopt);
    // A wrapper without a cause simply has no blocked launch to report.
    EXPECT_EQ(coreLaunchBlockedMessage(desktopFailure(nullptr)), std::nullopt);
}

// The keys the sentences are read by exist in the catalogue, with the
// arguments the catalogue expects.
TEST(UserFacingErrorCatalogue, EnglishTextsMatchTheBuiltInNetworkTexts)
{
    // Puts real texts in place of the key lookup that the fixture above installs, which is why
    // this test does not use that fixture.
    AppLocalizations::load(Locale(QStringLiteral("en")));
    const std::exception_ptr networkFailures[] = {
        failure(httpFailure(HttpFailureKind::connectionTimeout)),
        failure(httpFailure(HttpFailureKind::badCertificate)),
        failure(httpFailure(HttpFailureKind::cancel)),
        failure(httpFailure(HttpFailureKind::connectionError)),
        failure(httpFailure(HttpFailureKind::unknown)),
        failure(httpFailure(HttpFailureKind::unknown, {}, QStringLiteral("odd reply"))),
        failure(httpFailure(HttpFailureKind::badResponse, 401)),
        failure(httpFailure(HttpFailureKind::badResponse, 404)),
        failure(httpFailure(HttpFailureKind::badResponse, 429)),
        failure(httpFailure(HttpFailureKind::badResponse, 503)),
        failure(httpFailure(HttpFailureKind::badResponse, 418)),
        failure(CoreMethodException(QStringLiteral("request_error"), QStringLiteral("x"),
                                    JsonValue(Json{{"reason", "dns"}}))),
    };
    for (const auto &error : networkFailures) {
        // Each failure is worded twice, from the built-in English texts and from the catalogue, so
        // a key, an argument or a wording that drifts in either one breaks the match.
        const auto english = networkErrorMessage(error, englishNetworkMessages());
        // Asserted because the value is dereferenced next; an empty result would mean that the
        // failure is not taken for a network failure.
        ASSERT_TRUE(english);
        EXPECT_EQ(userFacingErrorMessage(error), *english);
    }
    // The failure carries an empty message, so the sentence can only come from the catalogue.
    EXPECT_EQ(userFacingErrorMessage(failure(CoreMethodException(QStringLiteral("rule_set_mixed"), {}))),
              QStringLiteral("The rule set mixes domains and IP ranges, so its type cannot be told"));
    // Only the ending is compared, to show that the number reaches the placeholder in the text.
    EXPECT_TRUE(userFacingErrorMessage(failure(CoreProcessStartFailure(QStringLiteral("x"), 577)))
                    .contains(QStringLiteral("(error 577)")));
    EXPECT_EQ(userFacingErrorMessage(failure(AgeSecretKeyRequiredException())),
              QStringLiteral("This profile is encrypted with age and needs an age secret key to decrypt"));
}

} // namespace
