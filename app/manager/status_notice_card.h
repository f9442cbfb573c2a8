#pragma once

// One card of the notice column: the level's container in a superellipse
// with a thin outline and a soft shadow, the level's glyph (none for info),
// the text in label large (at most three lines, elided, always plain) and,
// for a notice with an action, a compact tonal button with the elastic
// press. A horizontal drag moves the card and fades it; a release far
// enough out or a fling in the same direction dismisses it, anything else
// snaps back.
//
// While it moves (entering, leaving, dragged) the card paints a snapshot of
// itself at rest, scaled, shifted and faded; at rest it shows its live
// button.

#include "app/models/shell_state.h"
#include "app/widgets/text/text_block.h"

#include "platform/ui/controls/view.h"

#include <QImage>
#include <QMarginsF>
#include <QPointer>

#include <functional>
#include <optional>

class Glyph;
struct ThemeColor;

namespace ui {
class AnimationController;
class DragRecognizer;
} // namespace ui

// The look table of the notice cards.
struct NoticeCardStyle
{
    // Around the surface, where its shadow falls.
    QMarginsF outerPadding{8, 2, 8, 8};
    QMarginsF innerPadding{16, 10, 16, 10};
    double radius = 20;
    double maxWidth = 500;
    double minHeight = 52;
    double glyphSize = 20;
    double glyphGap = 12;
    double actionGap = 16;
    double shadowOpacity = 0.6;
    double outlineOpacity = 0.6;
    int maxLines = 3;

    // A swipe dismisses past this share of the card's width, or on a fling
    // at least this fast in the direction of the offset.
    double dismissShare = 0.35;
    double flingSpeed = 700;

    [[nodiscard]] static const NoticeCardStyle &standard();
};

namespace noticecard {

// The glyph of a level on the 24-unit grid; none for info.
[[nodiscard]] std::optional<Glyph> glyphOf(MessageLevel level);
// A colour role of the level table in `look`.
[[nodiscard]] QColor colorOf(const ui::Look &look, const ThemeColor &color);

} // namespace noticecard

class NoticeCard final : public ui::View
{
public:
    struct Callbacks
    {
        // The user closed the notice (a swipe, the action button).
        std::function<void(const QString &id, bool swiped)> cancel;
        // A drag of the card began (true) or ended in a snap back (false).
        std::function<void(const QString &id, bool dragging)> dragging;
    };

    NoticeCard(CommonMessage message, Callbacks callbacks, QWidget *parent = nullptr);
    ~NoticeCard() override;

    // A merge keeps the id and brings a new text, duration or action.
    void setMessage(const CommonMessage &message);
    [[nodiscard]] const CommonMessage &message() const { return _message; }

    // The card's size, outer padding included, when at most `maxWidth` wide.
    [[nodiscard]] QSize sizeFor(int maxWidth) const;

    // How the transition shows the card: scaled about its centre, moved up
    // and faded. Identity at rest.
    void setPresentation(double scale, double shiftUp, double opacity);
    // The horizontal offset of the swipe.
    [[nodiscard]] double offset() const { return _offset; }
    [[nodiscard]] bool isDismissing() const { return _dismissing; }
    // The surface's rectangle in the card's coordinates, offset excluded.
    [[nodiscard]] QRectF surfaceRect() const;
    // The text as drawn, with its ellipsis when cut.
    [[nodiscard]] QString shownText() const { return _text.shownText(); }
    [[nodiscard]] QWidget *actionButton() const { return _action; }

    // Called whenever the offset or the size changes, so the column can
    // place the card again.
    void onLayoutChanged(std::function<void()> fn) { _layoutChanged = std::move(fn); }

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Tells readers of the notice (an alert event).
    void announce();
    void rebuildAction();
    void placeAction();
    void layOutText(double width);
    [[nodiscard]] double textWidthLimit(double cardWidth) const;
    [[nodiscard]] QSizeF actionSize() const;
    void paintRest(QPainter &painter) const;
    [[nodiscard]] QImage restImage() const;
    [[nodiscard]] bool isTransformed() const;
    void refreshMode();
    void setOffset(double offset);

    void dragStarted();
    void dragUpdated(double delta);
    void release(double velocity);
    void runOffsetTo(double target, std::chrono::milliseconds duration, bool dismiss);

    CommonMessage _message;
    Callbacks _callbacks;
    const NoticeCardStyle &_style = NoticeCardStyle::standard();
    TextBlock _text;
    double _textWidth = -1;
    QPointer<QWidget> _action;
    ui::DragRecognizer *_drag = nullptr;
    ui::AnimationController *_offsetRun = nullptr;
    double _offsetFrom = 0;
    double _offsetTo = 0;
    double _offset = 0;
    double _dragWidth = 0;
    bool _dismissing = false;
    double _scale = 1;
    double _shiftUp = 0;
    double _opacity = 1;
    mutable QImage _snapshot;
    // The last size answered, and the width it was asked for.
    mutable int _sizedFor = -1;
    mutable QSize _sized;
    std::function<void()> _layoutChanged;
};
