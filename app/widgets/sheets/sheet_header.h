#pragma once

// The headers of pages shown in sheets: the drag handle, the tool bar
// column, a header floating over the content on a scrim that fades the
// content out beneath it, and a lift that keeps a docked bottom bar in its
// place on screen while the snap sheet is pulled below its lowest stop.

#include "app/widgets/style/sheet_style.h"
#include "platform/ui/controls/view.h"

#include <QColor>
#include <QLinearGradient>
#include <QPointer>

class SnapSheetExtent;

// A bar 28 × 4 with round ends, centred, 6 px below the top.
class SheetDragHandle final : public ui::View
{
public:
    explicit SheetDragHandle(QWidget *parent = nullptr, const SheetStyle &st = defaultSheet);

    [[nodiscard]] int heightForWidth(int) const override { return _st.handleHeight; }
    [[nodiscard]] QSize sizeHint() const override { return {28, _st.handleHeight}; }
    // Where the bar sits in a handle `width` wide.
    [[nodiscard]] static QRectF barRect(double width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SheetStyle &_st;
};

// The drag handle, the title bar and a gap of 10 px, one above the other.
class SheetToolBar final : public ui::View
{
public:
    // Takes `titleBar` (which may be null).
    SheetToolBar(QWidget *parent, QWidget *titleBar, const SheetStyle &st = defaultSheet);

    [[nodiscard]] QWidget *titleBar() const { return _titleBar; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const SheetStyle &_st;
    SheetDragHandle *_handle;
    QPointer<QWidget> _titleBar;
};

// A child over a scrim of the header's colour: 90 % opaque over the solid
// fraction of the header's own height, then fading along ease-in-out to
// clear `extension` px below the header.
class FloatingHeader final : public ui::View
{
public:
    FloatingHeader(QWidget *parent, QColor color, double solidFraction, double extension, QWidget *child);

    // The scrim of a scrim box `height` px high, from its top to its bottom.
    [[nodiscard]] static QLinearGradient scrimOf(double height, double extension, double solidFraction,
                                                 const QColor &color);

    [[nodiscard]] QWidget *child() const { return _child; }
    // The header's own height (without the extension).
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] double extension() const { return _extension; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor _color;
    double _solidFraction;
    double _extension;
    QPointer<QWidget> _child;
};

// Moves its child up by the enclosing snap sheet's overhang, so that the
// child keeps its place on screen while the sheet hangs below its lowest
// stop. Outside a snap sheet it moves nothing. Its parent places it with
// setBaseGeometry.
class SheetOverhangLift final : public ui::View
{
public:
    SheetOverhangLift(QWidget *parent, QWidget *child);

    void setBaseGeometry(const QRect &rect);
    [[nodiscard]] double lift() const;
    [[nodiscard]] QWidget *child() const { return _child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow(SnapSheetExtent *extent);
    void apply();

    QPointer<QWidget> _child;
    QPointer<SnapSheetExtent> _extent;
    QMetaObject::Connection _listening;
    QRect _base;
};

// A sheet page: the content (every vertical scrollable with its bar shown),
// the tool bar floating at the top on the body's colour, and an optional
// bottom bar docked at the bottom edge through a SheetOverhangLift.
class FloatingHeaderBody final : public ui::View
{
public:
    FloatingHeaderBody(QWidget *parent, QColor color, SheetToolBar *toolBar, QWidget *content,
                       QWidget *bottomBar = nullptr);

    [[nodiscard]] FloatingHeader *header() const { return _header; }
    [[nodiscard]] SheetOverhangLift *bottomLift() const { return _lift; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> _content;
    FloatingHeader *_header;
    SheetOverhangLift *_lift = nullptr;
};
