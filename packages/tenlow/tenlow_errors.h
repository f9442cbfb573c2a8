#pragma once

// The failures of calls into the native support library.

#include "app/foundation/base/message_exception.h"

#include <QByteArray>

// The bridge cannot make the call: the library is not initialised, is
// initialised already, is out of step with the bindings, or a handle was used
// after it was disposed of.
class TenlowStateError : public MessageException
{
public:
    using MessageException::MessageException;
};

// The library could not be found or opened.
class TenlowLoadError : public MessageException
{
public:
    using MessageException::MessageException;
};

// The function's own failure text, unchanged: callers turn it into their
// own messages.
class TenlowFailure : public MessageException
{
public:
    using MessageException::MessageException;
};

// A failure from a function that declares no failure value: its raw bytes.
class TenlowUndecodableFailure : public MessageException
{
public:
    explicit TenlowUndecodableFailure(QByteArray raw);

    [[nodiscard]] const QByteArray &raw() const { return _raw; }

private:
    QByteArray _raw;
};

// The library aborted the call; `text` is what it said.
class TenlowAbortError : public MessageException
{
public:
    explicit TenlowAbortError(const QString &text);

    [[nodiscard]] const QString &text() const { return _text; }

private:
    QString _text;
};

// An envelope with a code that the call does not know.
class TenlowUnsupportedMessage : public MessageException
{
public:
    explicit TenlowUnsupportedMessage(int code);

    [[nodiscard]] int code() const { return _code; }

private:
    int _code;
};

// Bytes that do not decode, or a value that does not fit the wire format.
class TenlowWireError : public MessageException
{
public:
    using MessageException::MessageException;
};
