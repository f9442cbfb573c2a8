#pragma once

#include <QString>

#include <stdexcept>

// A reader was given input of the wrong shape: text that is not JSON, a
// document that is not the one expected, or a required part missing.
class FormatException : public std::runtime_error
{
public:
    explicit FormatException(const QString &message)
        : std::runtime_error(message.toStdString())
        , _message(message)
    {
    }

    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _message;
};
