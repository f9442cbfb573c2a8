#pragma once

// Memory caches of icon bytes and of the images decoded from them, the
// replaceable reader of remote icons, and the warming of both ahead of use.
//
// A buffer is shared and never changed; its address is its identity, so an
// image decoded from it is found again as long as the same buffer is passed
// on (the remote loader keeps the cached instance when the contents match).

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

using IconBytes = std::shared_ptr<const QByteArray>;

// An insertion-ordered map from text key to a buffer or nothing, oldest or
// least recently read first, holding at most `maxBytes` of buffers.
class IconBytesCache
{
public:
    static constexpr qint64 kDefaultMaxBytes = qint64(16) * 1024 * 1024;

    explicit IconBytesCache(qint64 maxBytes = kDefaultMaxBytes);

    // The entry of `key`, moved to the newest end; none when absent. A
    // present entry may hold nothing (a payload that failed before).
    [[nodiscard]] std::optional<IconBytes> read(const QString &key);
    // Tests presence without refreshing the entry.
    [[nodiscard]] bool contains(const QString &key) const;
    // Replaces any entry of `key`. A buffer longer than the budget is not
    // kept (and the old entry stays removed); otherwise the oldest entries
    // go until the total fits.
    void store(const QString &key, IconBytes bytes);
    void remove(const QString &key);
    // Marks the entry of `key`, when present, as read through to the end of
    // its reader in this run; storing the key again clears the mark.
    void markReadThrough(const QString &key);
    [[nodiscard]] bool readThrough(const QString &key) const;

    [[nodiscard]] qint64 maxBytes() const { return _maxBytes; }
    [[nodiscard]] qint64 totalBytes() const { return _totalBytes; }
    // Keys from the oldest to the newest.
    [[nodiscard]] QStringList keys() const;
    void clear();

private:
    struct Entry
    {
        QString key;
        IconBytes bytes;
        bool readThrough = false;
    };
    static qint64 lengthOf(const IconBytes &bytes) { return bytes ? bytes->size() : 0; }
    void erase(std::list<Entry>::iterator it);

    qint64 _maxBytes;
    qint64 _totalBytes = 0;
    std::list<Entry> _entries;
    std::unordered_map<QString, std::list<Entry>::iterator> _index;
};

// Payloads decoded from data URLs, keyed by the SHA-256 digest of the text.
IconBytesCache &decodedIcons();
// Bytes of remote icons, keyed by URL.
IconBytesCache &remoteIcons();

// The largest data URL that is decoded: the Base64 length of the budget
// plus room for its header.
inline constexpr qsizetype kMaxDataUrlLength = (IconBytesCache::kDefaultMaxBytes + 2) / 3 * 4 + 256;

// The payload of a data URL ("base64," in the text), remembered in
// decodedIcons() whether or not it decoded; null when the text is no data
// URL, its payload is invalid (decoding to nothing included), or it is too
// long.
[[nodiscard]] IconBytes decodeIcon(const QString &text);

// Reads the files of a remote icon: zero, one or two buffers, then the end.
using RemoteIconReader = std::function<QCoro::AsyncGenerator<QByteArray>(QString url)>;
// Installs the process-wide reader and returns the one in place. Start-up
// installs one over the icon file cache; until then nothing is read.
RemoteIconReader setRemoteIconReader(RemoteIconReader reader);

// The buffers of the reader for `url`, each stored in remoteIcons(); a
// buffer equal to the cached one is passed on as the cached instance. A
// stream that ends marks the URL's entry as read through.
[[nodiscard]] QCoro::AsyncGenerator<IconBytes> loadRemoteIcon(QString url);

// Raster icons decode to fit within this box, never enlarged.
inline constexpr QSize kIconDecodeBox{192, 192};
// The largest icon buffer that is decoded at all, and the largest SVG
// document (compressed, or once inflated, nested images included).
inline constexpr qsizetype kMaxIconBytes = IconBytesCache::kDefaultMaxBytes;
inline constexpr qsizetype kMaxSvgDocumentBytes = qsizetype(4) * 1024 * 1024;

// Decodes a raster image scaled to fit `box` (aspect kept, never enlarged)
// under an allocation limit; a null image when it cannot be decoded. Only
// PNG, JPEG, WebP, GIF, ICO and BMP are read, each by its own reader as its
// first bytes announce it: SVG and other formats give a null image. Pure:
// runs on any thread.
[[nodiscard]] QImage decodeRasterIcon(const QByteArray &bytes, QSize box = kIconDecodeBox);

// The document Qt Svg reads from `bytes` when it refers to nothing outside
// itself; none otherwise. It is judged as Qt Svg reads it: inflated when
// gzip-compressed, in the encoding its byte-order mark or declaration
// names, entities expanded. Every href must be a fragment ("#id") or an
// inline image that is a raster of the formats above or again such an SVG
// (decoded as Qt Svg decodes it, from the last "base64,"); every url() in an
// attribute or a style sheet a fragment; no @import, no external entity,
// no style-sheet instruction.
[[nodiscard]] std::optional<QByteArray> selfContainedSvg(const QByteArray &bytes);
[[nodiscard]] bool svgIsSelfContained(const QByteArray &bytes);
// Renders an SVG contained and centred in `size` from the document
// selfContainedSvg() gives; a null image when it cannot be rendered or
// refers to anything outside itself. Pure: runs on any thread.
[[nodiscard]] QImage renderSvgIcon(const QByteArray &bytes, QSize size);

enum class IconFormat { raster, svg };

// The image of `bytes` through the decoded-image cache (keyed by the
// buffer's identity and the box; the cache does not keep the buffer alive),
// decoded off the UI thread when missing: a raster fitted to `box`, or an
// SVG rendered at `box`. Raster bytes that hold SVG go through the SVG
// check as well. A null image on failure, for a buffer over kMaxIconBytes,
// and when the decode does not finish within a few seconds (it then ends
// on its own, unseen).
[[nodiscard]] QCoro::Task<QImage> iconImage(IconBytes bytes, QSize box = kIconDecodeBox,
                                            IconFormat format = IconFormat::raster);
// The image of an SVG buffer at `size`, cached and rendered the same way.
[[nodiscard]] QCoro::Task<QImage> svgIconImage(IconBytes bytes, QSize size);
// The cached image of `bytes` at `box`, if decoded before.
[[nodiscard]] std::optional<QImage> cachedIconImage(const IconBytes &bytes, QSize box = kIconDecodeBox);
// Resolves iconImage(bytes, box, format) into the cache; completes when it
// is decoded or failed.
[[nodiscard]] QCoro::Task<> decodeAhead(IconBytes bytes, QSize box = kIconDecodeBox,
                                        IconFormat format = IconFormat::raster);
// How many raster decodes have run in this process.
[[nodiscard]] int iconDecodeCount();
// Empties the decoded-image cache (tests start from nothing).
void clearDecodedImages();

// The text of an icon for log lines: a data URL cut to 64 characters; a URL
// without user info, query or fragment.
[[nodiscard]] QString iconLogText(const QString &text);

// Warms the file cache, remoteIcons() and the decoded images for the
// distinct texts that are not empty, not data URLs and not yet known; all
// at once, each failure logged without stopping the others.
[[nodiscard]] QCoro::Task<> precacheTargetIcons(QStringList texts);
