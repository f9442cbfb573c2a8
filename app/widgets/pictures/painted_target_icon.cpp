/*
 * Turns an icon URL into a picture that a host widget paints, in two asynchronous stages: consume
 * reads bytes from a stream, and decode makes an image of them. Each stage has its own generation
 * counter, and a coroutine whose number is out of date stops without touching the object. setUrl
 * uses embedded or cached bytes straight away, while reads of remote icons wait for routeSettled.
 * Results reach the screen by asking the host to repaint, and paint draws from whatever state it
 * finds.
 */
#include "app/widgets/pictures/painted_target_icon.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/text_helpers.h"
#include "app/widgets/pictures/target_icon.h"

#include "platform/ui/controls/view.h"

#include <QPainter>

#include <cmath>

PaintedTargetIcon::PaintedTargetIcon(ui::View *host, int side)
    : QObject(host)
    , _host(host)
    , _side(side)
{
}

PaintedTargetIcon::~PaintedTargetIcon() = default;

// Device pixels, rounded up: a side of 40 at a ratio of 1.33 gives 54.
QSize PaintedTargetIcon::pixelSize() const
{
    const double ratio = _host->devicePixelRatioF();
    return QSize(int(std::ceil(_side * ratio)), int(std::ceil(_side * ratio)));
}

void PaintedTargetIcon::clearPicture()
{
    // A decode still running would otherwise put its image back after the clearing.
    ++_decodeGeneration;
    _bytes = nullptr;
    _image = QImage();
    _picture = QPixmap();
    _pictureOf = 0;
}

void PaintedTargetIcon::setUrl(const QString &url)
{
    if (url == _url)
        return;
    // Taken before _remote is overwritten below, as the choice to keep the old picture depends on
    // it.
    const bool wasRemote = _remote;
    _url = url;
    // A read of the URL before stops at its next step.
    ++_loadGeneration;
    if (url.isEmpty()) {
        _remote = false;
        clearPicture();
        _state = State::failed;
        _host->update();
        return;
    }
    const bool svg = StringExtension::isSvg(url);
    if (IconBytes payload = decodeIcon(url)) {
        _remote = false;
        clearPicture();
        setBytes(std::move(payload), svg);
        return;
    }
    _remote = true;
    IconBytes cached = remoteIcons().read(url).value_or(nullptr);
    const bool readThrough = cached && remoteIcons().readThrough(url);
    // Only a remote icon after another keeps its picture until the new one
    // is decoded.
    if (!wasRemote)
        clearPicture();
    if (cached) {
        setBytes(std::move(cached), svg);
    } else {
        clearPicture();
        _isSvg = svg;
        _state = State::loading;
        _host->update();
    }
    // Bytes read through this run are shown as they are: a grid's tile is
    // handed a screenful of such URLs on every frame while it scrolls.
    if (_settled && (!wasRemote || !readThrough))
        load();
}

void PaintedTargetIcon::routeSettled()
{
    if (_settled)
        return;
    _settled = true;
    // A remote URL set before this point was held back in setUrl and is read now; later calls
    // return above.
    if (_remote)
        load();
}

void PaintedTargetIcon::load()
{
    ++_loadGeneration;
    if (_url.isEmpty())
        return;
    ++_loads;
    static_cast<void>(consume(this, _loadGeneration, _url));
}

// Static, with a QPointer and its own copy of the URL, since the object may be destroyed or given
// another URL while the coroutine is suspended. After each wait, current() checks for both before
// the object is touched.
QCoro::Task<> PaintedTargetIcon::consume(QPointer<PaintedTargetIcon> self, int generation, QString url)
{
    const auto current = [&] { return self && self->_loadGeneration == generation; };
    try {
        auto stream = loadRemoteIcon(url);
        for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
            if (!current())
                co_return;
            // A null item empties the box and returns to loading; the stream may still bring bytes
            // after it.
            if (*it) {
                self->setBytes(*it, StringExtension::isSvg(url));
            } else {
                self->clearPicture();
                self->_state = State::loading;
                self->_host->update();
            }
        }
    } catch (...) {
        commonPrint().log(QStringLiteral("Failed to read icon ") + iconLogText(url) + QStringLiteral(": ") +
                          compactError(std::current_exception()));
    }
    // Nothing to show after the whole read: the placeholder.
    if (current() && !self->_bytes) {
        self->clearPicture();
        self->_state = State::failed;
        self->_host->update();
    }
}

void PaintedTargetIcon::setBytes(IconBytes bytes, bool svg)
{
    // The same bytes again leave the picture, or the decode in progress, as it is. After a failure
    // they are tried once more.
    if (bytes && bytes == _bytes && svg == _isSvg && _state != State::failed)
        return;
    ++_decodeGeneration;
    _bytes = std::move(bytes);
    _isSvg = svg;
    if (!_bytes) {
        fail();
        return;
    }
    // SVG renders at the pixel size, a raster within the decode box.
    const QSize box = _isSvg ? pixelSize() : kIconDecodeBox;
    if (std::optional<QImage> cached = cachedIconImage(_bytes, box)) {
        _image = *cached;
        _state = State::shown;
        _host->update();
        return;
    }
    // The picture before stays until the new one is ready.
    _state = State::decoding;
    static_cast<void>(decode(this, _decodeGeneration, _bytes, box, _isSvg ? IconFormat::svg : IconFormat::raster));
}

QCoro::Task<> PaintedTargetIcon::decode(QPointer<PaintedTargetIcon> self, int generation, IconBytes bytes, QSize box,
                                        IconFormat format)
{
    const QImage image = co_await iconImage(std::move(bytes), box, format);
    if (!self || self->_decodeGeneration != generation)
        co_return;
    if (image.isNull()) {
        self->fail();
        co_return;
    }
    self->_image = image;
    self->_state = State::shown;
    self->_host->update();
}

void PaintedTargetIcon::fail()
{
    // Remote bytes that cannot be drawn are that URL's: they leave the cache.
    if (_remote)
        remoteIcons().remove(_url);
    clearPicture();
    _state = State::failed;
    _host->update();
}

PaintedTargetIcon::Shown PaintedTargetIcon::shown() const
{
    if (_state == State::failed)
        return Shown::placeholder;
    // While a new image is decoding the previous one may still be there, and then this reports
    // image, not loading.
    return _image.isNull() ? Shown::loading : Shown::image;
}

void PaintedTargetIcon::paint(QPainter &painter, QPoint topLeft) const
{
    if (_state == State::failed) {
        paintImagePlaceholder(painter, QRectF(topLeft, QSizeF(_side, _side)), _host->look());
        return;
    }
    if (_image.isNull())
        return;
    const double ratio = _host->devicePixelRatioF();
    // The scaled pixmap is rebuilt only if the image or the pixel ratio has changed, for instance
    // when the window moves to another screen; other repaints reuse it.
    if (_pictureOf != _image.cacheKey() || _pictureRatio != ratio) {
        _picture = containedIconPicture(_image, QSize(_side, _side), ratio, _isSvg);
        _pictureOf = _image.cacheKey();
        _pictureRatio = ratio;
    }
    painter.drawPixmap(topLeft, _picture);
}
