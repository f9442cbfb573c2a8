/*
 * Lays out one text layout per label, keeps a scroll offset over the row and paints the tabs by
 * hand. New labels, a new look and a resize all reach updateOverflow(), which places the More
 * button and clamps the offset. tabRect() turns stored starts and the offset into bar coordinates
 * for hit tests, painting, the indicator and revealing. Layout has to come before revealing, which
 * reads the new widths. Choosing a tab only calls the owner back; the selection changes when
 * setContent() brings a new index.
 */
#include "app/widgets/tabs/scrollable_tab_bar.h"
#include "app/icons/kit_glyphs.h"

#include "app/l10n/l10n.h"
#include "app/models/glyph_record.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/look.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using colour::ColorScheme;

// With the default metrics a 400 px row is solid up to 336 (0.84) and hidden from 352 (0.88). At
// 64 px or less nothing solid would remain, so there is no mask.
std::optional<TabsMask> tabsMask(double width, bool overflow)
{
    if (!overflow || width <= 0)
        return std::nullopt;
    const double solid = width - defaultTabs.moreRoom - defaultTabs.fade;
    if (solid <= 0)
        return std::nullopt;
    return TabsMask{.solidUntil = solid / width, .hiddenFrom = (width - defaultTabs.moreRoom) / width};
}

ScrollableTabBar::ScrollableTabBar(QWidget *parent, const TabsStyle &st)
    : ui::View(parent)
    , _st(st)
    , _more(new Button(ButtonKind::icon, this))
{
    KitAccessibility::installKitInterfaces();
    EmojiText::installFontAlias();
    setFocusPolicy(Qt::NoFocus);
    ButtonStyle style;
    style.iconSize = _st.moreIconSize;
    _more->setStyle(style);
    _more->setIcon(kitglyphs::chevronForward());
    _more->setTooltip(currentAppLocalizations().more());
    _more->setOnPressed([this] {
        if (_onMore)
            _onMore();
    });
    // Matches _overflow, which starts false; updateOverflow() changes visibility only when that
    // flag flips.
    _more->hide();
}

ScrollableTabBar::~ScrollableTabBar() = default;

void ScrollableTabBar::setContent(ScrollableTabBarContent content)
{
    if (content == _content)
        return;
    // The differences are taken before the move below overwrites the old content.
    const bool newLabels = content.labels != _content.labels;
    const bool newIndex = content.index != _content.index;
    const bool newChevron = content.mobileView != _content.mobileView;
    _content = std::move(content);
    if (newChevron)
        _more->setIcon(_content.mobileView ? kitglyphs::chevronDown() : kitglyphs::chevronForward());
    if (newLabels)
        relayout();
    // A change of position alone does not reveal, so the row keeps its scroll offset while the
    // indicator glides.
    if (newLabels || newIndex)
        revealSelected();
    update();
}

double ScrollableTabBar::contentWidth() const
{
    // While overflowing, the room of the More button replaces the end padding, so the last tab can
    // scroll clear of the button. By default the 16 px fade then covers just that tab's label
    // padding, not its text.
    return _st.startPadding + _labelsWidth + (_overflow ? _st.moreRoom : _st.endPadding);
}

double ScrollableTabBar::maxScrollExtent() const
{
    return std::max(0.0, contentWidth() - width());
}

void ScrollableTabBar::scrollTo(double offset)
{
    const double clamped = std::clamp(offset, 0.0, maxScrollExtent());
    if (clamped == _offset)
        return;
    _offset = clamped;
    update();
}

QRectF ScrollableTabBar::tabRect(int index) const
{
    if (index < 0 || index >= int(_tabs.size()))
        return {};
    const Tab &tab = _tabs[std::size_t(index)];
    // Starts are stored unscrolled and counted from the first tab, so scrolling needs no new
    // layout.
    return {_st.startPadding + tab.start - _offset, 0, tab.width, double(height())};
}

int ScrollableTabBar::tabAt(QPointF point) const
{
    // Neighbours share an edge, and a point on it lies in both rectangles; the lower index wins.
    for (int i = 0; i < int(_tabs.size()); ++i)
        if (tabRect(i).contains(point))
            return i;
    return -1;
}

QSize ScrollableTabBar::sizeHint() const
{
    return {int(std::ceil(_st.startPadding + _labelsWidth + _st.endPadding)), int(_st.height)};
}

QSize ScrollableTabBar::minimumSizeHint() const
{
    return {int(_st.moreRoom + _st.startPadding), int(_st.height)};
}

void ScrollableTabBar::lookChanged()
{
    // A new look may carry a new locale.
    _more->setTooltip(currentAppLocalizations().more());
    // Text style and scale may differ now, so every width is measured again before the selected
    // tab is revealed.
    relayout();
    revealSelected();
}

void ScrollableTabBar::relayout()
{
    const ui::TextStyle style = look().textTheme().titleSmall;
    const QFont font = style.font(look().textScale());
    _tabs.clear();
    _labelsWidth = 0;
    for (const QString &label : _content.labels) {
        Tab tab;
        tab.text = std::make_unique<QTextLayout>(label, font);
        tab.text->setFormats(EmojiText::spansOf(label, std::nullopt));
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        tab.text->setTextOption(option);
        tab.text->beginLayout();
        QTextLine line = tab.text->createLine();
        // Far wider than a label is expected to be, so the text stays on one line and
        // naturalTextWidth() gives its real width.
        if (line.isValid())
            line.setLineWidth(1e6);
        tab.text->endLayout();
        tab.start = _labelsWidth;
        // A label 50.3 px wide gives 51 + 2 × 16 = 83 with the default padding. An invalid line
        // leaves the padding alone.
        tab.width = std::ceil(line.isValid() ? line.naturalTextWidth() : 0) + 2 * _st.labelPadding;
        _labelsWidth += tab.width;
        _tabs.push_back(std::move(tab));
    }
    updateOverflow();
    updateGeometry();
}

void ScrollableTabBar::updateOverflow()
{
    // Measured with the end padding, not with the room for More, so the result does not depend on
    // the current state. Labels of 360 need 392: they fit in 400, but at 390 they overflow, and
    // with 48 for More the content is 424 and scrolls by up to 34.
    const bool overflow = _st.startPadding + _labelsWidth + _st.endPadding > width();
    const double side = std::min(_st.moreRoom, double(height()));
    _more->setGeometry(QRectF(width() - _st.moreRoom, (height() - side) / 2, _st.moreRoom, side).toRect());
    if (overflow != _overflow) {
        // Set before the callback, so that overflows() already gives the new answer inside it.
        _overflow = overflow;
        _more->setVisible(_overflow);
        if (_onOverflowChanged)
            _onOverflowChanged(_overflow);
    }
    // The scroll limit may have shrunk, so the old offset is clamped again; once the labels fit it
    // becomes 0.
    scrollTo(_offset);
}

void ScrollableTabBar::revealSelected()
{
    const QRectF tab = tabRect(_content.index);
    if (tab.isNull())
        return;
    // The right limit lies before the fade, not just before the button. In an overflowing row of
    // 400 it is 336, so a tab ending at 380 scrolls the row by 44 more.
    const double room = width() - (_overflow ? _st.moreRoom + _st.fade : _st.endPadding);
    if (tab.left() < _st.startPadding)
        scrollTo(_offset + tab.left() - _st.startPadding);
    else if (tab.right() > room)
        scrollTo(_offset + tab.right() - room);
}

void ScrollableTabBar::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    updateOverflow();
}

QRectF ScrollableTabBar::indicatorRect() const
{
    if (_tabs.empty())
        return {};
    // The clamp keeps both neighbours valid if the position runs past an end. At 1.25 the
    // indicator is a quarter of the way from tab 1 to tab 2; on the last tab both are the same.
    const double position = std::clamp(_content.position, 0.0, double(_tabs.size() - 1));
    const int from = int(std::floor(position));
    const int to = std::min(from + 1, int(_tabs.size()) - 1);
    const double t = position - from;
    const QRectF a = tabRect(from).adjusted(_st.labelPadding, 0, -_st.labelPadding, 0);
    const QRectF b = tabRect(to).adjusted(_st.labelPadding, 0, -_st.labelPadding, 0);
    // Left and right edges move separately, so the width changes smoothly between tabs of
    // different widths.
    const double left = a.left() + (b.left() - a.left()) * t;
    const double right = a.right() + (b.right() - a.right()) * t;
    return {left, height() - _st.indicatorHeight, right - left, _st.indicatorHeight};
}

void ScrollableTabBar::paintTabs(QPainter &painter) const
{
    const QColor selected = look().color(&ColorScheme::primary);
    const QColor other = look().color(&ColorScheme::onSurfaceVariant);
    for (int i = 0; i < int(_tabs.size()); ++i) {
        const QRectF rect = tabRect(i);
        if (rect.right() < 0 || rect.left() > width())
            continue;
        const Tab &tab = _tabs[std::size_t(i)];
        painter.setPen(i == _content.index ? selected : other);
        const QRectF text = tab.text->boundingRect();
        tab.text->draw(&painter, QPointF(rect.left() + _st.labelPadding, (height() - text.height()) / 2));
    }
    const QRectF indicator = indicatorRect();
    if (!indicator.isEmpty()) {
        QPainterPath path;
        const double r = _st.indicatorHeight;
        // The shape reaches one radius below the bar and is clipped there, which rounds only the
        // top corners.
        path.addRoundedRect(indicator.adjusted(0, 0, 0, r), r, r);
        painter.save();
        painter.setClipRect(indicator);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, selected);
        painter.restore();
    }
}

void ScrollableTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::optional<TabsMask> mask = tabsMask(width(), _overflow);
    if (!mask) {
        paintTabs(painter);
        return;
    }
    // The tabs on a layer of their own, faded through an alpha gradient, so
    // that the fade takes the labels and the indicator but not what lies
    // under the bar.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp; with the ratio set, painting on it still uses the
    // bar's coordinates.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        paintTabs(inner);
        QLinearGradient fade(0, 0, width(), 0);
        fade.setColorAt(0, Qt::black);
        fade.setColorAt(mask->solidUntil, Qt::black);
        fade.setColorAt(mask->hiddenFrom, Qt::transparent);
        fade.setColorAt(1, Qt::transparent);
        // This mode keeps what is already painted, scaled by the gradient's alpha; the black
        // itself never shows.
        inner.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        inner.fillRect(rect(), fade);
    }
    painter.drawImage(QPointF(0, 0), layer);
}

void ScrollableTabBar::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    double delta = 0;
    // Pixel deltas are used when present; otherwise one notch of 120 moves 48 px. The larger axis
    // wins, so a vertical wheel scrolls the row too.
    if (!pixels.isNull())
        delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else
        delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 120.0 * 48;
    const double before = _offset;
    scrollTo(_offset - delta);
    // Left unaccepted when the row cannot move further, so a parent can take the wheel step.
    event->setAccepted(_offset != before);
}

void ScrollableTabBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return ui::View::mousePressEvent(event);
    _pressAt = event->position();
    _pressOffset = _offset;
    _dragging = false;
    event->accept();
}

void ScrollableTabBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!_pressAt)
        return ui::View::mouseMoveEvent(event);
    const double dx = event->position().x() - _pressAt->x();
    if (!_dragging && std::abs(dx) >= QApplication::startDragDistance())
        _dragging = true;
    if (_dragging)
        scrollTo(_pressOffset - dx);
    event->accept();
}

void ScrollableTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressAt || event->button() != Qt::LeftButton)
        return ui::View::mouseReleaseEvent(event);
    const bool click = !_dragging;
    _pressAt.reset();
    _dragging = false;
    event->accept();
    if (!click)
        return;
    // The tab under the release point counts, not the one pressed. Outside the tabs this is -1,
    // which activateTab() ignores.
    activateTab(tabAt(event->position()));
}

void ScrollableTabBar::activateTab(int index)
{
    if (index >= 0 && index < _content.labels.size() && _onTab)
        _onTab(index);
}
