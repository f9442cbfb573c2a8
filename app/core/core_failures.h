#pragma once

// The plain failures of the core channel's own machinery. Their text form
// is the message, so a failure that becomes the cause of another reads as
// its sentence.

#include "app/foundation/base/message_exception.h"

#include <chrono>

// Something was used in a state that does not allow it: a closed
// transport, a binding that has been closed.
class StateFailure : public MessageException
{
public:
    using MessageException::MessageException;
};

// A wait ran out of time.
class TimeoutFailure : public MessageException
{
public:
    TimeoutFailure(const QString &message, std::chrono::milliseconds duration)
        : MessageException(message)
        , _duration(duration)
    {
    }

    [[nodiscard]] std::chrono::milliseconds duration() const { return _duration; }

private:
    std::chrono::milliseconds _duration;
};
