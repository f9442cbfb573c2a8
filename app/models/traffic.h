#pragma once

// Byte counts the core reports (a speed sample or the running totals) and
// the formatted amounts the screens show.

#include "app/foundation/records/record.h"

#include <variant>

// A JSON number kept as the core sent it, integer or double, so that it is
// written back unchanged. Integer and double of one value are equal and hash
// alike.
class JsonNumber
{
public:
    // Implicit, so that a record field takes a plain number.
    constexpr JsonNumber(qint64 value = 0) : _value(value) {}
    constexpr JsonNumber(int value) : _value(qint64(value)) {}
    constexpr JsonNumber(double value) : _value(value) {}

    [[nodiscard]] bool isInteger() const { return std::holds_alternative<qint64>(_value); }
    // The integer as sent; for a double, its integer part.
    [[nodiscard]] qint64 toInteger() const;
    [[nodiscard]] double toDouble() const;

    friend bool operator==(const JsonNumber &a, const JsonNumber &b);
    friend size_t qHash(const JsonNumber &number, size_t seed = 0) { return number.hash(seed); }
    [[nodiscard]] QString toString() const;
    [[nodiscard]] size_t hash(size_t seed) const;

private:
    std::variant<qint64, double> _value;
};

namespace rec {

template <class T>
struct Codec;

template <>
struct Codec<JsonNumber>
{
    static Json write(const JsonNumber &value);
    static JsonNumber read(const Json &json);
};

} // namespace rec

// Bytes sent and received: per second for a speed sample, in total for the
// running totals. Keys "up" and "down".
struct Traffic : Record<Traffic>
{
    JsonNumber up;
    JsonNumber down;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&Traffic::up, "up"), field(&Traffic::down, "down")};
    }
    static constexpr std::string_view typeName = "Traffic";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Traffic fromJson(const Json &json);

    // "↑ 2KB/s   ↓ 512B/s".
    [[nodiscard]] QString speedText() const;
    // The status-bar title, two lines: "2 KB/s" and "512 B/s".
    [[nodiscard]] QString trayTitle() const;
};
REC_EXTERN(Traffic);
