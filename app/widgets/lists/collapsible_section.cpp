/*
 * Shows a header that folds and unfolds a list of rows, building the row widgets on demand. At
 * rest and open, it creates the rows near the visible part of the surrounding scroll view and
 * counts the others at an assumed height. While it moves, it paints snapshots of the first rows
 * instead. toggle(), setCollapsible() and setContent() lead to animate() when the openness
 * changes, and the controller's status changes end in statusChanged(), which drops, builds or
 * snapshots rows to match. The controller is made at the first show or the first animation; until
 * then status() is derived from isOpen().
 */
#include "app/widgets/lists/collapsible_section.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/style/list_row_style.h"

#include "app/screen_support/page_scopes.h"
#include "app/icons/glyph_painter.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scroll/scroll.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/theme_context.h"
#include "platform/ui/controls/control.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace collapsible {

int unfoldingCount(int count, double height, const CollapsibleSectionStyle &st)
{
    // One more than the whole rows that fit, so a partly visible last row is included: a height of
    // 820 and a rowExtent of 50 give 16 + 1 = 17, or count if that is lower.
    return std::min(count, int(std::floor(height / st.rowExtent)) + 1);
}

double halfOf(int count, double height)
{
    // 20 rows in a height of 640 give min(20, 10) / 2 = 5; 4 rows give 2.
    return std::min(double(count), height / 64) / 2;
}

UnfoldingEntry unfoldingEntry(int index, double half, double size)
{
    // b is the row's distance from the middle, near 0 there and 1 at the edge or beyond, and it
    // shifts a fade window that is 0.5 long. With half = 2, row 1 has b = 0.25 and fades between
    // 0.125 and 0.625, while row 0 has b = 0.75 and fades between 0.375 and 0.875; at size 0.5
    // their opacities are 0.75 and 0.25. A half of 0 cannot be divided by, so b is 1 then.
    const double b = half > 0 ? std::min(1.0, std::abs(half - index - 0.5) / half) : 1.0;
    const double begin = 0.5 * b;
    const double end = 0.5 + 0.5 * b;
    const double opacity = std::clamp((size - begin) / (end - begin), 0.0, 1.0);
    // The offset is in row heights, not pixels: row 1 at size 0.5 is moved up by 0.75 of its
    // height. At size 0, rows of equal height all lie half a row above the top of the body, since
    // index - (index + 0.5) = -0.5.
    return {opacity, -(index + 0.5) * (1 - size)};
}

// A row under its place in the section.
class PlacedRow final : public ui::View
{
public:
    PlacedRow(QWidget *row, ItemPosition position, QWidget *parent)
        : View(parent)
    {
        // Made before the row is added, so the position is already there when the row comes under
        // this widget.
        new ItemPositionProvider(this, position);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(row);
    }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // Asks the row itself and not the layout. The row has to stay item 0; rowWidget() relies
        // on that too.
        QWidget *row = layout()->itemAt(0)->widget();
        return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    }
};

} // namespace collapsible

// The header: the title and its count, the chevron; a tap, Enter or Space
// toggles the section when it is collapsible. A reader hears a button named
// by the title, expanded or collapsed.
class SliverCollapsibleSection::Header final : public ui::Control
{
public:
    explicit Header(SliverCollapsibleSection *section)
        : Control(section)
        , _section(section)
    {
        // Runs while the section is still being constructed, so sync() may read just what the
        // section sets up before _header.
        sync();
    }

    // Follows the section's title, openness and whether it folds.
    void sync()
    {
        const bool collapsible = _section->_content.collapsible;
        setActive(collapsible);
        setCursor(collapsible ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setAccessibleLabel(_section->_content.title);
        setAccessibleDescription(QString::number(_section->_content.count));
        // A section that does not fold reports no expanded state at all, so a reader is not told
        // of a toggle that does nothing.
        KitAccessibility::setExpanded(this, collapsible ? std::optional(_section->isOpen()) : std::nullopt);
        update();
    }

    [[nodiscard]] int heightForWidth(int) const override
    {
        // One line high whatever the width: the taller of the chevron and the title font, plus the
        // padding.
        return _section->_st.headerPadding.top() + _section->_st.headerPadding.bottom()
               + std::max(_section->_st.chevronSize, QFontMetrics(titleFont(600)).height());
    }
    [[nodiscard]] QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void activate() override
    {
        _section->toggle();
        Control::activate();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ui::ThemeContext &theme = look().theme();
        if (state().focusVisible) {
            painter.setPen(QPen(ui::toQColor(theme.colorScheme.primary), 2));
            painter.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on the path, so the inset of 1 keeps the ring inside
            // the widget.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
        }
        const QRect inner = rect().marginsRemoved(_section->_st.headerPadding);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int textWidth
            = inner.width() - _section->_st.chevronSize - _section->_st.headerGap;
        // QRect::right() is left + width - 1, hence the + 1 here and below: an inner rect from 0
        // to 99 with a chevron of 20 puts it at 80. Right-to-left layouts swap the sides of
        // chevron and text.
        const QRect chevron(rtl ? inner.left() : inner.right() - _section->_st.chevronSize + 1,
                            inner.top() + (inner.height() - _section->_st.chevronSize) / 2,
                            _section->_st.chevronSize, _section->_st.chevronSize);
        const QRect text(rtl ? chevron.right() + 1 + _section->_st.headerGap : inner.left(), inner.top(),
                         textWidth, inner.height());

        // The count stays whole; the title gives way with an ellipsis.
        const QFont titleFace = titleFont(600);
        const QFont countFace = titleFont(400);
        const QString count = QStringLiteral(" (%1)").arg(_section->_content.count);
        const int countWidth = QFontMetrics(countFace).horizontalAdvance(count);
        // The room for the title is what the count leaves over; max() keeps it from going negative
        // in a narrow header.
        const QString title = QFontMetrics(titleFace).elidedText(_section->_content.title, Qt::ElideRight,
                                                                 std::max(0, text.width() - countWidth));
        const int titleWidth = QFontMetrics(titleFace).horizontalAdvance(title);
        const QRect titleRect(rtl ? text.right() + 1 - titleWidth : text.left(), text.top(), titleWidth,
                              text.height());
        // The count sits next to the title as shortened, not at the edge of the text area, so the
        // two read as one phrase.
        const QRect countRect(rtl ? titleRect.left() - countWidth : titleRect.right() + 1, text.top(), countWidth,
                              text.height());
        painter.setFont(titleFace);
        painter.setPen(ui::toQColor(theme.colorScheme.onSurface));
        painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
        painter.setFont(countFace);
        painter.setPen(ui::toQColor(theme.colorScheme.onSurfaceVariant));
        painter.drawText(countRect, Qt::AlignVCenter | Qt::AlignLeft, count);

        // A quarter turn counter-clockwise when folded: the tip points right.
        painter.save();
        // The origin moves to the chevron's centre first, so that the glyph turns in place. QRectF
        // keeps the half pixel that QRect::center() would round away.
        painter.translate(QRectF(chevron).center());
        painter.rotate(_section->turns() * 360);
        const double half = _section->_st.chevronSize / 2.0;
        paintGlyph(painter, QRectF(-half, -half, 2 * half, 2 * half), kitglyphs::chevronDown(), 0,
                   ui::toQColor(theme.colorScheme.onSurfaceVariant));
        painter.restore();
    }

private:
    [[nodiscard]] QFont titleFont(int weight) const
    {
        ui::TextStyle style = look().theme().textTheme.titleMedium.withWeight(weight);
        style.fontSize = _section->_st.titleSize;
        return style.font();
    }

    SliverCollapsibleSection *_section;
};

SliverCollapsibleSection::SliverCollapsibleSection(CollapsibleSectionContent content, QWidget *parent,
                                                   const CollapsibleSectionStyle &st)
    : View(parent)
    , _st(st)
    , _content(std::move(content))
    , _header(new Header(this))
{
    // Slots start empty and heights at -1, which means not measured. The rows themselves are built
    // later, once their visible span is known. A negative count gives no slots.
    _rows.resize(std::max(0, _content.count));
    _heights.assign(std::max(0, _content.count), -1);
    onScope<ui::ViewSizeScope>([this](const QSizeF &size) { _viewSize = size; });
}

void SliverCollapsibleSection::ensureController()
{
    // Made once the section is in its tree, on the frame ticker above it.
    if (_controller)
        return;
    _controller
        = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.duration);
    // Set before the connections below, so that taking on the current state does not run
    // statusChanged().
    _controller->setValue(isOpen() ? 1 : 0);
    _size = std::make_unique<ui::CurvedAnimation>(*_controller, ui::curves::cubic(0.215, 0.61, 0.355, 1),
                                                  ui::curves::cubic(0.55, 0.055, 0.675, 0.19));
    connect(_size.get(), &ui::Animation::valueChanged, this, [this] {
        _header->update();
        updateGeometry();
        update();
    });
    connect(_controller.get(), &ui::Animation::statusChanged, this, [this] { statusChanged(); });
}

ui::AnimationStatus SliverCollapsibleSection::status() const
{
    if (_controller)
        return _controller->status();
    // Lets the height and layout code work before the controller exists.
    return isOpen() ? ui::AnimationStatus::completed : ui::AnimationStatus::dismissed;
}

SliverCollapsibleSection::~SliverCollapsibleSection()
{
    // The eased value goes before the controller it follows.
    _size.reset();
    _controller.reset();
}

QWidget *SliverCollapsibleSection::header() const
{
    return _header;
}

QString SliverCollapsibleSection::headerText() const
{
    return QStringLiteral("%1 (%2)").arg(_content.title).arg(_content.count);
}

double SliverCollapsibleSection::sizeValue() const
{
    if (!_size)
        return isOpen() ? 1 : 0;
    return _size->value();
}

bool SliverCollapsibleSection::isAnimating() const
{
    return _controller && _controller->isRunning();
}

void SliverCollapsibleSection::setCollapsible(bool collapsible, ui::Anim anim)
{
    const bool wasOpen = isOpen();
    _content.collapsible = collapsible;
    _header->sync();
    // The flag can change without the section opening or closing; then the header alone is
    // updated.
    if (wasOpen != isOpen())
        animate(anim);
}

void SliverCollapsibleSection::setContent(CollapsibleSectionContent content)
{
    const bool wasOpen = isOpen();
    // The old rows go while _rows still has their slots; after that both vectors are sized for the
    // new count.
    dropRows();
    _content = std::move(content);
    _rows.assign(size_t(std::max(0, _content.count)), nullptr);
    _heights.assign(size_t(std::max(0, _content.count)), -1);
    _header->sync();
    if (wasOpen != isOpen()) {
        animate();
        return;
    }
    // The same form with the new rows.
    statusChanged();
}

void SliverCollapsibleSection::toggle()
{
    if (!_content.collapsible)
        return;
    _expanded = !_expanded;
    // The header reports the new state as the run starts, not when it ends.
    _header->sync();
    animate();
}

void SliverCollapsibleSection::animate(ui::Anim anim)
{
    const bool wasBuilt = _controller != nullptr;
    ensureController();
    if (anim == ui::Anim::instant) {
        // A status that moves reports itself; one that stays is settled here.
        const ui::AnimationStatus before = _controller->status();
        // A controller made just above already stands at this value, so its status does not move
        // and the call below does the settling.
        _controller->setValue(isOpen() ? 1 : 0);
        if (_controller->status() == before)
            statusChanged();
        return;
    }
    if (!wasBuilt) {
        // Made now at the old state, so the run starts from there.
        _controller->setValue(isOpen() ? 0 : 1);
    }
    if (isOpen())
        _controller->forward();
    else
        _controller->reverse();
    // A run of no length has already ended.
    if (!_controller->isRunning())
        statusChanged();
}

double SliverCollapsibleSection::windowHeight() const
{
    // The first height known wins: the size given by the scope, the top window, the screen, and
    // 800 without a screen.
    if (_viewSize.height() > 0)
        return _viewSize.height();
    if (const QWidget *top = window(); top && top->height() > 0)
        return top->height();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size().height() : 800;
}

int SliverCollapsibleSection::builtRowCount() const
{
    return int(std::count_if(_rows.begin(), _rows.end(), [](const QPointer<QWidget> &row) { return !row.isNull(); }));
}

QWidget *SliverCollapsibleSection::rowWidget(int index) const
{
    // An index out of range and a row that is not built both give null.
    if (index < 0 || index >= int(_rows.size()) || !_rows[size_t(index)])
        return nullptr;
    return static_cast<QWidget *>(_rows[size_t(index)]->layout()->itemAt(0)->widget());
}

QWidget *SliverCollapsibleSection::ensureRow(int index)
{
    // The index has to lie within _rows. itemBuilder runs when the slot is empty, so it is called
    // again for an index whose row was dropped.
    QPointer<QWidget> &slot = _rows[size_t(index)];
    if (!slot) {
        slot = new collapsible::PlacedRow(_content.itemBuilder(index), itemPositionOf(index, _content.count), this);
        _heights[size_t(index)] = -1;
    }
    return slot;
}

void SliverCollapsibleSection::dropRows()
{
    for (QPointer<QWidget> &row : _rows) {
        if (row) {
            // Hidden now but deleted once control is back in the event loop, so a row whose own
            // event led here outlives its handler. The slot is emptied at once, and ensureRow()
            // will build a new row for it.
            row->hide();
            row->deleteLater();
        }
        row = nullptr;
    }
    std::fill(_heights.begin(), _heights.end(), -1);
}

int SliverCollapsibleSection::rowHeight(int index, int width) const
{
    const QWidget *row = _rows[size_t(index)];
    if (!row)
        return int(_st.rowExtent);
    // Cached heights hold for the width of the last placeRows(); -1 marks a row built since then,
    // which has to be asked.
    if (_measuredWidth == width && _heights[size_t(index)] >= 0)
        return _heights[size_t(index)];
    return row->heightForWidth(width);
}

int SliverCollapsibleSection::bodyHeight(int width) const
{
    if (status() == ui::AnimationStatus::dismissed)
        return 0;
    if (status() == ui::AnimationStatus::completed) {
        // Built rows count with their real height and the others with rowExtent: 3 rows of 60
        // among 10, with a rowExtent of 50, give 180 + 350 = 530. The total can shift as scrolling
        // builds more rows.
        int total = 0;
        for (int i = 0; i < _content.count; ++i)
            total += rowHeight(i, width);
        return total;
    }
    // Moving: the first rows' column, cut to the eased size at its top.
    int column = 0;
    for (int i = 0; i < collapsible::unfoldingCount(_content.count, windowHeight(), _st); ++i)
        column += rowHeight(i, width);
    // 17 rows of 50 at size 0.5 give 850 * 0.5 = 425. Rows past the window are left out of the
    // column, so a long section reaches its full height when the run completes, not before.
    return int(std::round(column * std::clamp(sizeValue(), 0.0, 1.0)));
}

int SliverCollapsibleSection::heightForWidth(int width) const
{
    return _header->heightForWidth(width) + bodyHeight(width);
}

QSize SliverCollapsibleSection::sizeHint() const
{
    // Row heights depend on the width, so a width of 0 is replaced by 360.
    const int width = this->width() > 0 ? this->width() : 360;
    return {width, heightForWidth(width)};
}

void SliverCollapsibleSection::statusChanged()
{
    // Open but without a controller, as after setContent() before the first show. The old rows are
    // already dropped and no snapshots can exist, so building and placing is enough.
    if (!_controller && status() == ui::AnimationStatus::completed) {
        buildVisibleRows();
        updateGeometry();
        placeRows();
        return;
    }
    switch (status()) {
    case ui::AnimationStatus::completed:
        _snapshots.clear();
        // The rows hidden during the run are thrown away and made again, this time just around the
        // visible span.
        dropRows();
        buildVisibleRows();
        break;
    case ui::AnimationStatus::dismissed:
        _snapshots.clear();
        dropRows();
        break;
    case ui::AnimationStatus::forward:
    case ui::AnimationStatus::reverse:
        snapshotUnfolding();
        break;
    }
    updateGeometry();
    placeRows();
    update();
}

void SliverCollapsibleSection::snapshotUnfolding()
{
    // Only the rows that fit the window exist while the section moves.
    const int count = collapsible::unfoldingCount(_content.count, windowHeight(), _st);
    // An open section may have built rows further down. Those go, and missing ones at the top are
    // built below, so the snapshots run from index 0 without gaps, as paintEvent() expects.
    for (int i = count; i < int(_rows.size()); ++i) {
        if (_rows[size_t(i)]) {
            _rows[size_t(i)]->hide();
            _rows[size_t(i)]->deleteLater();
            _rows[size_t(i)] = nullptr;
        }
    }
    const int w = std::max(1, width());
    _snapshots.clear();
    for (int i = 0; i < count; ++i) {
        QWidget *row = ensureRow(i);
        const int h = row->heightForWidth(w);
        // grab() renders a widget at its current size, so the row needs its full height first. It
        // is hidden afterwards because the picture takes its place.
        row->resize(w, h);
        _snapshots.append(row->grab());
        row->hide();
    }
}

void SliverCollapsibleSection::buildVisibleRows()
{
    if (status() != ui::AnimationStatus::completed || _content.count == 0)
        return;
    const int w = width();
    if (w <= 0)
        return;
    // The span of this section that shows: inside the scroll view's viewport
    // when there is one, else all of it.
    double top = 0;
    double bottom = height();
    if (_scrollContent && _scrollContent->parentWidget()) {
        const QWidget *viewport = _scrollContent->parentWidget();
        // Turns the viewport into a span in this section's coordinates. If the section starts 300
        // above the viewport's top, the mapped y is -300 and top is 300; a viewport height of 600
        // makes bottom 900. A cacheExtent of 100 then widens the span to 200 and 1000.
        top = -viewport->mapFromGlobal(mapToGlobal(QPoint(0, 0))).y();
        bottom = top + viewport->height();
    }
    top -= _st.cacheExtent;
    bottom += _st.cacheExtent;
    bool grew = false;
    double y = _header->heightForWidth(w);
    for (int i = 0; i < _content.count && y < bottom; ++i) {
        const int before = rowHeight(i, w);
        // Rows above the span are not built but still count in y. Rows built earlier are kept when
        // they scroll out of it.
        if (y + before >= top && !_rows[size_t(i)]) {
            ensureRow(i)->show();
            grew = true;
        }
        // Asked again, as a row just built may differ from the rowExtent it was counted at.
        y += rowHeight(i, w);
    }
    if (grew) {
        // Voids the cached heights before the layout asks again; placeRows() then measures them
        // anew.
        _measuredWidth = -1;
        updateGeometry();
        placeRows();
    }
}

void SliverCollapsibleSection::placeRows()
{
    const int w = width();
    const int headerHeight = _header->heightForWidth(w);
    _header->setGeometry(0, 0, w, headerHeight);
    // In motion the rows are hidden and painted as snapshots; showing them here would draw them
    // twice.
    if (status() != ui::AnimationStatus::completed)
        return;
    _measuredWidth = w;
    int y = headerHeight;
    for (int i = 0; i < _content.count; ++i) {
        QWidget *row = _rows[size_t(i)];
        // An unbuilt row leaves a gap of rowExtent, so the rows after it land where bodyHeight()
        // counts them.
        const int h = row ? row->heightForWidth(w) : int(_st.rowExtent);
        _heights[size_t(i)] = row ? h : -1;
        if (row) {
            row->setGeometry(0, y, w, h);
            row->show();
        }
        y += h;
    }
}

void SliverCollapsibleSection::paintEvent(QPaintEvent *)
{
    if (_snapshots.isEmpty())
        return;
    QPainter painter(this);
    const int headerHeight = _header->height();
    // The offsets push rows up past the top of the body; the clip keeps them off the header.
    painter.setClipRect(QRect(0, headerHeight, width(), height() - headerHeight));
    const double size = std::clamp(sizeValue(), 0.0, 1.0);
    const double half = collapsible::halfOf(_content.count, windowHeight());
    double y = headerHeight;
    for (int i = 0; i < _snapshots.size(); ++i) {
        const QPixmap &snapshot = _snapshots.at(i);
        const collapsible::UnfoldingEntry entry = collapsible::unfoldingEntry(i, half, size);
        if (entry.opacity > 0) {
            painter.setOpacity(entry.opacity);
            painter.drawPixmap(QPointF(0, y + entry.offset * snapshot.height()), snapshot);
        }
        // Advances by the full height even past a row that is still invisible, because the offsets
        // are relative to the places in the unfolded column.
        y += snapshot.height();
    }
}

void SliverCollapsibleSection::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // Rows that exist are moved to the new width first; a larger area can then bring further rows
    // into the span.
    placeRows();
    buildVisibleRows();
}

void SliverCollapsibleSection::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    // Done at show, when the parents are in place: the frame ticker and the scroll view are both
    // looked up from this widget. Rows come last because their span depends on the scroll view.
    ensureController();
    watchScroll();
    buildVisibleRows();
}

void SliverCollapsibleSection::watchScroll()
{
    if (_scrollContent)
        return;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        // The nearest scroll view wins. Scrolling moves its content widget, and that widget's
        // parent is the viewport buildVisibleRows() measures against.
        if (auto *view = dynamic_cast<ScrollView *>(up)) {
            _scrollContent = view->widget();
            if (_scrollContent)
                _scrollContent->installEventFilter(this);
            return;
        }
    }
}

bool SliverCollapsibleSection::eventFilter(QObject *watched, QEvent *event)
{
    // A move of the content may have brought other rows into sight. The event is passed on, not
    // consumed.
    if (watched == _scrollContent && event->type() == QEvent::Move)
        buildVisibleRows();
    return View::eventFilter(watched, event);
}
