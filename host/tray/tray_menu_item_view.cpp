/*
 * Paints and measures tray menu rows in place of the base style. A row travels as plain action
 * text: `trayRowText` packs label and detail into one string, Qt hands it back in a style option,
 * and `contentOf` unpacks it for both sizing and painting. `TrayMenuStyle` takes over normal,
 * default and submenu rows and leaves other items to the base style. Sizing and painting rely on
 * the same metrics, font and gaps, so a change to one must be matched in the other or labels get
 * cut.
 */
#include "host/tray/tray_menu_item_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QOperatingSystemVersion>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace hosttray {

namespace {

// The symbols follow the label font, as the system's symbol images do.
int checkSide(const QFontMetrics &metrics)
{
    // An ascent of 12 gives a square of 9 pixels.
    return qRound(metrics.ascent() * 0.75);
}

QSize arrowSize(const QFontMetrics &metrics)
{
    // An ascent of 12 gives 4.2, so an arrow 4 wide and 8 tall; smaller fonts cannot take the
    // width below 4.
    const int width = std::max(4, qRound(metrics.ascent() * 0.35));
    return {width, 2 * width};
}

// Centred vertically in the row, on a whole pixel.
int symbolTop(const QRect &row, int height)
{
    // A symbol 9 tall in a row of 22 leaves 13, half of which is 6.5, so it starts 7 below the
    // row's top.
    return row.top() + qRound((row.height() - height) * 0.5);
}

void strokePath(QPainter &painter, const QPainterPath &path, const QColor &colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void drawCheck(QPainter &painter, const QRect &row, int x, const QFontMetrics &metrics, const QColor &colour)
{
    const qreal side = checkSide(metrics);
    const QPointF origin(x, symbolTop(row, int(side)));
    QPainterPath path(origin + QPointF(0.1 * side, 0.55 * side));
    path.lineTo(origin + QPointF(0.4 * side, 0.85 * side));
    path.lineTo(origin + QPointF(0.95 * side, 0.15 * side));
    // The stroke grows with the mark but stays at least 1.5: a side of 9 would give about 1.3 and
    // gets 1.5, a side of 14 gets 2.
    strokePath(painter, path, colour, std::max(1.5, side / 7));
}

void drawArrow(QPainter &painter, const QRect &row, int x, const QFontMetrics &metrics, const QColor &colour)
{
    const QSize size = arrowSize(metrics);
    const QPointF origin(x, symbolTop(row, size.height()));
    QPainterPath path(origin);
    path.lineTo(origin + QPointF(size.width(), size.height() / 2.0));
    path.lineTo(origin + QPointF(0, size.height()));
    strokePath(painter, path, colour, std::max(1.5, size.height() / 6.0));
}

bool isRow(const QStyleOptionMenuItem &item)
{
    return item.menuItemType == QStyleOptionMenuItem::Normal || item.menuItemType == QStyleOptionMenuItem::SubMenu ||
           item.menuItemType == QStyleOptionMenuItem::DefaultItem;
}

// The row back from the action text that `trayRowText` made.
TrayMenuItemView::Content contentOf(const QStyleOptionMenuItem &item)
{
    TrayMenuItemView::Content content;
    // The label holds no tab of its own, as `trayRowText` made them spaces, so the first tab is
    // the separator; further tabs belong to the detail.
    const qsizetype tab = item.text.indexOf(u'\t');
    content.label = tab < 0 ? item.text : item.text.left(tab);
    // Undone after the split, on the label alone: `R&&D` becomes `R&D`, while the detail was never
    // doubled and must stay as it is.
    content.label.replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (tab >= 0 && tab + 1 < item.text.size())
        content.detail = item.text.mid(tab + 1);
    content.checked = item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
    content.enabled = item.state & QStyle::State_Enabled;
    content.hasSubmenu = item.menuItemType == QStyleOptionMenuItem::SubMenu;
    return content;
}

class TrayMenuStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element != CE_MenuItem || !item || !isRow(*item)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const TrayMenuItemView::Metrics &metrics = TrayMenuItemView::Metrics::current();
        const TrayMenuItemView::Content content = contentOf(*item);
        const bool highlighted = content.enabled && (item->state & State_Selected);
        // A menu held narrower than its rows cuts them at its own right
        // margin, so the detail stays in sight and the label gives way.
        QRect row = item->rect;
        // The right margin is taken to equal the left one: a row starting at 5 in a menu 200 wide
        // gets at most 190. Without a widget the option's own width stands.
        if (widget)
            row.setWidth(std::min(row.width(), widget->width() - 2 * row.left()));
        TrayMenuItemView::paint(*painter, row, content, highlighted, item->palette,
                                TrayMenuItemView::labelFont(item->font, metrics), metrics);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (type != CT_MenuItem || !item || !isRow(*item))
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const TrayMenuItemView::Metrics &metrics = TrayMenuItemView::Metrics::current();
        const TrayMenuItemView::Content content = contentOf(*item);
        const QFont font = TrayMenuItemView::labelFont(item->font, metrics);
        // Only the detail's text comes off again below; the gap before it stays counted, or label
        // and detail would touch in the widest row.
        int width = TrayMenuItemView::naturalWidth(content, font, metrics);
        // The menu adds the width of its widest detail to every row itself.
        if (content.detail)
            width -= QFontMetrics(font).horizontalAdvance(*content.detail);
        // The proposed size is ignored: the height comes from the metrics whatever the font.
        return {width, metrics.rowHeight};
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // A disabled row is never highlighted.
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 0;
        // A menu taller than the screen scrolls in one column (arrows and
        // wheel), as native menus do, instead of spreading into columns.
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TrayMenuItemView::Metrics TrayMenuItemView::Metrics::forSystem(const QOperatingSystemVersion &system)
{
    // The platform is tested as well as the number, since other systems count their versions
    // differently. The values follow the field order of `Metrics`; as all are `int`, reordering
    // the fields would shift them without a compile error.
    if (system.type() == QOperatingSystemVersion::MacOS && system.majorVersion() >= 26)
        return Metrics{24, 12, 30, 23, 5, 8, 13};
    // These repeat the defaults in the struct, so a change here belongs there too.
    return Metrics{22, 9, 21, 14, 5, 4, 0};
}

const TrayMenuItemView::Metrics &TrayMenuItemView::Metrics::current()
{
    static const Metrics metrics = forSystem(QOperatingSystemVersion::current());
    return metrics;
}

QFont TrayMenuItemView::labelFont(const QFont &menuFont, const Metrics &metrics)
{
    QFont font = menuFont;
    if (metrics.labelPointSize > 0)
        font.setPointSize(metrics.labelPointSize);
    return font;
}

// The label's offset already includes the room for a check mark, so checked rows are no wider. In
// the earlier metrics a label of 60 with a detail of 30 and no arrow needs 60 + 21 + 14 + 30 + 20
// = 145.
int TrayMenuItemView::naturalWidth(const Content &content, const QFont &font, const Metrics &metrics)
{
    const QFontMetrics fm(font);
    int width = fm.horizontalAdvance(content.label) + metrics.labelX + metrics.trailingInset;
    if (content.detail)
        width += fm.horizontalAdvance(*content.detail) + detailGap;
    if (content.hasSubmenu)
        width += arrowSize(fm).width() + arrowGap;
    return width;
}

// Space is handed out from the right edge inwards: the arrow first, then the detail at its full
// width, and the label gets what remains.
void TrayMenuItemView::paint(QPainter &painter, const QRect &rect, const Content &content, bool highlighted,
                             const QPalette &palette, const QFont &font, const Metrics &metrics)
{
    // The menu goes on using this painter for its other rows, so pen, brush, font and render hint
    // are restored at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor disabledText = palette.color(QPalette::Disabled, QPalette::Text);
    const QColor text = !content.enabled ? disabledText
                        : highlighted    ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                         : palette.color(QPalette::Active, QPalette::Text);
    // Filled before anything else, so that the mark, the arrow and the text lie on top of it.
    if (highlighted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(QPalette::Active, QPalette::Highlight));
        painter.drawRoundedRect(QRectF(rect).adjusted(metrics.highlightInset, 0, -metrics.highlightInset, 0),
                                metrics.cornerRadius, metrics.cornerRadius);
    }

    const QFontMetrics fm(font);
    if (content.checked)
        drawCheck(painter, rect, rect.left() + metrics.checkX, fm, text);
    // Summed by hand because `QRect::right()` is one less than left plus width. A row of 200 at 0
    // with an inset of 14 gives 186; an arrow 4 wide then moves this to 176.
    int right = rect.left() + rect.width() - metrics.trailingInset;
    if (content.hasSubmenu) {
        const int arrowWidth = arrowSize(fm).width();
        drawArrow(painter, rect, right - arrowWidth, fm, text);
        right -= arrowWidth + arrowGap;
    }

    painter.setFont(font);
    const int lineHeight = fm.height();
    const int y = rect.top() + (rect.height() - lineHeight) / 2;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // Continuing without an arrow from 186, a detail of 30 is drawn from 156 and leaves 136 as the
    // label's limit; a label starting at 21 then has 115.
    if (content.detail) {
        const int detailWidth = fm.horizontalAdvance(*content.detail);
        painter.setPen(highlighted        ? text
                       : content.enabled ? palette.color(QPalette::Active, QPalette::PlaceholderText)
                                         : disabledText);
        painter.drawText(QRect(right - detailWidth, y, std::max(detailWidth, 0), lineHeight), flags, *content.detail);
        right -= detailWidth + detailGap;
    }
    // A label that does not fit ends in an ellipsis before the detail.
    const int labelLeft = rect.left() + metrics.labelX;
    // A long detail can push the limit left of the label's start; the clamp keeps the width from
    // going negative.
    const int labelWidth = std::max(right - labelLeft, 0);
    painter.setPen(text);
    painter.drawText(QRect(labelLeft, y, labelWidth, lineHeight), flags,
                     fm.elidedText(content.label, Qt::ElideRight, labelWidth));
    painter.restore();
}

// Qt reads a single '&' in action text as a mnemonic mark and a tab as the start of the right-hand
// column, so neither may reach it raw from the label. `R&D` with the detail `40 ms` becomes
// `R&&D`, a tab and `40 ms`. An empty detail adds no tab.
QString trayRowText(const QString &label, const std::optional<QString> &detail)
{
    QString text = label;
    text.replace(u'&', QStringLiteral("&&")).replace(u'\t', u' ');
    if (detail && !detail->isEmpty())
        text += u'\t' + *detail;
    return text;
}

QStyle *trayMenuStyle()
{
    // Owned by the application; made again should a later application need it.
    static QPointer<QStyle> style;
    // Destroying the application deletes the style and clears the pointer, so a later call builds
    // a fresh one instead of returning a dangling address.
    if (!style) {
        style = new TrayMenuStyle;
        // `QWidget::setStyle` takes no ownership, so without this parent nothing would delete the
        // style.
        style->setParent(qApp);
    }
    return style;
}

} // namespace hosttray
