#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <exception>
#include <optional>
#include <string>

namespace hostwindow {

// An argument of a window call that is missing or of the wrong kind.
class ArgumentError : public std::exception
{
public:
    explicit ArgumentError(QString key);

    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] const char *what() const noexcept override { return _what.c_str(); }

private:
    QString _key;
    std::string _what;
};

// A window operation that failed for a reason of its own; answered with
// its code and message.
class PluginError : public std::exception
{
public:
    PluginError(QString code, QString message);

    [[nodiscard]] const QString &code() const { return _code; }
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const char *what() const noexcept override { return _what.c_str(); }

private:
    QString _code;
    QString _message;
    std::string _what;
};

// The argument map of one window call with typed readers. Every reader
// raises `ArgumentError` with its key; the optional readers take an absent
// key and null alike as "not given".
class Arguments
{
public:
    explicit Arguments(QVariantMap values = {});
    // A call's argument: the map when it is one, else an empty map.
    [[nodiscard]] static Arguments of(const QVariant &argument);

    [[nodiscard]] bool requiredBool(const QString &key) const;
    // An integer or a real.
    [[nodiscard]] double requiredDouble(const QString &key) const;
    [[nodiscard]] QString requiredString(const QString &key) const;

    [[nodiscard]] std::optional<double> optionalDouble(const QString &key) const;
    // A real loses its fraction; one beyond the 64-bit range is refused.
    [[nodiscard]] std::optional<qint64> optionalInt(const QString &key) const;
    [[nodiscard]] std::optional<QString> optionalString(const QString &key) const;

private:
    // The value of a key that is present and not null.
    [[nodiscard]] std::optional<QVariant> given(const QString &key) const;

    QVariantMap _values;
};

} // namespace hostwindow
