/*
 * Shows the icon of a target in a square box, choosing by URL among a picture, a monogram and a
 * placeholder glyph. The base box holds at most one child and takes its side from the icon theme;
 * CommonTargetIcon fills it with a fallback, an image of embedded bytes, or a cache-backed widget
 * that in turn holds an image widget. Bytes flow from the cache or the remote stream through build
 * to BytesImage, which decodes and paints them. Reads and decodes carry a generation number, and
 * one that is out of date ends without effect.
 */
#include "app/widgets/pictures/target_icon.h"
#include "app/widgets/style/pictures_style.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/text_helpers.h"
#include "app/icons/glyph_painter.h"
#include "app/widgets/text/text.h"

#include <QPainter>
#include <QPixmapCache>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <cmath>

QString groupMonogramMark(const QString &name)
{
    // Works on code points, because a letter outside the basic plane takes two QChars. The first
    // letter or number of any script wins, so "-- fast 2" gives F.
    const QList<uint> codePoints = name.toUcs4();
    for (const uint codePoint : codePoints) {
        if (U_GET_GC_MASK(UChar32(codePoint)) & (U_GC_L_MASK | U_GC_N_MASK)) {
            const char32_t found = codePoint;
            return QString::fromUcs4(&found, 1).toUpper();
        }
    }
    if (name.isEmpty())
        return {};
    // With no letter or number the first grapheme is taken whole, so an emoji made of several code
    // points is not split.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : name.size());
}

const Glyph &imagePlaceholderGlyph()
{
    static const Glyph glyph(
        {
            GlyphBox{.left = 3, .top = 6.4, .right = 17.6, .bottom = 21, .radius = 2.6, .role = GlyphRole::body},
            GlyphPolyline{.vertices = {{6.4, 3, 0}, {21, 3, 2.6}, {21, 17.6, 0}}, .role = GlyphRole::line},
            GlyphPolyline{.vertices = {{3, 17.2, 0}, {7.8, 12.4, 0.8}, {12.2, 16.8, 0.8}, {14, 15, 0.8}, {17.6, 18.6, 0}},
                          .role = GlyphRole::detail},
            GlyphCircle{.cx = 13.4, .cy = 10.6, .radius = 1.4, .role = GlyphRole::detail, .fill = true},
        },
        false);
    return glyph;
}

TargetIconBox::TargetIconBox(QWidget *parent)
    : View(parent)
{
    setFixedSize(_side, _side);
    // The theme decides the side; without a size in it the default applies. The new side is stored
    // before iconThemeChanged runs, because the subclasses size their text or picture by it.
    onScope<IconTheme>(
        [this](const IconThemeData &theme) {
            _theme = theme;
            const int side = int(std::lround(theme.size.value_or(defaultTargetIcon.defaultSide)));
            if (side != _side) {
                _side = side;
                setFixedSize(_side, _side);
                updateGeometry();
            }
            iconThemeChanged();
            update();
        },
        IconThemeData{});
}

void TargetIconBox::setChild(QWidget *child)
{
    if (child == _child)
        return;
    // The box owns its child: replacing it destroys the previous one, and null leaves the box
    // empty.
    delete _child.data();
    _child = child;
    if (child) {
        child->setParent(this);
        layoutChild();
        // Shown with the box otherwise: showing polishes, and a child
        // polished before the box is in its tree would miss its scopes.
        if (isVisible())
            child->show();
    }
    update();
}

void TargetIconBox::showFallback(const IconFallback &fallback)
{
    setChild(fallback ? fallback(this) : new ImagePlaceholder(this));
}

void TargetIconBox::layoutChild()
{
    if (_child)
        _child->setGeometry(rect());
}

void TargetIconBox::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layoutChild();
}

ImagePlaceholder::ImagePlaceholder(QWidget *parent)
    : TargetIconBox(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor ImagePlaceholder::toneOf(const ui::Look &look)
{
    const QColor ink = look.color(&colour::ColorScheme::onSurfaceVariant);
    const QColor ground = look.color(&colour::ColorScheme::surface);
    return QColor::fromRgbF((ink.redF() + ground.redF()) / 2, (ink.greenF() + ground.greenF()) / 2,
                            (ink.blueF() + ground.blueF()) / 2);
}

void ImagePlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintImagePlaceholder(painter, rect(), look());
}

void paintImagePlaceholder(QPainter &painter, const QRectF &box, const ui::Look &look)
{
    const double side = box.width();
    // A box of 40 gets a glyph of 28 with a margin of 6.
    const double glyphSide = 0.7 * side;
    const double offset = (side - glyphSide) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlyph(painter, QRectF(box.x() + offset, box.y() + offset, glyphSide, glyphSide), imagePlaceholderGlyph(), 0,
               ImagePlaceholder::toneOf(look));
    painter.restore();
}

GroupMonogram::GroupMonogram(QString name, QWidget *parent)
    : TargetIconBox(parent)
    , _name(std::move(name))
    , _mark(groupMonogramMark(_name))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    rebuild();
}

void GroupMonogram::setName(const QString &name)
{
    if (name == _name)
        return;
    _name = name;
    const QString mark = groupMonogramMark(name);
    if (mark == _mark)
        return;
    const bool wasEmpty = _mark.isEmpty();
    _mark = mark;
    // The child's type changes only between an empty and a non-empty mark; otherwise the text
    // widget is kept and gets new content.
    if (wasEmpty != _mark.isEmpty())
        rebuild();
    else
        restyle();
}

EmojiText *GroupMonogram::markText() const
{
    // Null while the placeholder is the child, which is how restyle and layoutChild tell the two
    // cases apart.
    return dynamic_cast<EmojiText *>(child());
}

void GroupMonogram::rebuild()
{
    if (_mark.isEmpty()) {
        setChild(new ImagePlaceholder);
        return;
    }
    // setChild lays the text widget out before it has a mark; restyle then fills it and lays it
    // out again.
    setChild(new EmojiText);
    restyle();
}

// Does nothing for the placeholder. The font follows the side, 24.8 for a side of 40, and since
// new content changes the text's natural size the child is laid out again.
void GroupMonogram::restyle()
{
    EmojiText *text = markText();
    if (!text)
        return;
    ui::TextStyle style;
    style.fontSize = 0.62 * side();
    style.weight = 600;
    style.height = 1.0;
    style.color = iconTheme().color.value_or(look().color(&colour::ColorScheme::onSurface));
    text->setContent({.text = _mark, .style = style, .maxLines = 1});
    layoutChild();
}

void GroupMonogram::layoutChild()
{
    QWidget *text = markText();
    if (!text) {
        TargetIconBox::layoutChild();
        return;
    }
    // The mark may be wider than the box (a wide grapheme); it stays centred
    // and the box clips it.
    const QSize natural = text->sizeHint();
    // A mark 46 wide in a box of 40 starts at -3 and overhangs by 3 on both sides.
    text->setGeometry((width() - natural.width()) / 2, (height() - natural.height()) / 2, natural.width(),
                      natural.height());
}

void GroupMonogram::iconThemeChanged()
{
    restyle();
}

void GroupMonogram::lookChanged()
{
    restyle();
}

BytesImage::BytesImage(IconBytes bytes, bool isSvg, IconFallback fallback, std::function<void()> onError,
                       QWidget *parent)
    : TargetIconBox(parent)
    , _fallback(std::move(fallback))
    , _onError(std::move(onError))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Comes after the callbacks are stored, because null bytes lead to fail() within this call.
    setBytes(std::move(bytes), isSvg);
}

BytesImage::~BytesImage() = default;

QSize BytesImage::pixelSize() const
{
    const double ratio = devicePixelRatioF();
    return QSize(int(std::ceil(side() * ratio)), int(std::ceil(side() * ratio)));
}

void BytesImage::setBytes(IconBytes bytes, bool isSvg)
{
    if (bytes == _bytes && isSvg == _isSvg && _state != State::failed)
        return;
    ++_generation;
    _bytes = std::move(bytes);
    _isSvg = isSvg;
    // Takes away a fallback left by an earlier failure; it would cover the new picture.
    setChild(nullptr);
    if (!_bytes) {
        fail();
        return;
    }
    decodeForSize();
}

void BytesImage::clear()
{
    ++_generation;
    _bytes = nullptr;
    _isSvg = false;
    _image = QImage();
    // Neither failed nor shown: with no image nothing is painted until setBytes brings the next
    // bytes.
    _state = State::decoding;
    setChild(nullptr);
    update();
}

void BytesImage::decodeForSize()
{
    // A decode started for another size no longer counts.
    ++_generation;
    // SVG renders at the widget's pixel size, a raster within the decode box.
    const QSize box = _isSvg ? pixelSize() : kIconDecodeBox;
    if (std::optional<QImage> cached = cachedIconImage(_bytes, box)) {
        _image = *cached;
        _state = State::shown;
        update();
        return;
    }
    // The picture before stays until the new one is ready.
    _state = State::decoding;
    static_cast<void>(decode(this, _generation, _bytes, box, _isSvg ? IconFormat::svg : IconFormat::raster));
}

// Rasters are left alone, as they are decoded within a fixed box and scaled when painted.
void BytesImage::iconThemeChanged()
{
    // A new side renders an SVG again; the picture before stays meanwhile.
    if (_isSvg && _bytes && _state != State::failed && _image.size() != pixelSize())
        decodeForSize();
}

// The widget may be deleted or given other bytes during the wait; the QPointer and the generation
// detect these two cases.
QCoro::Task<> BytesImage::decode(QPointer<BytesImage> self, int generation, IconBytes bytes, QSize box,
                                 IconFormat format)
{
    const QImage image = co_await iconImage(std::move(bytes), box, format);
    if (!self || self->_generation != generation)
        co_return;
    if (image.isNull()) {
        self->fail();
        co_return;
    }
    self->_image = image;
    self->_state = State::shown;
    self->update();
}

void BytesImage::fail()
{
    _state = State::failed;
    _image = QImage();
    // Called first, so the owner can drop the bad bytes before the fallback appears.
    if (_onError)
        _onError();
    showFallback(_fallback);
}

void BytesImage::paintEvent(QPaintEvent *)
{
    if (_state == State::failed)
        return;
    const QImage &image = _image;
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, containedIconPicture(image, size(), devicePixelRatioF(), _isSvg));
}

QPixmap containedIconPicture(const QImage &image, QSize size, double ratio, bool isSvg)
{
    // Tiles that show the same decoded image again (a grid scrolling back,
    // another list of the same icons) paint it without scaling it.
    const QString key = QStringLiteral("bytes-image:%1:%2x%3@%4:%5")
                            .arg(image.cacheKey())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(isSvg ? 1 : 0);
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    // The pixmap is made in device pixels and told its ratio, so the drawing below works in
    // logical units: 40 x 40 at 1.5 is 60 x 60 pixels.
    picture = QPixmap(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    const QSizeF logical = QSizeF(image.size()) / (isSvg ? ratio : 1.0);
    // Scales up as well as down and keeps the proportions: 200 x 100 in a 40 x 40 box becomes 40 x
    // 20 with 10 left above and below.
    const QSizeF fitted = logical.scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target(QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2), fitted);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    // Ended before the pixmap is shared with the cache, so that no painter is active on it when it
    // is copied.
    painter.end();
    QPixmapCache::insert(key, picture);
    return picture;
}

ImageCacheWidget::ImageCacheWidget(QString url, IconFallback fallback, QWidget *parent)
    : TargetIconBox(parent)
    , _url(std::move(url))
    , _fallback(std::move(fallback))
    , _bytes(cachedBytesOf(_url))
{
    build();
}

ImageCacheWidget::~ImageCacheWidget()
{
    // A running load sees a new generation and stops at its next step.
    ++_generation;
}

IconBytes ImageCacheWidget::cachedBytesOf(const QString &url)
{
    if (url.isEmpty())
        return nullptr;
    // A cache miss becomes null, the same value as for an empty URL; build() tells the two apart
    // by the URL.
    return remoteIcons().read(url).value_or(nullptr);
}

void ImageCacheWidget::setUrl(const QString &url)
{
    if (url == _url)
        return;
    _url = url;
    ++_generation;
    _bytes = cachedBytesOf(url);
    // A failure belonged to the previous URL; left set, it would bring up the fallback while the
    // new one loads.
    _failed = false;
    build();
    // A widget handed one URL after another (a grid's tile while it
    // scrolls) shows bytes already read through this run as they are: its
    // reader checked that file for this run, and a screenful of such URLs
    // comes in on every frame. A new widget still reads its file.
    if (_settled.routeSettled() && !(_bytes && remoteIcons().readThrough(url)))
        load();
}

ImageCacheWidget::Shown ImageCacheWidget::shown() const
{
    if (BytesImage *bytes = image())
        return bytes->state() == BytesImage::State::failed ? Shown::fallback : Shown::image;
    // An image widget that build() has hidden while it waits for bytes counts as loading.
    return child() && !child()->isHidden() ? Shown::fallback : Shown::loading;
}

BytesImage *ImageCacheWidget::image() const
{
    auto *shownImage = dynamic_cast<BytesImage *>(child());
    return shownImage && !shownImage->isHidden() ? shownImage : nullptr;
}

void ImageCacheWidget::load()
{
    ++_generation;
    if (_url.isEmpty())
        return;
    ++_loads;
    static_cast<void>(consume(this, _generation, _url));
}

// Each item replaces the one before as it arrives. A failed read is logged and leaves bytes
// already received in place; the fallback is built here only if there are none at the end.
QCoro::Task<> ImageCacheWidget::consume(QPointer<ImageCacheWidget> self, int generation, QString url)
{
    const auto current = [&] { return self && self->_generation == generation; };
    try {
        auto stream = loadRemoteIcon(url);
        for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
            if (!current())
                co_return;
            self->receive(*it);
        }
    } catch (...) {
        commonPrint().log(QStringLiteral("Failed to read icon ") + iconLogText(url) + QStringLiteral(": ") +
                          compactError(std::current_exception()));
    }
    // _bytes is also null if bytes came but could not be drawn, because the callback set in
    // build() clears it.
    if (current() && !self->_bytes) {
        self->_failed = true;
        self->build();
    }
}

void ImageCacheWidget::receive(IconBytes bytes)
{
    _bytes = std::move(bytes);
    build();
}

// Chooses the child from _bytes, _url and _failed, so callers set these first. With bytes at hand
// an existing image widget is reused, which keeps its old picture on view until the new one is
// decoded.
void ImageCacheWidget::build()
{
    auto *kept = dynamic_cast<BytesImage *>(child());
    if (!_bytes) {
        if (_failed || _url.isEmpty()) {
            showFallback(_fallback);
        } else if (kept) {
            // A new URL whose bytes are still to come: the box is empty
            // meanwhile, and the image widget waits for them (a grid that
            // scrolls hands its tiles one URL after another).
            kept->clear();
            kept->hide();
        } else {
            setChild(nullptr);
        }
        return;
    }
    const bool svg = StringExtension::isSvg(_url);
    if (kept) {
        kept->setBytes(_bytes, svg);
        kept->show();
        return;
    }
    // The image shows the bytes of the URL in place, so a failure is that URL's.
    setChild(new BytesImage(_bytes, svg, _fallback, [this] {
        // Reads _url when the failure happens. This matches the failed bytes even in a reused
        // widget, since clear() and setBytes() put an end to decodes of older bytes.
        remoteIcons().remove(_url);
        _bytes = nullptr;
    }));
}

CommonTargetIcon::CommonTargetIcon(CommonTargetIconContent content, QWidget *parent)
    : TargetIconBox(parent)
    , _content(std::move(content))
{
    build(nullptr);
}

void CommonTargetIcon::setContent(CommonTargetIconContent content)
{
    if (content == _content)
        return;
    const CommonTargetIconContent previous = std::exchange(_content, std::move(content));
    build(&previous);
}

IconFallback CommonTargetIcon::fallback() const
{
    if (!_content.fallbackName)
        return {};
    // Copies the name, so the function does not depend on _content after it changes.
    return [name = *_content.fallbackName](QWidget *parent) -> QWidget * { return new GroupMonogram(name, parent); };
}

// The order of the cases matters: an empty URL has only the fallback, bytes embedded in the URL
// need no read, and what remains goes to the remote cache.
void CommonTargetIcon::build(const CommonTargetIconContent *previous)
{
    if (_content.url.isEmpty()) {
        showFallback(fallback());
        return;
    }
    if (IconBytes bytes = decodeIcon(_content.url)) {
        setChild(new BytesImage(std::move(bytes), StringExtension::isSvg(_content.url), fallback()));
        return;
    }
    // The same fallback keeps the widget, so a new URL waits for nothing
    // but its own load.
    auto *remote = dynamic_cast<ImageCacheWidget *>(child());
    if (remote && previous && previous->fallbackName == _content.fallbackName) {
        // setUrl leaves the widget's fallback as it was constructed, so reuse is limited to an
        // unchanged name; otherwise a new widget is made below.
        remote->setUrl(_content.url);
        return;
    }
    setChild(new ImageCacheWidget(_content.url, fallback()));
}

PackageIcon::PackageIcon(QString packageName, int size, QWidget *parent)
    : ui::View(parent)
    , _packageName(std::move(packageName))
{
    setFixedSize(size, size);
}

void PackageIcon::setPackageName(const QString &packageName)
{
    if (packageName == _packageName)
        return;
    _packageName = packageName;
    ++_generation;
    // The previous package's picture is dropped at once, not kept until the next is ready as
    // BytesImage does.
    _image = QImage();
    update();
}
