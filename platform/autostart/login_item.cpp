/*
 * Stores the error text as UTF-8, which message() converts back.
 */
#include "platform/autostart/login_item.h"

LoginItemError::LoginItemError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}
