#pragma once

#include <QString>

// `length` characters, each drawn uniformly by the system's cryptographically
// secure random source from a to z, A to Z and 0 to 9.
[[nodiscard]] QString generateRandomSecret(int length);
