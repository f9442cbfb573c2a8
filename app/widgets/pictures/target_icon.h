#pragma once

// Target icons: the pictures of proxy groups, icon sets and custom-profile
// entries, given as text (an image URL or a data URL), with a letter
// monogram or a muted picture glyph as their fallback.
//
// - CommonTargetIcon picks what to show: the fallback for no URL, the
//   decoded payload of a data URL, else an ImageCacheWidget of the URL.
// - ImageCacheWidget shows the bytes of a remote icon kept in
//   remoteIcons() at once and loads the icon only once its route has
//   settled; while loading it holds an empty box of the icon size.
// - BytesImage draws a buffer, as SVG or as a raster decoded off the UI
//   thread; a buffer that cannot be drawn shows the fallback.
// - GroupMonogram: the first letter or digit of a name, upper-cased.
//
// Every one is a square of the icon theme's size (24 without one).
//
//   auto *icon = new CommonTargetIcon({.url = group.icon, .fallbackName = group.name}, row);

#include "app/widgets/style/pictures_style.h"
#include "app/icons/icon_theme.h"
#include "app/models/glyph_record.h"
#include "app/foundation/images/icon_bytes_cache.h"
#include "platform/ui/route/route.h"
#include "platform/ui/route/route_motion.h"
#include "platform/ui/controls/view.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class EmojiText;
class QPainter;

// The monogram of a name: its first Unicode letter or digit upper-cased;
// else its first user-perceived character; empty for an empty name.
[[nodiscard]] QString groupMonogramMark(const QString &name);

// The picture glyph of an icon that has no picture: a framed landscape
// with a second frame behind it.
[[nodiscard]] const Glyph &imagePlaceholderGlyph();

// Paints the placeholder glyph in `box` (a square of the icon's side) in
// the tone of `look`: what ImagePlaceholder shows, for a widget that paints
// an icon itself.
void paintImagePlaceholder(QPainter &painter, const QRectF &box, const ui::Look &look);

// `image` contained and centred in a transparent picture of `size` at
// `ratio` (an SVG image is rendered at the pixel size already), scaled once
// per image, size and ratio and shared: what BytesImage paints.
[[nodiscard]] QPixmap containedIconPicture(const QImage &image, QSize size, double ratio, bool isSvg);

// Makes the widget shown when an icon has no picture; null stands for the
// placeholder glyph.
using IconFallback = std::function<QWidget *(QWidget *parent)>;

// A square of the icon theme's size that lays its one child over itself.
class TargetIconBox : public ui::View
{
public:
    [[nodiscard]] int side() const { return _side; }
    [[nodiscard]] const IconThemeData &iconTheme() const { return _theme; }
    [[nodiscard]] QWidget *child() const { return _child; }

    [[nodiscard]] QSize sizeHint() const override { return {_side, _side}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    [[nodiscard]] int heightForWidth(int) const override { return _side; }

protected:
    explicit TargetIconBox(QWidget *parent);

    // Replaces the child (deleting the one before); null leaves the box empty.
    void setChild(QWidget *child);
    // Makes the fallback's widget (the placeholder when null) the child.
    void showFallback(const IconFallback &fallback);
    virtual void layoutChild();
    virtual void iconThemeChanged() {}

    void resizeEvent(QResizeEvent *event) override;

private:
    int _side = defaultTargetIcon.defaultSide;
    IconThemeData _theme;
    QPointer<QWidget> _child;
};

// The picture glyph at 0.7 of the side in on-surface-variant at half
// strength over the surface, an opaque muted tone.
class ImagePlaceholder final : public TargetIconBox
{
public:
    explicit ImagePlaceholder(QWidget *parent = nullptr);

    // The tone of the glyph in `look`.
    [[nodiscard]] static QColor toneOf(const ui::Look &look);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The mark of a name as one line of emoji text, 0.62 of the side, weight
// 600, in the icon theme's colour (else on-surface); the placeholder for a
// name without a mark.
class GroupMonogram final : public TargetIconBox
{
public:
    explicit GroupMonogram(QString name, QWidget *parent = nullptr);

    void setName(const QString &name);
    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &mark() const { return _mark; }
    // The text of the mark; null while the placeholder shows.
    [[nodiscard]] EmojiText *markText() const;

protected:
    void layoutChild() override;
    void iconThemeChanged() override;
    void lookChanged() override;

private:
    void rebuild();
    void restyle();

    QString _name;
    QString _mark;
};

// A buffer drawn contained and centred, decoded off the UI thread: rasters
// within kIconDecodeBox, SVG at the widget's pixel size; a new buffer keeps
// the old picture until its own is ready.
class BytesImage final : public TargetIconBox
{
public:
    enum class State { decoding, shown, failed };

    BytesImage(IconBytes bytes, bool isSvg, IconFallback fallback, std::function<void()> onError = {},
               QWidget *parent = nullptr);
    ~BytesImage() override;

    void setBytes(IconBytes bytes, bool isSvg);
    // Drops the bytes and the picture: the box shows nothing until new bytes.
    void clear();
    [[nodiscard]] const IconBytes &bytes() const { return _bytes; }
    [[nodiscard]] bool isSvg() const { return _isSvg; }
    [[nodiscard]] State state() const { return _state; }
    // The raster picture in place (the one before while a new one decodes).
    [[nodiscard]] const QImage &image() const { return _image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void iconThemeChanged() override;

private:
    static QCoro::Task<> decode(QPointer<BytesImage> self, int generation, IconBytes bytes, QSize box,
                                IconFormat format);
    void decodeForSize();
    void fail();
    [[nodiscard]] QSize pixelSize() const;

    IconBytes _bytes;
    bool _isSvg = false;
    IconFallback _fallback;
    std::function<void()> _onError;
    State _state = State::decoding;
    QImage _image;
    int _generation = 0;
};

// A remote icon through remoteIcons() and the process-wide reader.
class ImageCacheWidget final : public TargetIconBox
{
public:
    enum class Shown { loading, image, fallback };

    ImageCacheWidget(QString url, IconFallback fallback, QWidget *parent = nullptr);
    ~ImageCacheWidget() override;

    // A new URL shows its cached bytes at once, clears the failed flag and
    // loads again when the route has settled already, unless its cached
    // bytes were read through this run (remoteIcons().readThrough).
    void setUrl(const QString &url);
    [[nodiscard]] const QString &url() const { return _url; }

    [[nodiscard]] Shown shown() const;
    [[nodiscard]] bool failed() const { return _failed; }
    [[nodiscard]] bool routeSettled() const { return _settled.routeSettled(); }
    [[nodiscard]] const IconBytes &bytes() const { return _bytes; }
    // How many loads have started.
    [[nodiscard]] int loads() const { return _loads; }
    [[nodiscard]] BytesImage *image() const;

private:
    static QCoro::Task<> consume(QPointer<ImageCacheWidget> self, int generation, QString url);
    [[nodiscard]] static IconBytes cachedBytesOf(const QString &url);
    void load();
    void receive(IconBytes bytes);
    void build();

    QString _url;
    IconFallback _fallback;
    IconBytes _bytes;
    bool _failed = false;
    int _generation = 0;
    int _loads = 0;
    // Last: its callback uses everything above.
    ui::RouteSettled _settled{this, [this] { load(); }};
};

struct CommonTargetIconContent
{
    QString url;
    // The name of the monogram shown without a picture; none shows the
    // placeholder glyph.
    std::optional<QString> fallbackName;

    friend bool operator==(const CommonTargetIconContent &, const CommonTargetIconContent &) = default;
};

class CommonTargetIcon final : public TargetIconBox
{
public:
    explicit CommonTargetIcon(CommonTargetIconContent content, QWidget *parent = nullptr);

    void setContent(CommonTargetIconContent content);
    [[nodiscard]] const CommonTargetIconContent &content() const { return _content; }
    // The widget in place: a GroupMonogram, an ImagePlaceholder, a
    // BytesImage or an ImageCacheWidget.
    [[nodiscard]] QWidget *shownWidget() const { return child(); }

private:
    void build(const CommonTargetIconContent *previous);
    [[nodiscard]] IconFallback fallback() const;

    CommonTargetIconContent _content;
};

// The icon of the application package that owns a connection. This
// platform has no package-icon service, so it holds an empty box of its
// size; a new name starts a new load generation and clears the image.
class PackageIcon : public ui::View
{
public:
    explicit PackageIcon(QString packageName = {}, int size = 24, QWidget *parent = nullptr);

    void setPackageName(const QString &packageName);
    [[nodiscard]] const QString &packageName() const { return _packageName; }
    [[nodiscard]] int generation() const { return _generation; }
    [[nodiscard]] bool hasImage() const { return !_image.isNull(); }

private:
    QString _packageName;
    int _generation = 0;
    QImage _image;
};
