#pragma once

#include <QString>

// The private home of the test run: HOME, TMPDIR, the XDG folders and the
// runtime folder all point inside it, so no test touches the real user's
// files, and whatever the test or the programs it starts leave in their
// temporary folder goes with the home.
namespace testenv {

[[nodiscard]] QString homeDir();

// Sets up the private home; called once by the test main before Qt starts.
// It first removes the homes of test runs that died without removing theirs.
void installPrivateHome();
void removePrivateHome();

} // namespace testenv
