#pragma once

// Target icons: the pictures of proxy groups, icon sets and custom-profile
// entries, with a letter monogram as their fallback.

#include <QString>

// The monogram of a name: its first Unicode letter or digit upper-cased;
// else its first user-perceived character; empty for an empty name.
[[nodiscard]] QString groupMonogramMark(const QString &name);
