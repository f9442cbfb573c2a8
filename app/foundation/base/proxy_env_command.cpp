/*
 * Builds the shell line by appending the port in decimal digits.
 */
#include "app/foundation/base/proxy_env_command.h"

QString proxyEnvCommand(int port)
{
    return QStringLiteral("export all_proxy=http://127.0.0.1:") + QString::number(port);
}
