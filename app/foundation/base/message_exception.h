#pragma once

#include "app/foundation/base/stack_trace.h"

#include <QString>

#include <stdexcept>

// A failure that carries a text for the user. Its text form is the message
// itself, so logs and notices show it unchanged. It keeps the stack of
// the place that raised it for the failure reports.
class MessageException : public std::runtime_error, public StackCarrier
{
public:
    explicit MessageException(const QString &message);

    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};
