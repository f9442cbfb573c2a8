/*
 * Turns an exception into text by asking a chain of recognisers, from the network and launch
 * failures down to a handler per exception type. The two recognisers come first and may decline
 * with nullopt; failureText takes the rest and has an answer for whatever is thrown.
 */
#include "app/core/errors/user_facing_error.h"

#include "app/common/files/age_secret_key_required.h"
#include "app/common/settings/credential_store.h"
#include "app/foundation/text/message_lookup.h"
#include "app/common/net/network_errors.h"
#include "app/core/core_method.h"
#include "app/core/desktop/launcher.h"

namespace user_facing_error_detail {

QString coreMethodText(const CoreMethodException &error)
{
    const QString &code = error.code();
    if (code == QLatin1String("rule_set_empty"))
        return lookupMessage(QStringLiteral("ruleSetEmptyTip"));
    if (code == QLatin1String("rule_set_mixed"))
        return lookupMessage(QStringLiteral("ruleSetMixedTip"));
    if (code == QLatin1String("rule_set_invalid"))
        return lookupMessage(QStringLiteral("ruleSetInvalidTip"));
    return error.message();
}

// The failures that have their own sentence, then the text form of the rest.
QString failureText(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null pointer is undefined, so userFacingErrorMessage filters null out
        // before it gets here. The handlers below are tried from the top: a derived type must
        // stand above its base, or the base's handler would take it.
        std::rethrow_exception(error);
    } catch (const AgeSecretKeyRequiredException &) {
        return lookupMessage(QStringLiteral("ageSecretKeyRequiredTip"));
    } catch (const CredentialStoreUnavailable &e) {
        return lookupMessage(e.cause() == CredentialStoreUnavailable::Cause::missing
                                 ? QStringLiteral("keyringMissingTip")
                                 : QStringLiteral("keyringLockedTip"));
    } catch (const CoreMethodException &e) {
        return coreMethodText(e);
    } catch (const MessageException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace user_facing_error_detail

QString userFacingErrorMessage(const std::exception_ptr &error)
{
    if (!error)
        return {};
    if (auto text = networkErrorMessage(error, catalogueNetworkMessages()))
        return *text;
    if (auto text = coreLaunchBlockedMessage(error))
        return *text;
    return user_facing_error_detail::failureText(error);
}

std::optional<QString> coreLaunchBlockedMessage(const std::exception_ptr &error)
{
    if (!isPolicyBlockedLaunch(error))
        return std::nullopt;
    // The dereference relies on a launch counted as blocked by policy having a system error
    // number. That number fills the message, for example 1260.
    return lookupMessage(QStringLiteral("coreBlockedByPolicyTip"), {*launchOsError(error)});
}
