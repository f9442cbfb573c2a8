#pragma once

// The byte format of arguments and results. Integers are in native byte
// order; a length or count is 4 bytes, written unsigned and read signed; an
// optional value is a flag byte (0 or 1) and the value; an enumeration is its
// position in declared order; a record is its fields in declared order.

#include "app/foundation/records/enum_table.h"
#include "app/foundation/records/record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

namespace tenlow {

// A handle returned by a call: the object's address, whose one reference now
// belongs to the caller, and the object's size (a memory-pressure hint).
struct ReturnedHandle
{
    quint64 address = 0;
    qint32 size = 0;
};

namespace wire_detail {

template <class T>
struct IsList : std::false_type
{
};
template <class T>
struct IsList<QList<T>> : std::true_type
{
};
template <class T>
struct IsOptional : std::false_type
{
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type
{
};

// The fewest bytes a value of T takes on the wire.
template <class T>
qsizetype minSize()
{
    if constexpr (std::is_same_v<T, bool> || IsOptional<T>::value)
        return 1;
    else if constexpr (std::is_same_v<T, quint64>)
        return 8;
    else if constexpr (rec::IsRecord<T>) {
        qsizetype total = 0;
        rec::forEachField<T>([&](const auto &f) {
            total += minSize<typename std::decay_t<decltype(f)>::Type>();
        });
        return total;
    } else
        return 4; // 32-bit integers, enumerations, lengths of texts, byte lists and lists
}

template <TabledEnum E>
constexpr qint32 positionOf(E value)
{
    constexpr auto values = enumValues<E>();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == value)
            return qint32(i);
    }
    return -1;
}

} // namespace wire_detail

class WireWriter
{
public:
    void writeU8(quint8 value);
    void writeI32(qint32 value);
    void writeU32(quint32 value);
    void writeU64(quint64 value);
    void writeBool(bool value);
    // Raises TenlowWireError when the value does not fit a signed 4-byte length.
    void writeLength(qsizetype value);
    void writeText(QStringView value);
    void writeBytes(QByteArrayView value);
    // A handle passed in: the address of an object that holds one reference
    // added for this call.
    void writeHandle(quint64 address) { writeU64(address); }
    // A stream sink: the decimal number of the stream's port.
    void writeSink(qint64 port);
    // Room for `bytes` more, so that the writes that follow do not grow the
    // buffer one by one.
    void reserve(qsizetype bytes) { _out.reserve(_out.size() + bytes); }

    template <TabledEnum E>
    void writeEnum(E value)
    {
        writeI32(wire_detail::positionOf(value));
    }

    // Any value of the record kit's field types: integers, booleans, texts,
    // byte lists, enumerations, lists, optionals and records.
    template <class T>
    void write(const T &value)
    {
        using namespace wire_detail;
        if constexpr (std::is_same_v<T, bool>)
            writeBool(value);
        else if constexpr (std::is_same_v<T, qint32>)
            writeI32(value);
        else if constexpr (std::is_same_v<T, quint32>)
            writeU32(value);
        else if constexpr (std::is_same_v<T, quint64>)
            writeU64(value);
        else if constexpr (std::is_same_v<T, QString>)
            writeText(value);
        else if constexpr (std::is_same_v<T, QByteArray>)
            writeBytes(value);
        else if constexpr (TabledEnum<T>)
            writeEnum(value);
        else if constexpr (IsList<T>::value) {
            writeLength(value.size());
            for (const auto &item : value)
                write(item);
        } else if constexpr (IsOptional<T>::value) {
            writeBool(value.has_value());
            if (value)
                write(*value);
        } else {
            static_assert(rec::IsRecord<T>, "no wire form for this type");
            rec::forEachField<T>([&](const auto &f) { write(value.*(f.member)); });
        }
    }

    [[nodiscard]] const QByteArray &bytes() const { return _out; }
    [[nodiscard]] QByteArray take() { return std::move(_out); }

private:
    QByteArray _out;
};

// Reads bytes it does not own; every read is checked against what is left,
// and a failure raises TenlowWireError.
class WireReader
{
public:
    explicit WireReader(QByteArrayView bytes) : _bytes(bytes) {}

    quint8 readU8();
    qint32 readI32();
    quint32 readU32();
    quint64 readU64();
    bool readBool();
    // A length, or a count of elements of at least `elementSize` bytes each:
    // negative, or more than the bytes left can hold, fails.
    qsizetype readLength(qsizetype elementSize = 1);
    // Invalid UTF-8 fails.
    QString readText();
    QByteArray readBytes();
    ReturnedHandle readHandle();

    template <TabledEnum E>
    E readEnum()
    {
        const qsizetype at = _at;
        const qint32 position = readI32();
        constexpr auto values = enumValues<E>();
        if (position < 0 || std::size_t(position) >= values.size())
            fail(at, QStringLiteral("%1 is no position of %2").arg(position).arg(enumTypeName<E>()));
        return values[std::size_t(position)];
    }

    template <class T>
    T read()
    {
        using namespace wire_detail;
        if constexpr (std::is_same_v<T, bool>)
            return readBool();
        else if constexpr (std::is_same_v<T, qint32>)
            return readI32();
        else if constexpr (std::is_same_v<T, quint32>)
            return readU32();
        else if constexpr (std::is_same_v<T, quint64>)
            return readU64();
        else if constexpr (std::is_same_v<T, QString>)
            return readText();
        else if constexpr (std::is_same_v<T, QByteArray>)
            return readBytes();
        else if constexpr (TabledEnum<T>)
            return readEnum<T>();
        else if constexpr (IsList<T>::value) {
            using Item = typename T::value_type;
            const qsizetype count = readLength(minSize<Item>());
            T out;
            out.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                out.append(read<Item>());
            return out;
        } else if constexpr (IsOptional<T>::value) {
            if (!readFlag())
                return std::nullopt;
            return read<typename T::value_type>();
        } else {
            static_assert(rec::IsRecord<T>, "no wire form for this type");
            T out;
            rec::forEachField<T>([&](const auto &f) {
                out.*(f.member) = read<typename std::decay_t<decltype(f)>::Type>();
            });
            return out;
        }
    }

    // Fails when bytes are left over.
    void expectEnd() const;

    [[nodiscard]] qsizetype left() const { return _bytes.size() - _at; }
    [[nodiscard]] qsizetype position() const { return _at; }

private:
    const char *take(qsizetype count);
    // The flag of an optional value: 0 or 1.
    bool readFlag();
    [[noreturn]] void fail(qsizetype at, const QString &what) const;

    QByteArrayView _bytes;
    qsizetype _at = 0;
};

} // namespace tenlow
