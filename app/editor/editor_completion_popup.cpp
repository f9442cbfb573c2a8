/*
 * Paints the completion card inside a widget that is larger by the shadow's reach, and moves the
 * card between sizes and colours. New content is measured first, then sets the scroll range, then
 * brings the selected row into view; the preferred size rests on those measured widths. A size run
 * asks the stored layout function for a rectangle on each step, and the resize that follows
 * updates the label room and the range. The bar's value is the one scroll position that painting,
 * hit testing and the wheel share. Painting also records its colours, from which a change of look
 * blends.
 */
#include "app/editor/editor_completion_popup.h"

#include "app/editor_schema/completion_popup_metrics.h"
#include "app/editor/editor_completion_accessible.h"
#include "app/widgets/grid/super_grid_motion.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/colour/scheme_lerp.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/shapes/box_shadow.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

EditorCompletionPopup::EditorCompletionPopup(std::function<void(int)> onAccept, QWidget *parent)
    : View(parent)
    , _onAccept(std::move(onAccept))
    , _bar(new QScrollBar(Qt::Vertical, this))
{
    // Comes before any content, since setContent asks for the accessible interface.
    editorcompletionaccessible::install();
    setObjectName(QStringLiteral("editorCompletionPopup"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    _bar->setFocusPolicy(Qt::NoFocus);
    connect(_bar, &QScrollBar::valueChanged, this, [this] { update(); });
}

// The widest reach of the shadows, rounded up so that 13.2 gives 14 and no edge is cut. It is
// worked out once, so cardRect and placeCard stay exact opposites.
int EditorCompletionPopup::shadowMargin()
{
    static const int margin = [] {
        double reach = 0;
        for (const ui::BoxShadow &shadow : supergrid::liftedShadows(1))
            reach = std::max(reach, ui::shadowExtent(shadow));
        return int(std::ceil(reach));
    }();
    return margin;
}

QRect EditorCompletionPopup::cardRect() const
{
    const int m = shadowMargin();
    return rect().adjusted(m, m, -m, -m);
}

void EditorCompletionPopup::placeCard(const QRect &card)
{
    const int m = shadowMargin();
    setGeometry(card.adjusted(-m, -m, m, m));
}

// The size already aimed at only places the card again, and a run under way goes on. A hidden
// popup, no motion, an empty card or one that already has the size takes it at once. Anything else
// starts a run. The layout is stored first, because placeShape calls it in each case.
void EditorCompletionPopup::placeCard(QSize size, std::function<QRect(QSize)> layout)
{
    _layout = std::move(layout);
    if (size == _target && _shape) {
        placeShape();
        return;
    }
    const QSize shown = cardRect().size();
    const auto length = ui::motionDuration(kShapeDuration);
    if (!isVisible() || length.count() == 0 || shown.isEmpty() || shown == size) {
        if (_shape)
            _shape->setValue(1);
        _from = _target = size;
        placeShape();
        return;
    }
    // From wherever the card stands now, mid-run included.
    _from = shown;
    _target = size;
    if (!_shape) {
        _shape = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), kShapeDuration);
        connect(_shape.get(), &ui::Animation::valueChanged, this, [this] { placeShape(); });
    }
    // Back to 0 first, so that the run begins at the size shown now and not where the last run
    // ended.
    _shape->setValue(0);
    _shape->animateTo(1, length, ui::curves::easeInOutCubic());
}

// Blends width and height and rounds each: from 200 to 301 at 0.5 gives 250.5, so 251. Without a
// controller the value counts as 1, which is `_target`. The layout gets the size of this step, not
// the final one.
void EditorCompletionPopup::placeShape()
{
    if (!_layout)
        return;
    const double t = _shape ? _shape->value() : 1.0;
    const QSize size(int(std::lround(_from.width() + (_target.width() - _from.width()) * t)),
                     int(std::lround(_from.height() + (_target.height() - _from.height()) * t)));
    placeCard(_layout(size));
}

bool EditorCompletionPopup::isMoving() const
{
    return (_shape && _shape->isAnimating()) || (_colours && _colours->isAnimating());
}

// Starts from the colours last painted, not from the old look, so a change in the middle of a
// blend goes on without a jump. If nothing is painted yet, the colours are equal, the popup is
// hidden or motion is off, there is no blend.
void EditorCompletionPopup::lookChanged()
{
    const colour::ColorScheme &now = look().scheme();
    const auto length = ui::motionDuration(kShapeDuration);
    if (!isVisible() || !_paintedScheme || *_paintedScheme == now || length.count() == 0) {
        _fromScheme.reset();
        if (_colours)
            _colours->setValue(1);
        return;
    }
    _fromScheme = *_paintedScheme;
    if (!_colours) {
        _colours = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), kShapeDuration);
        connect(_colours.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    }
    _colours->setValue(0);
    _colours->animateTo(1, length, ui::curves::easeInOutCubic());
}

void EditorCompletionPopup::hideEvent(QHideEvent *event)
{
    // A popup shown again starts at rest, in the look of that moment.
    if (_shape)
        _shape->setValue(1);
    if (_colours)
        _colours->setValue(1);
    _fromScheme.reset();
    _paintedScheme.reset();
    _from = _target;
    View::hideEvent(event);
}

colour::ColorScheme EditorCompletionPopup::shownScheme() const
{
    const colour::ColorScheme &now = look().scheme();
    if (!_fromScheme || !_colours || !_colours->isAnimating())
        return now;
    return colour::lerpColorScheme(*_fromScheme, now, _colours->value());
}

std::optional<double> EditorCompletionPopup::fontSize() const
{
    const QFont &font = _content.font;
    if (font.pixelSize() > 0)
        return double(font.pixelSize());
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    return std::nullopt;
}

double EditorCompletionPopup::itemExtent() const
{
    return completionpopup::itemExtent(fontSize());
}

QFont EditorCompletionPopup::detailFont() const
{
    QFont font = _content.font;
    // At least one pixel, since QFont rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(completionpopup::detailFontSize(fontSize())))));
    return font;
}

// The order matters: updateBar needs the new suggestions, and revealSelected needs the new range.
// The selection is compared before the old content is overwritten. An unchanged one is not
// revealed again, so a position reached with the wheel is kept.
void EditorCompletionPopup::setContent(const Content &content)
{
    const bool newSelection = content.selected != _content.selected;
    _content = content;
    measure();
    updateBar();
    if (newSelection)
        revealSelected();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent reset(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reset);
        if (_content.selected) {
            if (QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this)) {
                if (QAccessibleInterface *row = list->child(*_content.selected)) {
                    QAccessibleEvent selected(row, QAccessible::Selection);
                    QAccessible::updateAccessibility(&selected);
                }
            }
        }
    }
}

// Both width lists run parallel to the suggestions and are refilled together. A missing and an
// empty detail both get width 0, which showsDetail passes on as no detail.
void EditorCompletionPopup::measure()
{
    const QFontMetricsF labels(_content.font);
    const QFontMetricsF details(detailFont());
    _labelWidths.clear();
    _detailWidths.clear();
    for (const CompletionSuggestion &suggestion : _content.suggestions) {
        _labelWidths.append(int(std::ceil(labels.horizontalAdvance(suggestion.label))));
        const QString detail = suggestion.detail.value_or(QString());
        _detailWidths.append(detail.isEmpty() ? 0 : int(std::ceil(details.horizontalAdvance(detail))));
    }
    _labelRoom = std::max(0, cardRect().width() - completionpopup::kChrome);
}

// Needs the widths from setContent, so content comes first. Three rows of 20.5 make 61.5, with 12
// of padding 73.5, so the height is 74.
QSize EditorCompletionPopup::preferredSize(int available) const
{
    QList<completionpopup::Measure> entries;
    for (qsizetype i = 0; i < _labelWidths.size(); ++i)
        entries.append({_labelWidths.at(i), _detailWidths.at(i)});
    const completionpopup::Width width = completionpopup::popupWidth(entries, available);
    const double height = _content.suggestions.size() * itemExtent() + 2 * kPadY;
    return {width.width, int(std::ceil(height))};
}

bool EditorCompletionPopup::showsDetail(int index) const
{
    if (index < 0 || index >= _content.suggestions.size())
        return false;
    return completionpopup::showsDetail(_labelRoom, _labelWidths.at(index), _detailWidths.at(index) > 0);
}

int EditorCompletionPopup::offset() const
{
    return _bar->value();
}

// Ten rows of 20 in a card 112 high leave a viewport of 100 and a range of 0 to 100. The bar pulls
// its value into the new range by itself. A card without a size gives a negative viewport, hence
// the lower bounds.
void EditorCompletionPopup::updateBar()
{
    const QRect card = cardRect();
    const int viewport = card.height() - 2 * kPadY;
    const int total = int(std::ceil(_content.suggestions.size() * itemExtent()));
    _bar->setRange(0, std::max(0, total - viewport));
    _bar->setPageStep(std::max(1, viewport));
    _bar->setSingleStep(int(itemExtent()));
    _bar->setVisible(total > viewport);
    const int barWidth = 6;
    _bar->setGeometry(card.right() - barWidth - 2, card.top() + kPadY, barWidth, std::max(0, viewport));
}

void EditorCompletionPopup::revealSelected()
{
    if (!_content.selected)
        return;
    const double wanted = completionpopup::revealOffset(*_content.selected, itemExtent(), _bar->value(),
                                                        cardRect().height() - 2 * kPadY, _bar->maximum());
    _bar->setValue(int(std::lround(wanted)));
}

// Also runs on each new size of a size run, so the selected row stays in view while the card
// shrinks. Text widths do not depend on the card and are kept.
void EditorCompletionPopup::resizeEvent(QResizeEvent *)
{
    _labelRoom = std::max(0, cardRect().width() - completionpopup::kChrome);
    updateBar();
    revealSelected();
}

// Turns the point into a place in the whole list: with the card's top at 10, a scroll of 30 and
// rows of 20, a point at 36 gives 50, so row 2. A negative place is refused first, as the cast
// would turn -0.2 into row 0.
std::optional<int> EditorCompletionPopup::rowAt(QPoint point) const
{
    const QRect card = cardRect();
    const double y = point.y() - card.top() - kPadY + _bar->value();
    if (point.x() < card.left() + kPadX || point.x() >= card.right() - kPadX || y < 0
        || point.y() >= card.bottom() - kPadY)
        return std::nullopt;
    const int index = int(y / itemExtent());
    if (index >= _content.suggestions.size())
        return std::nullopt;
    return index;
}

// Accepted even outside a row, or Qt would hand the press to the parent. The callback comes last,
// so nothing here touches the popup after it.
void EditorCompletionPopup::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (const auto row = rowAt(event->position().toPoint()); row && _onAccept)
        _onAccept(*row);
}

// A usual wheel step of 120 moves the list by 30 pixels. It is accepted at either end too, so the
// parent does not scroll instead.
void EditorCompletionPopup::wheelEvent(QWheelEvent *event)
{
    event->accept();
    _bar->setValue(_bar->value() - event->angleDelta().y() / 4);
}

void EditorCompletionPopup::paintEvent(QPaintEvent *)
{
    const colour::ColorScheme scheme = shownScheme();
    _paintedScheme = scheme;
    const auto color = [&scheme](ui::ColorRole role) { return ui::toQColor(scheme.*role); };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cardArea = cardRect();
    for (const ui::BoxShadow &shadow : supergrid::liftedShadows(1))
        ui::paintBoxShadow(painter, cardArea, kRadius, shadow);
    const QPainterPath card = ui::superellipsePath(cardArea, AppRadius::all(kRadius));
    painter.fillPath(card, color(&colour::ColorScheme::surfaceContainer));
    // Set only after the shadows, which lie outside the card and would be cut away. It keeps
    // scrolled rows inside the rounded corners.
    painter.setClipPath(card);

    const double extent = itemExtent();
    const QFont detail = detailFont();
    const QFontMetricsF labelMetrics(_content.font);
    const QFontMetricsF detailMetrics(detail);
    const double top = cardArea.top() + kPadY - _bar->value();
    const double rowWidth = cardArea.width() - 2 * kPadX;
    for (int i = 0; i < _content.suggestions.size(); ++i) {
        // Half of the spacing goes above the row and half below: a row of 20 is painted 18 high, 1
        // lower. rowAt still counts the gaps as part of the row.
        const QRectF row(cardArea.left() + kPadX, top + i * extent + kRowSpacing / 2.0, rowWidth, extent - kRowSpacing);
        if (row.bottom() < cardArea.top() || row.top() > cardArea.bottom())
            continue;
        const CompletionSuggestion &suggestion = _content.suggestions.at(i);
        const bool selected = _content.selected == i;
        if (selected) {
            painter.fillPath(ui::superellipsePath(row, AppRadius::all(kRowRadius)),
                             color(&colour::ColorScheme::secondaryContainer));
        }
        const QColor labelColour = color(selected ? &colour::ColorScheme::onSecondaryContainer
                                                    : &colour::ColorScheme::onSurface);
        const QColor detailColour = color(selected ? &colour::ColorScheme::onSecondaryContainer
                                                     : &colour::ColorScheme::onSurfaceVariant);
        const double labelWidth = std::min<double>(_labelWidths.at(i), _labelRoom);
        const QRectF labelRect(row.left() + kRowPadX, row.top(), labelWidth + 1, row.height());
        painter.setFont(_content.font);
        painter.setPen(labelColour);
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                         labelMetrics.elidedText(suggestion.label, Qt::ElideRight, labelRect.width()));
        if (showsDetail(i)) {
            const double left = labelRect.left() + _labelWidths.at(i) + completionpopup::kDetailGap;
            const QRectF detailRect(left, row.top(), std::max(0.0, row.right() - kRowPadX - left), row.height());
            painter.setFont(detail);
            painter.setPen(detailColour);
            painter.drawText(detailRect, Qt::AlignRight | Qt::AlignVCenter,
                             detailMetrics.elidedText(*suggestion.detail, Qt::ElideRight, detailRect.width()));
        }
    }
}
