#pragma once

#include <QString>

// The text shown for a latency test that gave no delay (a value below 1):
// the timeout text for -1, the failure text for every other value.
[[nodiscard]] QString delayFailureText(int delay);
