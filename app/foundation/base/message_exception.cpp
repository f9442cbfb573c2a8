/*
 * Keeps the message both as UTF-8 for what() and as QString.
 */
#include "app/foundation/base/message_exception.h"

MessageException::MessageException(const QString &message)
    : std::runtime_error(message.toStdString())
    , _message(message)
{
}
