#pragma once

// Call stacks for failure reports. C++ keeps no stack with a thrown value,
// so the project's exceptions take one when they are made
// (`StackCarrier`); a failure of any other kind is reported with the stack
// of the place that caught it.

#include <QString>

#include <exception>
#include <vector>

class StackTrace
{
public:
    // The frames of the caller, `skip` frames above it left out. Cheap: the
    // names are looked up only by `text`.
    [[nodiscard]] static StackTrace current(int skip = 0);

    // One frame a line, innermost first; empty when no frame was taken.
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool isEmpty() const { return _frames.empty(); }

private:
    std::vector<void *> _frames;
};

// A base of the project's exceptions: the stack at their construction.
class StackCarrier
{
public:
    StackCarrier();
    virtual ~StackCarrier() = default;

    [[nodiscard]] const StackTrace &stackTrace() const { return _stack; }

private:
    StackTrace _stack;
};

// The text of the stack that `error` carries, else of the caller's stack.
[[nodiscard]] QString stackTraceOf(const std::exception_ptr &error);
