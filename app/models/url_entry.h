#pragma once

// One URL the user entered, with its optional name and the age secret key
// of an encrypted subscription; a part not given is the empty text.

#include <QString>

struct UrlEntry
{
    QString ageSecretKey;
    QString label;
    QString url;

    friend bool operator==(const UrlEntry &, const UrlEntry &) = default;
};
