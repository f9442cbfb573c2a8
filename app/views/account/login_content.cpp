/*
 * Derives the login page's starting state from the account session and checks its fields one at a
 * time. Each check returns the message to show, or nullopt when the field passes.
 */
#include "app/views/account/login_content.h"

#include "app/models/account_portal.h"
#include "app/actions/lm_account.h"
#include "app/widgets/account_portal/lm_texts.h"

#include "platform/cells/cells.h"

LoginContent loginContent(cells::Ref &ref)
{
    const LmAccountState account = ref.watch(lmAccountStateProvider);
    LoginContent::WayOut wayOut = LoginContent::WayOut::none;
    // Only a service the user set has a way out; where it leads depends on whether the built-in
    // portal has a base address.
    if (account.userService)
        wayOut = accountPortalBase(ref.watch(builtAccountPortalProvider)) ? LoginContent::WayOut::toBuiltIn
                                                                           : LoginContent::WayOut::withoutAccount;
    return {.form = account.stage == LmAuthStage::twoFactor ? LoginForm::twoFactor : LoginForm::password,
            .email = account.email.value_or(QString()),
            .wayOut = wayOut};
}

std::optional<QString> checkLoginEmail(const QString &email)
{
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty())
        return lmtext::text(lmtext::kEnterEmail);
    // A rough check for both characters, wherever they stand: "a@b" fails for want of a dot,
    // "a.b@c" passes.
    if (!trimmed.contains(QLatin1Char('@')) || !trimmed.contains(QLatin1Char('.')))
        return lmtext::text(lmtext::kBadEmail);
    return std::nullopt;
}

std::optional<QString> checkLoginPassword(const QString &password)
{
    if (password.isEmpty())
        return lmtext::text(lmtext::kEnterPassword);
    return std::nullopt;
}

std::optional<QString> checkLoginCode(const QString &code)
{
    if (code.trimmed().isEmpty())
        return lmtext::text(lmtext::kEnterCode);
    return std::nullopt;
}
