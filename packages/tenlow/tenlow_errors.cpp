/*
 * Builds the messages of the library's failures and keeps the raw value beside each for callers to
 * inspect.
 */
#include "packages/tenlow/tenlow_errors.h"

// The base is initialised before _raw, so the hex text is made before `raw` is moved from. Bytes 1
// and 255 read as "01 ff".
TenlowUndecodableFailure::TenlowUndecodableFailure(QByteArray raw)
    : MessageException(QStringLiteral("the native library sent an error that could not be decoded: %1")
                           .arg(QString::fromLatin1(raw.toHex(' ')))),
      _raw(std::move(raw))
{
}

TenlowAbortError::TenlowAbortError(const QString &text)
    : MessageException(QStringLiteral("the native library aborted: %1").arg(text)), _text(text)
{
}

TenlowUnsupportedMessage::TenlowUnsupportedMessage(int code)
    : MessageException(QStringLiteral("unsupported message from the native library: code %1").arg(code)), _code(code)
{
}
