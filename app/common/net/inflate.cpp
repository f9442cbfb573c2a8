/*
 * Recognizes a compressed body by its first two bytes and inflates it with zlib into a growing
 * buffer. codecOf picks the format, inflateAll runs the loop, and decompressUnlabeled falls back
 * to the original bytes when the loop reports invalid data. Passing the size limit, or a zlib
 * failure that is not about the data, raises MessageException instead.
 */
#include "app/common/net/inflate.h"

#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/number_helpers.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <optional>

namespace inflate_detail {

enum class Codec { gzip, zlib };

std::optional<Codec> codecOf(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto first = uchar(bytes[0]);
    const auto second = uchar(bytes[1]);
    if (first == 0x1F && second == 0x8B)
        return Codec::gzip;
    // A zlib header read as a big-endian number is a multiple of 31: 0x78 0x9C is 30876 = 31 *
    // 996. Plain text starting with "x^" passes too (30814 = 31 * 994), so a match is only a guess
    // that inflateAll has to confirm.
    if (first == 0x78 && (0x78 * 256 + second) % 31 == 0)
        return Codec::zlib;
    return std::nullopt;
}

constexpr qsizetype kFirstChunk = 64 * 1024;

[[noreturn]] void throwTooLarge(qsizetype limit)
{
    throw MessageException(QStringLiteral("The download is larger than %1 when decompressed")
                               .arg(NumExt::traffic(double(limit)).show()));
}

// The inflated bytes, or nothing when the data is not a valid stream of the
// codec (also when it ends early). A gzip body may hold several members.
std::optional<QByteArray> inflateAll(const QByteArray &input, Codec codec, qsizetype limit)
{
    z_stream stream{};
    // Adding 16 makes zlib expect a gzip wrapper instead of a zlib one.
    if (inflateInit2(&stream, codec == Codec::gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
        throw MessageException(QStringLiteral("Could not start decompressing the download"));
    // Frees zlib's state on every way out, throws included.
    struct End
    {
        z_stream &stream;
        ~End() { inflateEnd(&stream); }
    } end{stream};

    const auto *next = reinterpret_cast<const Bytef *>(input.constData());
    qsizetype unfed = input.size();
    QByteArray output;
    qsizetype produced = 0;
    for (;;) {
        if (stream.avail_in == 0 && unfed > 0) {
            // zlib counts in uInt, so input beyond UINT_MAX is fed in slices.
            const auto feed = uInt(std::min<qsizetype>(unfed, UINT_MAX));
            stream.next_in = const_cast<Bytef *>(next);
            stream.avail_in = feed;
            next += feed;
            unfed -= feed;
        }
        // The buffer starts at 64 KiB and doubles when full, up to limit + 1.
        if (produced == output.size()) {
            // One byte past the limit tells a body at the limit from a larger one.
            const qsizetype grown = std::min(std::max(kFirstChunk, output.size() * 2), limit + 1);
            if (grown <= output.size())
                throwTooLarge(limit);
            output.resize(grown);
        }
        stream.next_out = reinterpret_cast<Bytef *>(output.data() + produced);
        stream.avail_out = uInt(std::min<qsizetype>(output.size() - produced, UINT_MAX));
        const uInt room = stream.avail_out;
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (produced > limit)
            throwTooLarge(limit);
        const bool inputLeft = stream.avail_in > 0 || unfed > 0;
        switch (result) {
        case Z_STREAM_END:
            // Another gzip member follows: the reset keeps the unread input, and the new output is
            // appended. Other trailing bytes are ignored.
            if (codec == Codec::gzip && stream.avail_in >= 2 && stream.next_in[0] == 0x1F &&
                stream.next_in[1] == 0x8B) {
                inflateReset(&stream);
                continue;
            }
            output.truncate(produced);
            return output;
        case Z_OK:
            // A full output buffer may hide pending output, so only spare room with no input left
            // proves truncation.
            if (!inputLeft && stream.avail_out > 0)
                return std::nullopt; // the stream ended early
            continue;
        case Z_BUF_ERROR:
            if (!inputLeft)
                return std::nullopt;
            continue;
        case Z_DATA_ERROR:
        case Z_NEED_DICT:
            return std::nullopt;
        default:
            throw MessageException(QStringLiteral("Could not decompress the download"));
        }
    }
}

} // namespace inflate_detail

QByteArray decompressUnlabeled(const QByteArray &bytes, qsizetype limit)
{
    const auto codec = inflate_detail::codecOf(bytes);
    if (!codec)
        return bytes;
    return inflate_detail::inflateAll(bytes, *codec, limit).value_or(bytes);
}
