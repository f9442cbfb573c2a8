#pragma once

// The pieces of the navigation sidebar's pane, each painting itself:
//
// - SidebarButton: one button of the rail (the toggle or a destination):
//   the item shape filled when selected, a state layer for hover, keyboard
//   focus and press, the kit tooltip, and its child in a box of the row
//   height between the insets.
// - DestinationRow: a destination's glyph and label, laid out once at the
//   full content width and clipped to the width the button has now, so
//   expanding uncovers the label without laying it out again.
// - SelectionIndicator: the pill at the start edge of the selected row,
//   stretching from row to row over 320 ms.
// - SidebarPane: the toggle and the destinations (in a scroll view without
//   a bar) for one expansion progress.
//
//   auto *pane = new SidebarPane({.destinations = items, .selectedIndex = 0, .labelMode = true},
//                                [=](int i) { open(i); }, [=] { toggle(); }, rail);
//   pane->setProgress(0.5);

#include "app/models/glyph_record.h"
#include "app/widgets/navigation/sidebar_metrics.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/look/text_style.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AnimatedGlyph;
class GlyphIcon;
class IconTheme;
class ScrollView;
class Tooltip;

namespace ui {
class AnimationController;
}

// One navigation entry: its glyph and its localised title, which also names
// its button and is its tooltip while the label cannot be read.
struct SidebarDestination
{
    Glyph glyph;
    QString label;

    friend bool operator==(const SidebarDestination &, const SidebarDestination &) = default;
};

namespace sidebar {

struct SidebarColors
{
    QColor selectedFill;
    QColor label;
    QColor glyph;
    QColor indicator;
    QColor pressed;
    QColor focused;
    QColor hovered;

    [[nodiscard]] static SidebarColors of(const ui::Look &look);
    // The state layer for a button's state: pressed over focused over
    // hovered; transparent otherwise.
    [[nodiscard]] QColor stateLayer(const ui::ControlState &state) const;
};

// The shape of every sidebar button.
[[nodiscard]] const AppShape &itemShape();

// Whether `text` in `style` takes one line at `width`, measured with the
// look of `context` in its layout direction.
[[nodiscard]] bool fitsOneLine(const QWidget *context, const QString &text, const ui::TextStyle &style, double width);

} // namespace sidebar

class SidebarButton final : public ui::Control
{
public:
    explicit SidebarButton(QWidget *parent = nullptr, const SidebarStyle &st = defaultSidebar);
    ~SidebarButton() override;

    // None: a button without a selected state (the toggle).
    void setSelected(std::optional<bool> selected);
    [[nodiscard]] std::optional<bool> selected() const { return _selected; }
    void setRowHeight(double height);
    void setInset(double inset);
    // The tooltip; also the accessible name when `inSemantics` (the toggle),
    // else the name is the label given by `setAccessibleLabel`.
    void setTooltipText(const QString &text, bool inSemantics);
    [[nodiscard]] const QString &tooltipText() const { return _tooltipText; }
    [[nodiscard]] Tooltip *tooltip() const { return _tooltip; }
    void setOnTap(std::function<void()> onTap) { _onTap = std::move(onTap); }
    // The content: stretched over the box, or at its own size in its middle.
    void setChild(QWidget *child, bool centred = false);
    [[nodiscard]] QWidget *child() const { return _child; }

    // The surface: the widget less the insets and 2 px above and below.
    [[nodiscard]] QRectF surfaceRect() const;

protected:
    void activate() override;
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeChild();

    const SidebarStyle &_st;
    std::optional<bool> _selected;
    double _rowHeight = 40;
    double _inset = 4;
    QString _tooltipText;
    Tooltip *_tooltip = nullptr;
    IconTheme *_icons = nullptr;
    std::function<void()> _onTap;
    QPointer<QWidget> _child;
    bool _centred = false;
};

class DestinationRow final : public ui::View
{
public:
    DestinationRow(SidebarDestination destination, bool selected, QWidget *parent = nullptr,
                   const SidebarStyle &st = defaultSidebar);

    void setSelected(bool selected, ui::Anim anim = ui::Anim::animated);
    // The width the content is laid out at and the space before the glyph.
    void setContentGeometry(double contentWidth, double leading);
    void setLabelOpacity(double opacity);
    [[nodiscard]] double labelOpacity() const { return _opacity; }
    [[nodiscard]] const SidebarDestination &destination() const { return _destination; }
    [[nodiscard]] AnimatedGlyph *glyph() const { return _glyph; }

    // The label's text style: body medium in the label colour.
    [[nodiscard]] ui::TextStyle labelStyle() const;
    // The label's place in the row, at the full content width.
    [[nodiscard]] QRectF labelRect() const;
    // Times the label was laid out (shaped and elided) so far.
    [[nodiscard]] int labelLayouts() const { return _labelLayouts; }

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeGlyph();
    void layOutLabel();

    const SidebarStyle &_st;
    SidebarDestination _destination;
    AnimatedGlyph *_glyph;
    double _contentWidth;
    double _leading = 8;
    double _opacity = 0;
    // The label as laid out: the elided text for the budget and font.
    QString _elided;
    double _laidBudget = -1;
    QFont _laidFont;
    int _labelLayouts = 0;
};

class SelectionIndicator final : public ui::View
{
public:
    SelectionIndicator(int index, double startOffset, double pitch, QWidget *parent = nullptr,
                       const SidebarStyle &st = defaultSidebar);
    ~SelectionIndicator() override;

    // Another index: the pill runs from the previous index (wherever it is
    // drawn now) to the new one. The same index changes nothing.
    void setIndex(int index);
    // At rest on `index`, without a run.
    void jumpTo(int index);
    void setGeometryOf(double startOffset, double pitch);
    [[nodiscard]] int index() const { return _index; }
    [[nodiscard]] int from() const { return _from; }
    // The run's value: 1 at rest.
    [[nodiscard]] double runValue() const;
    // The pill in the indicator's coordinates.
    [[nodiscard]] QRectF pillRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const SidebarStyle &_st;
    int _index;
    int _from;
    double _startOffset;
    double _pitch;
    std::unique_ptr<ui::AnimationController> _controller;
};

class SidebarPane final : public ui::View
{
public:
    struct Content
    {
        QList<SidebarDestination> destinations;
        int selectedIndex = 0;
        // Labels are meant to be read: the docked rail's expanded flag,
        // always on in the overlay.
        bool labelMode = false;
        QSizeF windowClearance{0, 0};

        friend bool operator==(const Content &, const Content &) = default;
    };

    SidebarPane(Content content, std::function<void(int)> onSelected, std::function<void()> onToggle,
                QWidget *parent = nullptr, const SidebarStyle &st = defaultSidebar);
    ~SidebarPane() override;

    // The same destinations keep their rows; another list builds them anew.
    void setContent(Content content);
    [[nodiscard]] const Content &content() const { return _content; }
    void setProgress(double progress);
    [[nodiscard]] double progress() const { return _progress; }

    // The numbers at the current progress, look and text scale.
    [[nodiscard]] sidebar::PaneMetrics metrics() const;

    [[nodiscard]] SidebarButton *toggleButton() const { return _toggle; }
    [[nodiscard]] GlyphIcon *toggleGlyph() const { return _toggleGlyph; }
    [[nodiscard]] const QList<SidebarButton *> &destinationButtons() const { return _buttons; }
    [[nodiscard]] DestinationRow *rowAt(int index) const;
    // Null while no destination is selected.
    [[nodiscard]] SelectionIndicator *indicator() const;
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildRows();
    void refresh();
    void placeChildren();
    [[nodiscard]] bool pillShown() const;

    const SidebarStyle &_st;
    Content _content;
    std::function<void(int)> _onSelected;
    std::function<void()> _onToggle;
    double _progress = 0;
    SidebarButton *_toggle;
    GlyphIcon *_toggleGlyph;
    ScrollView *_scroll;
    QWidget *_column;
    QList<SidebarButton *> _buttons;
    SelectionIndicator *_indicator;
};
