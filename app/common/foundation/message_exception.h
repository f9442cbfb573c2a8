#pragma once

#include <QString>

#include <stdexcept>

// A failure that carries a text for the user. Its text form is the message
// itself, so logs and notices show it unchanged.
class MessageException : public std::runtime_error
{
public:
    explicit MessageException(const QString &message);

    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};
