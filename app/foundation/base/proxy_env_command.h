#pragma once

#include <QString>

// The shell line that points command-line tools at the core's local mixed
// port: "export all_proxy=http://127.0.0.1:<port>".
[[nodiscard]] QString proxyEnvCommand(int port);
