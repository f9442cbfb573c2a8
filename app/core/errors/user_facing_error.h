#pragma once

// The one sentence the user reads for any failure, in the current locale.

#include <QString>

#include <exception>
#include <optional>

// First match wins: the network failure text; the blocked core launch; the
// missing age secret key; a secret the keyring did not take (not unlocked,
// or no keyring); the rule-set codes of a core call (any other code
// gives the core's own message); the failure's text form (for a
// MessageException its message). Never raises.
[[nodiscard]] QString userFacingErrorMessage(const std::exception_ptr &error);

// For a core launch that a security policy refused (system error 225, 577 or
// 1260): the message naming that number. None for any other failure.
[[nodiscard]] std::optional<QString> coreLaunchBlockedMessage(const std::exception_ptr &error);
