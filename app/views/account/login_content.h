#pragma once

// What the login page reads, and the checks of its fields.

#include <QString>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

enum class LoginForm { password, twoFactor };

struct LoginContent
{
    LoginForm form = LoginForm::password;
    // The e-mail the field starts with: the last one signed in, or "".
    QString email;
    // The way out of a service the user set: none for the build's service;
    // else clearing the address leads to the build's service, or to the
    // program without an account.
    enum class WayOut { none, toBuiltIn, withoutAccount };
    WayOut wayOut = WayOut::none;

    friend bool operator==(const LoginContent &, const LoginContent &) = default;
};

[[nodiscard]] LoginContent loginContent(cells::Ref &ref);

// The message under a field, or none when the field passes. The e-mail and
// the code are checked trimmed; the password as typed, since a space may be
// part of it.
[[nodiscard]] std::optional<QString> checkLoginEmail(const QString &email);
[[nodiscard]] std::optional<QString> checkLoginPassword(const QString &password);
[[nodiscard]] std::optional<QString> checkLoginCode(const QString &code);
