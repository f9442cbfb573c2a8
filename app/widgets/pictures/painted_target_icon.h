#pragma once

// A target icon that has no widget of its own: the widget holding it paints
// it in its own paint, so a grid of many tiles is one widget per tile.
//
// It shows what a CommonTargetIcon without a fallback name shows: the
// placeholder glyph for no URL and for a picture that cannot be had, the
// payload of a data URL, else the bytes of a remote icon kept in
// remoteIcons() at once, read through the process-wide reader once the
// holder's route has settled (an empty box until they come). Buffers
// decode off the UI thread as BytesImage decodes them.
//
//   _icon = new PaintedTargetIcon(this, 40);   // repaints `this`
//   _icon->setUrl(url);
//   _icon->routeSettled();                     // from the holder's RouteSettled
//   _icon->paint(painter, iconBox.topLeft());  // in paintEvent

#include "app/foundation/images/icon_bytes_cache.h"

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <QCoroTask>

class QPainter;

namespace ui {
class View;
} // namespace ui

class PaintedTargetIcon final : public QObject
{
public:
    enum class Shown { loading, image, placeholder };

    // `host` holds and repaints it; the icon is a square of `side`.
    PaintedTargetIcon(ui::View *host, int side);
    ~PaintedTargetIcon() override;

    // A remote URL after another keeps the picture before until its own is
    // decoded; it is read again once the route has settled, unless its
    // cached bytes were read through this run (remoteIcons().readThrough).
    void setUrl(const QString &url);
    [[nodiscard]] const QString &url() const { return _url; }

    // The holder's route has settled: the remote icon is read now, and each
    // remote URL given from now on.
    void routeSettled();

    // Paints the icon's square at `topLeft` of the host.
    void paint(QPainter &painter, QPoint topLeft) const;

    [[nodiscard]] Shown shown() const;
    // Waiting for bytes or for their picture.
    [[nodiscard]] bool busy() const { return _state == State::loading || _state == State::decoding; }
    // How many reads of remote icons have started.
    [[nodiscard]] int loads() const { return _loads; }

private:
    enum class State { loading, decoding, shown, failed };

    static QCoro::Task<> consume(QPointer<PaintedTargetIcon> self, int generation, QString url);
    static QCoro::Task<> decode(QPointer<PaintedTargetIcon> self, int generation, IconBytes bytes, QSize box,
                                IconFormat format);
    void load();
    void setBytes(IconBytes bytes, bool svg);
    void fail();
    void clearPicture();
    [[nodiscard]] QSize pixelSize() const;

    ui::View *_host;
    int _side;
    QString _url;
    // The URL's picture comes through the reader (not a data URL).
    bool _remote = false;
    bool _isSvg = false;
    bool _settled = false;
    IconBytes _bytes;
    State _state = State::failed;
    QImage _image;
    // _image contained in the square at a pixel ratio, made at the first
    // paint after either changes.
    mutable QPixmap _picture;
    mutable qint64 _pictureOf = 0;
    mutable double _pictureRatio = 0;
    int _loadGeneration = 0;
    int _decodeGeneration = 0;
    int _loads = 0;
};
