#pragma once

// The entry point of the native support library: loads it once and runs its
// initialiser. Every binding fails with TenlowStateError until `init` has
// loaded the library.

#include <QCoroTask>
#include <QString>

class TenlowLib
{
public:
    // The environment variable that names the library's absolute path; unset,
    // the library is libtenlow.so beside the executable.
    static constexpr const char *libraryVariable = "LARKMOOR_TENLOW_LIBRARY";

    // Loads the library, checks that it was built for the same interface,
    // stores the bridge, installs the library's evaluateScript as the script
    // evaluator (unless one is installed), then runs `initApp`. Fails with
    // TenlowStateError when it has run before (the first initialisation
    // stays), TenlowLoadError when the library cannot be opened, and with
    // initApp's failure, after which the library stays loaded.
    [[nodiscard]] static QCoro::Task<> init();

    // Where `init` loads the library from; raises TenlowLoadError when the
    // variable is set to a path that is not absolute.
    [[nodiscard]] static QString libraryPath();

    // Opens the library beside the executable on a thread of its own and
    // returns at once, once the application object exists: the library
    // and the script engine it links are then loaded and bound beside the
    // program's first steps, and `init` finds them loaded. Does nothing
    // while the variable names another library. Nothing waits for it, and
    // a failure is left for `init` to report.
    static void loadAhead();
};

// True once `init` has loaded the library and stored the bridge.
[[nodiscard]] bool isTenlowLibInitialized();
