/*
 * Turns values into the bytes exchanged with the native library and back. The writer appends to a
 * buffer it owns; the reader moves a position through bytes it borrows, and its reads go through
 * `take`, which checks the bounds. Texts and byte lists share one form, a 4-byte length and then
 * the content.
 */
#include "packages/tenlow/wire.h"

#include "packages/tenlow/tenlow_errors.h"

#include <QStringDecoder>

#include <cstring>
#include <limits>

namespace tenlow {

namespace {

// Copies the value's memory as it is, which gives native byte order without padding.
template <class T>
void put(QByteArray &out, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, qsizetype(sizeof(T)));
}

} // namespace

void WireWriter::writeU8(quint8 value)
{
    _out.append(char(value));
}

void WireWriter::writeI32(qint32 value)
{
    put(_out, value);
}

void WireWriter::writeU32(quint32 value)
{
    put(_out, value);
}

void WireWriter::writeU64(quint64 value)
{
    put(_out, value);
}

void WireWriter::writeBool(bool value)
{
    writeU8(value ? 1 : 0);
}

// The reader takes lengths as signed, so anything above 2147483647 would come back negative.
void WireWriter::writeLength(qsizetype value)
{
    if (value < 0 || value > std::numeric_limits<qint32>::max())
        throw TenlowWireError(QStringLiteral("a length of %1 does not fit the wire format").arg(value));
    put(_out, quint32(value));
}

// The length counts UTF-8 bytes, not UTF-16 units: "é" is written as length 2 and two bytes, six
// in all.
void WireWriter::writeText(QStringView value)
{
    writeBytes(value.toUtf8());
}

void WireWriter::writeBytes(QByteArrayView value)
{
    writeLength(value.size());
    _out.append(value.data(), value.size());
}

void WireWriter::writeSink(qint64 port)
{
    writeText(QString::number(port));
}

// The position moves only after the check, and the pointer is valid only as long as the borrowed
// bytes. `count` must not be negative: callers pass fixed sizes or a length from `readLength`.
const char *WireReader::take(qsizetype count)
{
    if (count > left())
        fail(_at, QStringLiteral("%1 bytes needed, %2 left").arg(count).arg(left()));
    const char *at = _bytes.data() + _at;
    _at += count;
    return at;
}

void WireReader::fail(qsizetype at, const QString &what) const
{
    throw TenlowWireError(QStringLiteral("cannot decode the native library's answer at byte %1: %2").arg(at).arg(what));
}

quint8 WireReader::readU8()
{
    return quint8(*take(1));
}

qint32 WireReader::readI32()
{
    qint32 value;
    // Copied rather than cast, since a value may start at an unaligned address.
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
}

quint32 WireReader::readU32()
{
    quint32 value;
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
}

quint64 WireReader::readU64()
{
    quint64 value;
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
}

bool WireReader::readBool()
{
    return readU8() != 0;
}

// Stricter than `readBool`, which takes any nonzero byte as true.
bool WireReader::readFlag()
{
    const qsizetype at = _at;
    const quint8 flag = readU8();
    if (flag > 1)
        fail(at, QStringLiteral("%1 is no flag of an optional value").arg(flag));
    return flag == 1;
}

qsizetype WireReader::readLength(qsizetype elementSize)
{
    const qsizetype at = _at;
    const qint32 value = readI32();
    if (value < 0)
        fail(at, QStringLiteral("a negative length %1").arg(value));
    // Dividing avoids the overflow a product could have. With 20 bytes left and elements of 8, 20
    // / 8 = 2, so a count of 3 fails before a list reserves room. The `max` prevents division by
    // zero for elements of size 0.
    if (value > left() / std::max<qsizetype>(elementSize, 1))
        fail(at, QStringLiteral("a length of %1 runs past the %2 bytes left").arg(value).arg(left()));
    return value;
}

QString WireReader::readText()
{
    const qsizetype at = _at;
    const qsizetype size = readLength();
    const char *data = take(size);
    // Strict: invalid sequences fail instead of turning into U+FFFD, and a
    // leading U+FEFF is part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    // `decode` is lazy: the conversion to QString does the work, so `hasError` must be asked
    // afterwards.
    QString text = decoder.decode(QByteArrayView(data, size));
    if (decoder.hasError())
        fail(at, QStringLiteral("the text is not valid UTF-8"));
    return text;
}

QByteArray WireReader::readBytes()
{
    const qsizetype size = readLength();
    return QByteArray(take(size), size);
}

ReturnedHandle WireReader::readHandle()
{
    ReturnedHandle handle;
    handle.address = readU64();
    handle.size = readI32();
    return handle;
}

void WireReader::expectEnd() const
{
    if (left() != 0)
        fail(_at, QStringLiteral("%1 bytes are left over").arg(left()));
}

} // namespace tenlow
