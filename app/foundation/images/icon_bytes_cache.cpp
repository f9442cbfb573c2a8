#include "app/foundation/images/icon_bytes_cache.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/text_helpers.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrl>
#include <QXmlStreamReader>


#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <mutex>
#include <string_view>

namespace icon_bytes_cache_detail {

// Decoded images kept at most; icons at 192 px are about 144 KiB each.
constexpr qint64 kDecodedImageBudget = qint64(32) * 1024 * 1024;
// The allocation limit of one decode, in MiB.
constexpr int kAllocationLimitMb = 64;

std::atomic<int> decodeCount{0};

RemoteIconReader &reader()
{
    static RemoteIconReader current = [](QString) -> QCoro::AsyncGenerator<QByteArray> { co_return; };
    return current;
}

// Images by buffer identity and box. An entry holds a weak reference, so a
// buffer at a reused address never meets the image of a dead one. A grid of
// thousands of icons looks up every tile that scrolls in, so entries are
// found through an index by address and box, not by walking the list.
class DecodedImages
{
public:
    std::optional<QImage> find(const IconBytes &bytes, QSize box)
    {
        const auto at = _index.find(Key{bytes.get(), box});
        if (at == _index.end())
            return std::nullopt;
        const auto it = at->second;
        if (it->bytes.lock() != bytes) {
            // The buffer it was decoded from is gone; this one only shares its address.
            erase(it);
            return std::nullopt;
        }
        _entries.splice(_entries.end(), _entries, it);
        return it->image;
    }

    void put(const IconBytes &bytes, QSize box, const QImage &image)
    {
        if (const auto at = _index.find(Key{bytes.get(), box}); at != _index.end())
            erase(at->second);
        // Images of buffers that died go now and then, not on every store:
        // after as many stores as there are entries, so a full cache is
        // walked once per turnover rather than every few stores.
        if (++_putsSinceSweep >= std::max<qsizetype>(kSweepEvery, qsizetype(_index.size()))) {
            _putsSinceSweep = 0;
            for (auto it = _entries.begin(); it != _entries.end();) {
                const auto next = std::next(it);
                if (it->bytes.expired())
                    erase(it);
                it = next;
            }
        }
        if (image.sizeInBytes() > kDecodedImageBudget)
            return;
        _entries.push_back({bytes, bytes.get(), box, image});
        _index.emplace(Key{bytes.get(), box}, std::prev(_entries.end()));
        _total += image.sizeInBytes();
        while (_total > kDecodedImageBudget && !_entries.empty())
            erase(_entries.begin());
    }

    void clear()
    {
        _index.clear();
        _entries.clear();
        _total = 0;
    }

private:
    static constexpr int kSweepEvery = 64;
    struct Entry
    {
        std::weak_ptr<const QByteArray> bytes;
        const QByteArray *address;
        QSize box;
        QImage image;
    };
    struct Key
    {
        const QByteArray *address;
        QSize box;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const
        {
            return std::hash<const void *>()(key.address) ^
                   (size_t(key.box.width()) * 0x9E3779B1u + size_t(key.box.height()));
        }
    };

    void erase(std::list<Entry>::iterator it)
    {
        _total -= it->image.sizeInBytes();
        _index.erase(Key{it->address, it->box});
        _entries.erase(it);
    }

    std::list<Entry> _entries;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> _index;
    qint64 _total = 0;
    int _putsSinceSweep = 0;
};

DecodedImages &decodedImages()
{
    static DecodedImages *const images = new DecodedImages;
    return *images;
}

// What the first bytes of a buffer announce, of the raster formats icons
// accept: the name of Qt's reader for it, or null.
const char *rasterFormatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == "WEBP")
        return "webp";
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4)))
        return "ico";
    if (bytes.startsWith("BM"))
        return "bmp";
    return nullptr;
}

bool isGzip(const QByteArray &bytes)
{
    return bytes.startsWith("\x1f\x8b");
}

// The one gzip member that is all of `bytes`, inflated; none when it is
// broken, followed by more bytes (which another inflater might read on) or
// larger than `limit`.
std::optional<QByteArray> gunzip(const QByteArray &bytes, qsizetype limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    QByteArray out;
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        if (out.size() > limit || (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0))
            result = Z_DATA_ERROR;
    }
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? std::optional(std::move(out)) : std::nullopt;
}

// The bytes the SVG check may still inflate or decode for one icon, nested
// images included.
struct SvgBudget
{
    qsizetype bytes = kMaxSvgDocumentBytes;
    int depth = 0;
};
constexpr int kMaxSvgNesting = 4;

std::optional<QByteArray> checkedSvg(const QByteArray &bytes, SvgBudget &budget);

// Whether every url(...) in `text` names a fragment of the document.
bool urlsAreFragments(QStringView text)
{
    for (qsizetype at = text.indexOf(u"url(", 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(u"url(", at + 4, Qt::CaseInsensitive)) {
        QStringView target = text.sliced(at + 4).trimmed();
        if (target.startsWith(u'"') || target.startsWith(u'\''))
            target = target.sliced(1).trimmed();
        if (!target.startsWith(u'#'))
            return false;
    }
    return true;
}

// A style sheet or style attribute: no imports, no escapes (which could
// spell either), every url() a fragment.
bool cssIsSelfContained(QStringView css)
{
    return !css.contains(u"@import", Qt::CaseInsensitive) && !css.contains(u'\\') && urlsAreFragments(css);
}

// The elements whose href Qt Svg takes as a reference into the document.
// It reads the href of <image> as a file name unless it is inline data, a
// fragment included ("#x" opens the file "#x").
bool refersWithin(QStringView element)
{
    static constexpr std::u16string_view referring[] = {
        u"use",  u"lineargradient", u"radialgradient", u"pattern", u"filter",           u"textpath", u"tref",
        u"mpath", u"a",             u"set",            u"animate", u"animatemotion",    u"animatecolor",
        u"animatetransform",
    };
    for (const std::u16string_view name : referring) {
        if (element.compare(QStringView(name.data(), qsizetype(name.size())), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An href: a fragment where the element refers within the document, or the
// inline data of an <image> as Qt Svg reads it: it decodes whatever follows
// the last "base64," and lets QImage find the format, so the payload must be
// a raster of the accepted formats or a self-contained SVG. Inline data
// without "base64," loads nothing.
bool hrefIsSelfContained(QStringView element, QStringView href, SvgBudget &budget)
{
    if (href.startsWith(u'#'))
        return refersWithin(element);
    if (element.compare(u"image", Qt::CaseInsensitive) != 0 || !href.startsWith(u"data:"))
        return false;
    const qsizetype marker = href.lastIndexOf(u"base64,");
    if (marker < 0)
        return true;
    const QByteArray payload = QByteArray::fromBase64(href.sliced(marker + 7).toLatin1());
    if (rasterFormatOf(payload))
        return true;
    ++budget.depth;
    const bool nested = checkedSvg(payload, budget).has_value();
    --budget.depth;
    return nested;
}

bool attributeIsSelfContained(QStringView element, const QXmlStreamAttribute &attribute, SvgBudget &budget)
{
    const QStringView name = attribute.qualifiedName();
    const QStringView value = attribute.value();
    if (name.endsWith(u"href", Qt::CaseInsensitive) && !hrefIsSelfContained(element, value, budget))
        return false;
    if (name.compare(u"style", Qt::CaseInsensitive) == 0)
        return cssIsSelfContained(value);
    return urlsAreFragments(value);
}

// The document Qt Svg reads from `bytes` when it is self-contained (see
// selfContainedSvg). It is read with QXmlStreamReader over the same bytes,
// as Qt Svg reads it, so both see one encoding and one expansion of the
// internal entities; anything the reader cannot read is refused.
std::optional<QByteArray> checkedSvg(const QByteArray &bytes, SvgBudget &budget)
{
    if (budget.depth > kMaxSvgNesting || bytes.size() > budget.bytes)
        return std::nullopt;
    QByteArray document = bytes;
    if (isGzip(bytes)) {
        std::optional<QByteArray> inflated = gunzip(bytes, budget.bytes);
        if (!inflated || isGzip(*inflated))
            return std::nullopt;
        document = std::move(*inflated);
    }
    budget.bytes -= document.size();

    QXmlStreamReader xml(document);
    // The text of the <style> elements open, read as one sheet when the
    // element ends: the reader may hand it over in pieces.
    int styleDepth = 0;
    QString sheet;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            for (const QXmlStreamEntityDeclaration &entity : xml.entityDeclarations()) {
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty() || !entity.notationName().isEmpty())
                    return std::nullopt;
            }
            break;
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        case QXmlStreamReader::ProcessingInstruction:
            if (xml.processingInstructionTarget().compare(u"xml-stylesheet", Qt::CaseInsensitive) == 0)
                return std::nullopt;
            break;
        case QXmlStreamReader::StartElement: {
            const QXmlStreamAttributes attributes = xml.attributes();
            for (const QXmlStreamAttribute &attribute : attributes) {
                if (!attributeIsSelfContained(xml.name(), attribute, budget))
                    return std::nullopt;
            }
            if (xml.name().compare(u"style", Qt::CaseInsensitive) == 0)
                ++styleDepth;
            break;
        }
        case QXmlStreamReader::Characters:
            if (styleDepth > 0)
                sheet += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (styleDepth > 0 && xml.name().compare(u"style", Qt::CaseInsensitive) == 0 && --styleDepth == 0) {
                if (!cssIsSelfContained(sheet))
                    return std::nullopt;
                sheet.clear();
            }
            break;
        default:
            break;
        }
    }
    if (xml.hasError() || !cssIsSelfContained(sheet))
        return std::nullopt;
    return document;
}

QString digestKey(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace icon_bytes_cache_detail

IconBytesCache::IconBytesCache(qint64 maxBytes)
    : _maxBytes(maxBytes)
{
}

std::optional<IconBytes> IconBytesCache::read(const QString &key)
{
    const auto found = _index.find(key);
    if (found == _index.end())
        return std::nullopt;
    _entries.splice(_entries.end(), _entries, found->second);
    return found->second->bytes;
}

bool IconBytesCache::contains(const QString &key) const
{
    return _index.contains(key);
}

void IconBytesCache::store(const QString &key, IconBytes bytes)
{
    remove(key);
    const qint64 length = lengthOf(bytes);
    if (length > _maxBytes)
        return;
    _entries.push_back({key, std::move(bytes)});
    _index.emplace(key, std::prev(_entries.end()));
    _totalBytes += length;
    while (_totalBytes > _maxBytes && !_entries.empty())
        erase(_entries.begin());
}

void IconBytesCache::remove(const QString &key)
{
    const auto found = _index.find(key);
    if (found != _index.end())
        erase(found->second);
}

void IconBytesCache::markReadThrough(const QString &key)
{
    const auto found = _index.find(key);
    if (found != _index.end())
        found->second->readThrough = true;
}

bool IconBytesCache::readThrough(const QString &key) const
{
    const auto found = _index.find(key);
    return found != _index.end() && found->second->readThrough;
}

void IconBytesCache::erase(std::list<Entry>::iterator it)
{
    _totalBytes -= lengthOf(it->bytes);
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
        // One Base64 character alone decodes to nothing: no icon either.
        if (std::optional<QByteArray> payload = StringExtension::getBase64(text); payload && !payload->isEmpty())
            bytes = std::make_shared<const QByteArray>(std::move(*payload));
    }
    decodedIcons().store(key, bytes);
    return bytes;
}

RemoteIconReader setRemoteIconReader(RemoteIconReader reader)
{
    std::swap(icon_bytes_cache_detail::reader(), reader);
    return reader;
}

namespace icon_bytes_cache_detail {

// The buffer to pass on for a file just read: the cached instance when the
// contents are equal, else a new one; stored either way.
IconBytes passOn(const QString &url, const QByteArray &read)
{
    // Reading the entry made it the newest already: an equal file stores
    // nothing again. A reader that hands the cached buffer back shares its
    // data, which needs no comparing.
    if (const std::optional<IconBytes> cached = remoteIcons().read(url);
        cached && *cached && ((*cached)->isSharedWith(read) || **cached == read))
        return *cached;
    IconBytes passed = std::make_shared<const QByteArray>(read);
    remoteIcons().store(url, passed);
    return passed;
}

} // namespace icon_bytes_cache_detail

QCoro::AsyncGenerator<IconBytes> loadRemoteIcon(QString url)
{
    // The reader in place when loading starts serves the whole stream.
    const RemoteIconReader reader = icon_bytes_cache_detail::reader();
    auto stream = reader(url);
    IconBytes passed;
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        passed = icon_bytes_cache_detail::passOn(url, *it);
        co_yield passed;
    }
    remoteIcons().markReadThrough(url);
}

QImage decodeRasterIcon(const QByteArray &bytes, QSize box)
{
    static std::once_flag limitSet;
    std::call_once(limitSet, [] { QImageReader::setAllocationLimit(icon_bytes_cache_detail::kAllocationLimitMb); });
    ++icon_bytes_cache_detail::decodeCount;
    // Named readers only: the content detection would hand SVG to the SVG
    // image plugin, which reads whatever files the document names.
    const char *format = icon_bytes_cache_detail::rasterFormatOf(bytes);
    if (!format)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<QByteArray> selfContainedSvg(const QByteArray &bytes)
{
    icon_bytes_cache_detail::SvgBudget budget;
    return icon_bytes_cache_detail::checkedSvg(bytes, budget);
}

bool svgIsSelfContained(const QByteArray &bytes)
{
    return selfContainedSvg(bytes).has_value();
}

QImage renderSvgIcon(const QByteArray &bytes, QSize size)
{
    if (size.isEmpty())
        return {};
    // Qt Svg reads the checked document itself: inflated already, so it
    // reads the same bytes the check read.
    const std::optional<QByteArray> document = selfContainedSvg(bytes);
    if (!document)
        return {};
    QSvgRenderer renderer(*document);
    if (!renderer.isValid())
        return {};
    QSizeF natural = renderer.viewBoxF().size();
    if (natural.isEmpty())
        natural = renderer.defaultSize();
    if (natural.isEmpty())
        natural = size;
    const QSizeF fitted = natural.scaled(QSizeF(size), Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2),
                                     fitted));
    return image;
}

std::optional<QImage> cachedIconImage(const IconBytes &bytes, QSize box)
{
    if (!bytes)
        return std::nullopt;
    return icon_bytes_cache_detail::decodedImages().find(bytes, box);
}

namespace icon_bytes_cache_detail {

QCoro::Task<QImage> readyImage(QImage image)
{
    co_return image;
}

// The image of icon bytes on any thread: SVG through the checked render,
// a raster through the named readers; raster bytes that are none of those
// formats may still be SVG served under another name.
QImage decodeIconImage(const QByteArray &bytes, QSize box, IconFormat format)
{
    if (bytes.size() > kMaxIconBytes)
        return {};
    if (format == IconFormat::raster && rasterFormatOf(bytes))
        return decodeRasterIcon(bytes, box);
    return renderSvgIcon(bytes, box);
}

// A decode that has not finished by then is given up: the worker ends on
// its own, and the icon shows its fallback.
constexpr std::chrono::seconds kDecodeTimeLimit{10};

// One decode's answer, shared by the worker that makes it and the
// coroutines that wait for it. Touched on the UI thread only.
struct DecodeSlot
{
    bool done = false;
    QImage image;
    std::vector<std::coroutine_handle<>> waiters;

    // The first answer counts: the image, or a null one at the time limit.
    void complete(QImage answer)
    {
        if (done)
            return;
        done = true;
        image = std::move(answer);
        for (const std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            waiter.resume();
    }
};

struct DecodeWait
{
    std::shared_ptr<DecodeSlot> slot;

    [[nodiscard]] bool await_ready() const noexcept { return slot->done; }
    void await_suspend(std::coroutine_handle<> waiter) const { slot->waiters.push_back(waiter); }
    [[nodiscard]] QImage await_resume() const { return slot->image; }
};

// The decodes asked for in one turn of the event loop (the icons that came
// into view in one frame) go to a worker as one job, which answers each as
// it is done: a grid that scrolls a row of new icons in starts one job and
// one time limit, not one of each per icon. The same buffer asked for twice
// in a turn is decoded once. Used on the UI thread only.
class DecodeBatch
{
public:
    std::shared_ptr<DecodeSlot> add(const IconBytes &bytes, QSize box, IconFormat format)
    {
        for (const Request &pending : _pending) {
            if (pending.identity == bytes.get() && pending.box == box && pending.format == format)
                return pending.slot;
        }
        auto slot = std::make_shared<DecodeSlot>();
        _pending.push_back({.identity = bytes.get(), .data = *bytes, .box = box, .format = format, .slot = slot});
        if (_pending.size() == 1)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { flush(); }, Qt::QueuedConnection);
        return slot;
    }

private:
    struct Request
    {
        // Compared only, never followed: the worker gets the data.
        const void *identity;
        QByteArray data;
        QSize box;
        IconFormat format;
        std::shared_ptr<DecodeSlot> slot;
    };

    void flush()
    {
        auto batch = std::make_shared<std::vector<Request>>(std::exchange(_pending, {}));
        if (batch->empty())
            return;
        // What has not come by then answers nothing; the worker ends on its
        // own, unseen.
        std::vector<std::shared_ptr<DecodeSlot>> answers;
        for (const Request &request : *batch)
            answers.push_back(request.slot);
        QTimer::singleShot(kDecodeTimeLimit, QCoreApplication::instance(), [answers = std::move(answers)] {
            for (const std::shared_ptr<DecodeSlot> &slot : answers)
                slot->complete(QImage());
        });
        QThreadPool::globalInstance()->start([batch] {
            for (Request &request : *batch) {
                QImage image;
                try {
                    image = decodeIconImage(request.data, request.box, request.format);
                } catch (...) {
                    image = QImage();
                }
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [slot = request.slot, image = std::move(image)]() mutable { slot->complete(std::move(image)); },
                    Qt::QueuedConnection);
            }
        });
    }

    std::vector<Request> _pending;
};

DecodeBatch &decodeBatch()
{
    static DecodeBatch batch;
    return batch;
}

// Waits for a decode of the batch and keeps the image under the buffer's
// identity while the buffer lives.
QCoro::Task<QImage> decodeAndKeep(std::weak_ptr<const QByteArray> identity, std::shared_ptr<DecodeSlot> slot, QSize box)
{
    const DecodeWait answer{std::move(slot)};
    QImage image = co_await answer;
    if (const IconBytes bytes = identity.lock(); bytes && !image.isNull())
        decodedImages().put(bytes, box, image);
    co_return image;
}

} // namespace icon_bytes_cache_detail

QCoro::Task<QImage> iconImage(IconBytes bytes, QSize box, IconFormat format)
{
    if (!bytes || box.isEmpty())
        return icon_bytes_cache_detail::readyImage(QImage());
    if (std::optional<QImage> cached = cachedIconImage(bytes, box))
        return icon_bytes_cache_detail::readyImage(*cached);
    return icon_bytes_cache_detail::decodeAndKeep(bytes, icon_bytes_cache_detail::decodeBatch().add(bytes, box, format),
                                                  box);
}

QCoro::Task<QImage> svgIconImage(IconBytes bytes, QSize size)
{
    return iconImage(std::move(bytes), size, IconFormat::svg);
}

QCoro::Task<> decodeAhead(IconBytes bytes, QSize box, IconFormat format)
{
    (void)co_await iconImage(std::move(bytes), box, format);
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
    try {
        auto stream = loadRemoteIcon(text);
        for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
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
        running.push_back(icon_bytes_cache_detail::precacheOne(text));
    }
    for (QCoro::Task<> &task : running)
        co_await task;
}
