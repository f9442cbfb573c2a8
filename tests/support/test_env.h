#pragma once

#include <QString>

// The private home of the test run: HOME, the XDG folders and the runtime
// folder all point inside it, so no test touches the real user's files.
namespace testenv {

[[nodiscard]] QString homeDir();

// Sets up the private home; called once by the test main before Qt starts.
void installPrivateHome();
void removePrivateHome();

} // namespace testenv
