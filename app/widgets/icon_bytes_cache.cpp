/*
 * Caches icon bytes and the images decoded from them. Inline base64 text goes through decodeIcon
 * into decodedIcons(), while other addresses stream through loadRemoteIcon into remoteIcons().
 * iconImage and svgIconImage share one image cache, keyed by the identity of the byte buffer and
 * the box, so an image is found again only while the same buffer instance is passed around. The
 * byte and image caches both keep their lists from least to most recently used and evict from the
 * front.
 */
#include "app/widgets/icon_bytes_cache.h"

#include "app/common/foundation/common_print.h"
#include "app/common/foundation/text_helpers.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <atomic>
#include <mutex>

namespace icon_bytes_cache_detail {

// Decoded images kept at most; icons at 192 px are about 144 KiB each.
constexpr qint64 kDecodedImageBudget = qint64(32) * 1024 * 1024;
// The allocation limit of one decode, in MiB.
constexpr int kAllocationLimitMb = 64;

// Atomic because decodeRasterIcon raises it on worker threads. Failed decodes count too; SVG
// rendering does not.
std::atomic<int> decodeCount{0};

RemoteIconReader &reader()
{
    // The default reader yields nothing, so remote streams end empty until setRemoteIconReader
    // installs another.
    static RemoteIconReader current = [](QString) -> QCoro::AsyncGenerator<QByteArray> { co_return; };
    return current;
}

// Images by buffer identity and box. An entry holds a weak reference, so a
// buffer at a reused address never meets the image of a dead one.
class DecodedImages
{
public:
    // `bytes` must not be null: the lock() of a dead entry is null as well and would compare
    // equal. The callers check this first.
    std::optional<QImage> find(const IconBytes &bytes, QSize box)
    {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (it->box != box || it->bytes.lock() != bytes)
                continue;
            // Splicing relinks the node without copying the image, which makes the entry just
            // found the last one.
            _entries.splice(_entries.end(), _entries, it);
            return _entries.back().image;
        }
        return std::nullopt;
    }

    void put(const IconBytes &bytes, QSize box, const QImage &image)
    {
        // Clears dead entries and the one being replaced in a single pass. The subtraction can sit
        // in the predicate because a list applies it exactly once to each entry.
        std::erase_if(_entries, [&](const Entry &entry) {
            const bool drop = entry.bytes.expired() || (entry.box == box && entry.bytes.lock() == bytes);
            if (drop)
                _total -= entry.image.sizeInBytes();
            return drop;
        });
        // An image over the whole budget would push out all the others and then itself. The check
        // follows the purge, so an older image for this buffer and box is gone either way.
        if (image.sizeInBytes() > kDecodedImageBudget)
            return;
        _entries.push_back({bytes, box, image});
        _total += image.sizeInBytes();
        // At 4 bytes a pixel a 192 × 192 image takes 147456 bytes, so 227 of them fit and the next
        // one evicts the least recently used.
        while (_total > kDecodedImageBudget && !_entries.empty()) {
            _total -= _entries.front().image.sizeInBytes();
            _entries.pop_front();
        }
    }

    void clear()
    {
        _entries.clear();
        _total = 0;
    }

private:
    struct Entry
    {
        std::weak_ptr<const QByteArray> bytes;
        QSize box;
        QImage image;
    };
    std::list<Entry> _entries;
    qint64 _total = 0;
};

DecodedImages &decodedImages()
{
    // Allocated once and not deleted, so no static destructor takes it down at exit.
    static DecodedImages *const images = new DecodedImages;
    return *images;
}

// An SVG may name files or addresses in href attributes; only fragments
// and inline data are allowed.
bool svgIsSelfContained(const QByteArray &bytes)
{
    static const QRegularExpression href(QStringLiteral(R"(href\s*=\s*["']\s*([^"']*))"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(bytes);
    for (auto it = href.globalMatch(text); it.hasNext();) {
        const QString target = it.next().captured(1);
        if (!target.startsWith(QLatin1Char('#')) && !target.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
            return false;
    }
    // Entities are refused because a value they expand to would not appear in the text searched
    // above.
    return !text.contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive);
}

// Gives a key of 64 characters whatever the length of the text, so the cache does not hold long
// data URLs as keys.
QString digestKey(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace icon_bytes_cache_detail

IconBytesCache::IconBytesCache(qint64 maxBytes)
    : _maxBytes(maxBytes)
{
}

// The two levels of the result differ: no value means the key is unknown, while a null pointer
// inside is a stored failure. A hit becomes the most recently used entry; the iterators in
// `_index` survive the splice.
std::optional<IconBytes> IconBytesCache::read(const QString &key)
{
    const auto found = _index.find(key);
    if (found == _index.end())
        return std::nullopt;
    _entries.splice(_entries.end(), _entries, found->second);
    return found->second->bytes;
}

// Unlike read(), this leaves the order of use as it is.
bool IconBytesCache::contains(const QString &key) const
{
    return _index.contains(key);
}

void IconBytesCache::store(const QString &key, IconBytes bytes)
{
    // The old entry has to go first: emplace would not replace its index entry, and its length
    // would stay in the total. Bytes too large to keep therefore still remove what the key held
    // before.
    remove(key);
    const qint64 length = lengthOf(bytes);
    if (length > _maxBytes)
        return;
    _entries.push_back({key, std::move(bytes)});
    _index.emplace(key, std::prev(_entries.end()));
    _totalBytes += length;
    // The new entry is last and fits by itself, so the loop stops before reaching it.
    while (_totalBytes > _maxBytes && !_entries.empty())
        erase(_entries.begin());
}

void IconBytesCache::remove(const QString &key)
{
    const auto found = _index.find(key);
    if (found != _index.end())
        erase(found->second);
}

void IconBytesCache::erase(std::list<Entry>::iterator it)
{
    _totalBytes -= lengthOf(it->bytes);
    // Must come before the list erase, which destroys the key used here.
    _index.erase(it->key);
    _entries.erase(it);
}

QStringList IconBytesCache::keys() const
{
    QStringList out;
    for (const Entry &entry : _entries)
        out.append(entry.key);
    return out;
}

void IconBytesCache::clear()
{
    _entries.clear();
    _index.clear();
    _totalBytes = 0;
}

IconBytesCache &decodedIcons()
{
    static IconBytesCache *const cache = new IconBytesCache;
    return *cache;
}

IconBytesCache &remoteIcons()
{
    static IconBytesCache *const cache = new IconBytesCache;
    return *cache;
}

IconBytes decodeIcon(const QString &text)
{
    if (!text.contains(QLatin1String("base64,")))
        return nullptr;
    const QString key = icon_bytes_cache_detail::digestKey(text);
    if (std::optional<IconBytes> known = decodedIcons().read(key))
        return *known;
    IconBytes bytes;
    if (text.size() <= kMaxDataUrlLength) {
        if (std::optional<QByteArray> payload = StringExtension::getBase64(text))
            bytes = std::make_shared<const QByteArray>(std::move(*payload));
    }
    // A null result is stored as well, so text that failed to decode is answered from the cache
    // while its entry stays.
    decodedIcons().store(key, bytes);
    return bytes;
}

RemoteIconReader setRemoteIconReader(RemoteIconReader reader)
{
    // After the swap `reader` holds the previous one, which the caller can put back later. Streams
    // already started keep the copy they took.
    std::swap(icon_bytes_cache_detail::reader(), reader);
    return reader;
}

namespace icon_bytes_cache_detail {

// The buffer to pass on for a file just read: the cached instance when the
// contents are equal, else a new one; stored either way.
IconBytes passOn(const QString &url, const QByteArray &read)
{
    IconBytes passed;
    // Reusing the instance keeps its decoded images valid: they are found by buffer identity, so a
    // new buffer with equal bytes would be decoded again.
    if (const std::optional<IconBytes> cached = remoteIcons().read(url); cached && *cached && **cached == read)
        passed = *cached;
    else
        passed = std::make_shared<const QByteArray>(read);
    remoteIcons().store(url, passed);
    return passed;
}

} // namespace icon_bytes_cache_detail

// Takes the address by value, since the generator may run on after the caller's string is gone.
QCoro::AsyncGenerator<IconBytes> loadRemoteIcon(QString url)
{
    // The reader in place when loading starts serves the whole stream.
    const RemoteIconReader reader = icon_bytes_cache_detail::reader();
    // The local `reader` must live as long as its stream: a lambda coroutine reads its captures
    // from the closure, not from its own frame.
    auto stream = reader(url);
    IconBytes passed;
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        passed = icon_bytes_cache_detail::passOn(url, *it);
        co_yield passed;
    }
}

QImage decodeRasterIcon(const QByteArray &bytes, QSize box)
{
    static std::once_flag limitSet;
    // The limit applies to every QImageReader in the process; workers may arrive here together, so
    // it is set under a once flag.
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(icon_bytes_cache_detail::kAllocationLimitMb); });
    ++icon_bytes_cache_detail::decodeCount;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Setting the size before read() lets the decoder produce a smaller image directly. A 1000 × 2
    // picture in a box of 192 would scale to 192 × 0, so each side is kept at 1 or more. Smaller
    // pictures are not enlarged.
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Catches pictures whose size was not known in advance, and those turned by the automatic
    // transform: one scaled to 100 × 50 may come out as 50 × 100.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage renderSvgIcon(const QByteArray &bytes, QSize size)
{
    if (size.isEmpty() || !icon_bytes_cache_detail::svgIsSelfContained(bytes))
        return {};
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid())
        return {};
    // The proportions come from the view box, then from the renderer's default size, and failing
    // both from the requested size, which fills the image.
    QSizeF natural = renderer.viewBoxF().size();
    if (natural.isEmpty())
        natural = renderer.defaultSize();
    if (natural.isEmpty())
        natural = size;
    // A 100 × 50 view box in a 48 × 48 image is fitted to 48 × 24 and drawn 12 pixels down,
    // leaving transparent bands above and below.
    const QSizeF fitted = natural.scaled(QSizeF(size), Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the drawing need not cover them all.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2),
                                     fitted));
    return image;
}

// Only looks in memory and starts no decode, but a hit does count as a use.
std::optional<QImage> cachedIconImage(const IconBytes &bytes, QSize box)
{
    if (!bytes)
        return std::nullopt;
    return icon_bytes_cache_detail::decodedImages().find(bytes, box);
}

namespace icon_bytes_cache_detail {

// Wraps an image at hand in a task, so iconImage returns the same type with or without a decode.
QCoro::Task<QImage> readyImage(QImage image)
{
    co_return image;
}

// Decodes on a worker and keeps the image under the buffer's identity while
// the buffer lives; the worker gets the data, not the identity.
QCoro::Task<QImage> decodeAndKeep(std::weak_ptr<const QByteArray> identity, QByteArray data, QSize box)
{
    // A named future: GCC 12 destroys a lambda temporary in a co_await
    // operand twice, which would drop a reference of the captured bytes.
    QFuture<QImage> decoding = QtConcurrent::run(&decodeRasterIcon, data, box);
    QImage image = co_await decoding;
    // The cache has no lock, so it is filled here after the await and not in the worker. If the
    // last owner dropped the buffer meanwhile, the image is returned but not kept. A failed decode
    // is not kept either, and the next request tries again.
    if (const IconBytes bytes = identity.lock(); bytes && !image.isNull())
        decodedImages().put(bytes, box, image);
    co_return image;
}

} // namespace icon_bytes_cache_detail

QCoro::Task<QImage> iconImage(IconBytes bytes, QSize box)
{
    if (!bytes)
        return icon_bytes_cache_detail::readyImage(QImage());
    if (std::optional<QImage> cached = cachedIconImage(bytes, box))
        return icon_bytes_cache_detail::readyImage(*cached);
    // Copying the QByteArray shares its data, so the worker can read it even after the buffer
    // object is gone.
    return icon_bytes_cache_detail::decodeAndKeep(bytes, *bytes, box);
}

// Renders on the calling thread when the cache has no image. A failed render is not stored.
QImage svgIconImage(const IconBytes &bytes, QSize size)
{
    if (!bytes)
        return {};
    if (std::optional<QImage> cached = icon_bytes_cache_detail::decodedImages().find(bytes, size))
        return *cached;
    QImage image = renderSvgIcon(*bytes, size);
    if (!image.isNull())
        icon_bytes_cache_detail::decodedImages().put(bytes, size, image);
    return image;
}

// The image itself is dropped; what counts is the cache entry left behind. That needs another
// owner of the buffer, such as remoteIcons(), when the decode ends.
QCoro::Task<> decodeAhead(IconBytes bytes)
{
    (void)co_await iconImage(std::move(bytes));
}

int iconDecodeCount()
{
    return icon_bytes_cache_detail::decodeCount.load();
}

void clearDecodedImages()
{
    icon_bytes_cache_detail::decodedImages().clear();
}

QString iconLogText(const QString &text)
{
    // Tested before the URL parsing, because a data address has a scheme too and would otherwise
    // reach the log with its whole payload.
    if (text.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return text.left(64);
    const QUrl url(text);
    if (!url.isValid() || url.scheme().isEmpty())
        return text.left(64);
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

namespace icon_bytes_cache_detail {

QCoro::Task<> precacheOne(QString text)
{
    // Errors end here, so one failed icon does not stop precacheTargetIcons from waiting for the
    // rest.
    try {
        auto stream = loadRemoteIcon(text);
        for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
            // SVG is not decoded ahead, since svgIconImage renders it on request; reading the
            // stream has already stored its bytes.
            if (!StringExtension::isSvg(text))
                co_await decodeAhead(*it);
        }
    } catch (...) {
        commonPrint().log(QStringLiteral("Failed to precache icon %1: %2")
                              .arg(iconLogText(text), compactError(std::current_exception())));
    }
}

} // namespace icon_bytes_cache_detail

QCoro::Task<> precacheTargetIcons(QStringList texts)
{
    texts.removeDuplicates();
    std::vector<QCoro::Task<>> running;
    for (const QString &text : std::as_const(texts)) {
        if (text.isEmpty() || text.contains(QLatin1String("base64,")) || remoteIcons().contains(text))
            continue;
        // A QCoro task starts running when it is called, so the loads overlap. The loop below only
        // waits for them, and the tasks stay in the vector until then.
        running.push_back(icon_bytes_cache_detail::precacheOne(text));
    }
    for (QCoro::Task<> &task : running)
        co_await task;
}
