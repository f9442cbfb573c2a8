#pragma once

// Constants shared across subsystems: where the app and the core talk and
// the local deadline of a core call.

#include <QString>

#include <chrono>

// The Unix socket of the app and the core: "BrannockSocket_<n>.sock", n
// drawn once per process from 0 to 9999, inside a folder only this user
// can enter (the user's runtime folder, else a private folder made under
// the temporary folder), so no other user can take or replace the path.
[[nodiscard]] const QString &unixSocketPath();

// The local deadline of a core call that carries the core-side limit
// `timeoutMs`: timeoutMs * budgetFactor milliseconds plus 5 seconds.
[[nodiscard]] constexpr std::chrono::milliseconds coreGuardFor(qint64 timeoutMs, int budgetFactor = 2)
{
    return std::chrono::milliseconds(timeoutMs * budgetFactor + 5000);
}

// The height of the window header strip, the app's own title-bar area.
inline constexpr double kHeaderHeight = 28;
