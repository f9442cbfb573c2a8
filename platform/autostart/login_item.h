#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A login item that could not be written or removed; the text names the
// file and the reason.
class LoginItemError : public std::runtime_error
{
public:
    explicit LoginItemError(const QString &message);

    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }
};

// Whether the program opens when the user logs in to the desktop.
class LoginItem
{
public:
    virtual ~LoginItem() = default;

    // Asked of the desktop at every call, so a change made outside the
    // program is seen.
    [[nodiscard]] virtual bool isEnabled() const = 0;
    // Throws `LoginItemError` when the change could not be made; the state
    // is then as it was.
    virtual void setEnabled(bool enabled) = 0;
};

// A login item in memory for tests: records every change and fails on
// request.
class RecordingLoginItem : public LoginItem
{
public:
    bool enabled = false;
    QList<bool> changes;
    // The error text of the next changes, while set.
    std::optional<QString> failure;

    [[nodiscard]] bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override
    {
        if (failure)
            throw LoginItemError(*failure);
        changes.append(value);
        enabled = value;
    }
};
