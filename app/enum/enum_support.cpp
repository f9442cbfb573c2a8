/*
 * Builds the parse failure so that what() reads "message: text" in UTF-8, while its parts stay
 * separately readable; the argument name is not in what().
 */
#include "app/enum/enum_support.h"

EnumParseError::EnumParseError(QString argument, const QString &message, const QString &text)
    : std::invalid_argument((message + QLatin1String(": ") + text).toStdString())
    , _argument(std::move(argument))
    , _message(message)
    , _text(text)
{
}
