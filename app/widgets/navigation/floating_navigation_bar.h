#pragma once

// The pill of destinations that floats over the bottom of the page in the
// mobile layout. One lens, a raised pill, rests under the selected
// destination and recolours the glyph and label parts inside it in primary.
// A press lifts the lens and swells the bar; sliding drags the lens from
// slot to slot with a selection click at each new slot and stretches the bar
// past its ends; a release commits the slot under the lens (a fast one
// carries it at most one slot further). A hovering mouse shows a soft pill
// that the lens and the glyphs lean towards.
//
// The bar is one painted widget; its items are light children for focus,
// tooltip and accessibility, painted by the bar. It reports choices and
// never changes its own selection: the owner sets the new one.
//
// The widget is larger than the pill by the dock style's `overhang` on every side, room
// for the lifted lens, the swell, the stretch and the shadows; `barRect()` is
// the pill. Presses up to 8 px around the pill count and land on the
// nearest slot.
//
//   auto *bar = new FloatingNavigationBar({.destinations = items, .selectedIndex = 0}, [=](int i) { go(i); });
//   bar->setGeometry(pill.adjusted(-defaultDock.overhang, ...));

#include "app/widgets/navigation/bar_gesture.h"
#include "app/widgets/navigation/lens_tint.h"
#include "app/widgets/navigation/navigation_dock_destination.h"
#include "app/widgets/style/navigation_style.h"
#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/controls/view.h"

#include <QFont>
#include <QImage>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class AnimationController;
class Spring;
} // namespace ui

namespace dock {
class BarItem;
} // namespace dock

class FloatingNavigationBar final : public ui::View
{
public:
    struct Content
    {
        NavigationDockDestinations destinations;
        // Taken as given: out of range shows the lens at the nearest end.
        int selectedIndex = 0;

        friend bool operator==(const Content &, const Content &) = default;
    };

    FloatingNavigationBar(Content content, std::function<void(int)> onSelected, QWidget *parent = nullptr,
                          const DockStyle &st = defaultDock);
    ~FloatingNavigationBar() override;

    // A rebuild by the owner: a new selection springs the lens there.
    void setContent(Content content, std::function<void(int)> onSelected);
    [[nodiscard]] const Content &content() const { return _content; }

    // The pill in the widget's coordinates, and the widget geometry that
    // puts the pill at `pill` in the parent's.
    [[nodiscard]] QRectF barRect() const;
    [[nodiscard]] static QRect geometryFor(const QRect &pill, const DockStyle &st = defaultDock);

    // The motion as painted now, in slots (lens, hover) and 0..1.
    [[nodiscard]] double lensPosition() const;
    [[nodiscard]] double lensGoal() const;
    // Slots per second.
    [[nodiscard]] double lensVelocity() const;
    [[nodiscard]] double lift() const;
    [[nodiscard]] double swell() const;
    [[nodiscard]] double stretch() const;
    [[nodiscard]] double hoverShow() const;
    [[nodiscard]] std::optional<double> hoverPosition() const { return _hoverPosition; }
    [[nodiscard]] bool isPressed() const { return _tracked; }
    // The slot under a pressing pointer; none without a press.
    [[nodiscard]] std::optional<int> candidate() const { return _gesture.candidate(); }
    // The labels' common scale and whether label `index` is cut (and has a tooltip).
    [[nodiscard]] double labelScale() const;
    [[nodiscard]] bool labelOverflows(int index) const;
    // The light child of destination `index`: focus, tooltip, accessibility.
    [[nodiscard]] QWidget *item(int index) const;
    // Paints the labels and glyphs without the lens split, as a baseline.
    void setTintEnabled(bool enabled);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class dock::BarItem;

    struct Springs;

    const DockStyle &_st;
    [[nodiscard]] int count() const { return int(_content.destinations.size()); }
    [[nodiscard]] int selectedClamped() const;
    [[nodiscard]] dock::BarFrame frame() const;
    [[nodiscard]] double barX(QPointF widgetPoint) const;
    [[nodiscard]] double slotWidth() const;
    [[nodiscard]] QRectF itemRect(int index) const;
    [[nodiscard]] double lensRest() const;
    Springs &springs();
    void rebuildItems();
    void makeParallax();
    // The labels' widths at the look's text scale, measured once for the
    // labels and the look they have.
    void measureLabels() const;
    // Fits the labels now when the bar is on screen, else when it shows or
    // is painted or asked about.
    void refreshLabelFit();
    void settleLabels() const;
    void fitLabels();

    void press(QPointF at);
    void move(QPointF at);
    void end(std::optional<QPointF> at, bool committed);
    void apply(const dock::GestureStep &step);
    void hoverAt(QPointF at);
    void showHover();
    void leanLens();
    void settleSwell();
    void exitHover();
    void followPointer();
    void activateItem(int index);

    [[nodiscard]] QColor fill() const;
    void paintContent(QPainter &painter);
    void paintItem(QPainter &painter, int index);

    Content _content;
    std::function<void(int)> _onSelected;
    std::unique_ptr<Springs> _springs;
    std::vector<dock::BarItem *> _items;
    std::vector<dock::LensTint> _tints;
    mutable std::vector<double> _labelWidths;
    mutable double _labelHeight = 0;
    mutable double _widestLabel = 0;
    mutable bool _measured = false;
    bool _fitStale = false;
    std::vector<QString> _labelTexts;
    QFont _labelFont;
    bool _tint = true;

    dock::BarGesture _gesture;
    bool _tracked = false;
    ui::VelocityTracker _velocity;
    std::optional<QPointF> _hoverPoint;
    std::optional<double> _hoverPosition;
    QImage _snapshot;
    // The pill's colour follows a new look over 200 ms.
    std::unique_ptr<ui::AnimationController> _fillMotion;
    QColor _fillFrom;
    QColor _fillTo;
    bool _painted = false;
    QPointer<QWidget> _watchedWindow;
};
