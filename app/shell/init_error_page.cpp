/*
 * Builds the window shown when the application fails to start: a scrolling page with the error and
 * stack trace, a bar with Clear data, Copy and Exit, a confirmation layer and a passing notice.
 * InitErrorApp holds the look and fades its colours when the brightness changes; the widgets below
 * read the look when they measure and paint. InitErrorScreen holds the content and the callbacks
 * from its parameters, and routes the buttons to them. Its busy flag keeps clearing and exiting
 * from starting twice. Clearing first asks through ConfirmLayer, then runs as a coroutine that may
 * outlive the screen.
 */
#include "app/shell/init_error_page.h"

#include "app/foundation/text/common_print.h"
#include "app/l10n/l10n.h"

#include "platform/cells/task.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

using colour::ColorScheme;

namespace init_error_detail {

// Shared by Body and ActionBar::place, so that the buttons end at the right edge of the text
// column.
constexpr int kContentMaxWidth = 720;
constexpr std::chrono::milliseconds kThemeDuration{200};
constexpr std::chrono::milliseconds kNoticeShown{4000};

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Plain text wrapped to the width, with a line height of its own.
class TextBlock final : public ui::View
{
public:
    // The style comes as a function, not a value, so each layout reads the current look and a
    // theme or scale change needs no new block.
    TextBlock(QWidget *parent, std::function<ui::TextStyle(const ui::Look &)> style, ui::ColorRole color)
        : View(parent)
        , _style(std::move(style))
        , _color(color)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Clicks pass through to the parent, so a press on the question's text in ConfirmLayer
        // reaches that layer's own handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setText(const QString &text)
    {
        if (text == _text)
            return;
        _text = text;
        // A new text may wrap to another number of lines, so the layout is asked again as well as
        // the painting.
        updateGeometry();
        update();
    }

    // Measures with the same layOut that paints, so the height and the drawn lines agree. Rounded
    // up, so that a fraction of the last line is not cut: three lines of 22.4 make 67.2, thus 68.
    int heightForWidth(int width) const override { return int(std::ceil(layOut(width, nullptr))); }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(look().color(_color));
        layOut(width(), &painter);
    }

    void lookChanged() override { updateGeometry(); }

private:
    // Lays the text out at `width`; paints it when given a painter. Gives
    // the height it takes.
    double layOut(int width, QPainter *painter) const
    {
        const ui::TextStyle style = _style(look());
        const QFont font = style.font(look().textScale());
        // The style's height is a factor of its font size: size 14 with height 1.6 gives 22.4 at
        // text scale 1 and 28 at 1.25. A style lacking either takes the font's own height.
        const double lineHeight = style.height && style.fontSize ? *style.height * *style.fontSize * look().textScale()
                                                                 : QFontMetricsF(font).height();
        QTextLayout layout(_text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // At least 1, as a widget not yet laid out may have no width.
            line.setLineWidth(std::max(1, width));
            // The extra leading is split above and below the glyphs.
            line.setPosition(QPointF(0, y + (lineHeight - line.height()) / 2));
            // Steps by the wanted height rather than line.height(), which keeps the lines evenly
            // spaced even where a fallback font is taller.
            y += lineHeight;
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, QPointF(0, 0));
        return y;
    }

    std::function<ui::TextStyle(const ui::Look &)> _style;
    ui::ColorRole _color;
    QString _text;
};

// Selectable plain text that takes the height of its lines.
class SelectableText final : public QTextEdit
{
public:
    explicit SelectableText(QWidget *parent)
        : QTextEdit(parent)
    {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        // The field does not scroll by itself: it is as tall as its text, and the page's scroll
        // area moves it.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setContextMenuPolicy(Qt::NoContextMenu);
        viewport()->setAutoFillBackground(false);
        setAttribute(Qt::WA_TranslucentBackground);
        document()->setDocumentMargin(0);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Marks the height as depending on the width, so a box layout asks heightForWidth; the
        // vertical Fixed keeps it from stretching the field further.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Called again at each look change, so it has to leave the reader's selection alone where the
    // text stays the same.
    void setContent(const QString &text, const QFont &font, const QColor &color, double lineHeight)
    {
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Text, color);
        palette.setColor(QPalette::Base, Qt::transparent);
        setPalette(palette);
        // setPlainText drops the selection and the block formats, so it runs just for a new text,
        // and the line height below is set after it.
        if (text != toPlainText())
            setPlainText(text);
        // A separate cursor on the document: the visible selection belongs to the widget's own
        // cursor and stays as it is.
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        QTextBlockFormat block;
        // Proportional heights are percentages: 1.5 becomes 150.
        block.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(block);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QTextDocument *doc = document();
        // Measuring sets the document's width for a moment and puts the old one back, since the
        // same document is the one on screen.
        const double before = doc->textWidth();
        doc->setTextWidth(width);
        const int height = int(std::ceil(doc->size().height()));
        doc->setTextWidth(before);
        return height;
    }
    QSize sizeHint() const override { return {200, heightForWidth(std::max(width(), 200))}; }
    QSize minimumSizeHint() const override { return {50, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QTextEdit::resizeEvent(event);
        // Asks for another layout pass when the height given is not the one this width needs. Once
        // the two agree it stays quiet, which ends the exchange.
        const int wanted = heightForWidth(width());
        if (wanted != height())
            updateGeometry();
    }
    // Ignored, so that the event goes on to the scroll area and the page scrolls with the pointer
    // over a text.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

// The rounded box of a section, its text inside.
class SectionBox final : public ui::View
{
public:
    SectionBox(QWidget *parent, ui::ColorRole fill)
        : View(parent)
        , _fill(fill)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        text = new SelectableText(this);
        layout->addWidget(text);
    }

    SelectableText *text;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::AppShape::all(24).fill(painter, QRectF(rect()), look().color(_fill));
    }

private:
    ui::ColorRole _fill;
};

// The warning triangle with its mark, on a 24-unit grid.
void paintWarningGlyph(QPainter &painter, const QRectF &box, const QColor &color)
{
    // A unit is 1/24 of the box's width: the badge's 28-pixel box gives 1.17 pixels, and the
    // 1.8-unit stroke 2.1.
    const double unit = box.width() / 24;
    const auto at = [&](double x, double y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
    QPainterPath triangle;
    triangle.moveTo(at(10.3, 3.9));
    triangle.lineTo(at(2.3, 17.7));
    // Each corner is a curve whose control point lies beyond its two ends; the last one returns to
    // the start point and closes the outline.
    triangle.quadTo(at(1.5, 19.9), at(4, 20.2));
    triangle.lineTo(at(20, 20.2));
    triangle.quadTo(at(22.5, 19.9), at(21.7, 17.7));
    triangle.lineTo(at(13.7, 3.9));
    triangle.quadTo(at(12, 1.8), at(10.3, 3.9));
    QPen pen(color, 1.8 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(triangle);
    painter.drawLine(at(12, 9), at(12, 13.2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(at(12, 16.6), 1.1 * unit, 1.1 * unit);
}

// The front sheet is a whole rounded square from 8 to 20; the back one is an open path along the
// top and left, ending before the front so that no line shows through it.
void paintCopyGlyph(QPainter &painter, const QRectF &box, const QColor &color)
{
    const double unit = box.width() / 24;
    const auto rect = [&](double x, double y, double w, double h) {
        return QRectF(box.left() + x * unit, box.top() + y * unit, w * unit, h * unit);
    };
    painter.setPen(QPen(color, 1.8 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect(8, 8, 12, 12), 2 * unit, 2 * unit);
    QPainterPath back;
    back.moveTo(box.left() + 16 * unit, box.top() + 4.8 * unit);
    back.lineTo(box.left() + 16 * unit, box.top() + 4 * unit);
    back.quadTo(box.left() + 16 * unit, box.top() + 4 * unit, box.left() + 14 * unit, box.top() + 4 * unit);
    back.lineTo(box.left() + 6 * unit, box.top() + 4 * unit);
    back.quadTo(box.left() + 4 * unit, box.top() + 4 * unit, box.left() + 4 * unit, box.top() + 6 * unit);
    back.lineTo(box.left() + 4 * unit, box.top() + 14 * unit);
    back.quadTo(box.left() + 4 * unit, box.top() + 16 * unit, box.left() + 4.8 * unit, box.top() + 16 * unit);
    painter.drawPath(back);
}

void paintEraserGlyph(QPainter &painter, const QRectF &box, const QColor &color)
{
    const double unit = box.width() / 24;
    const auto at = [&](double x, double y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
    painter.setPen(QPen(color, 1.8 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath body;
    body.moveTo(at(7.5, 20));
    body.lineTo(at(4.2, 16.7));
    body.quadTo(at(3, 15.5), at(4.2, 14.3));
    body.lineTo(at(13.8, 4.7));
    body.quadTo(at(15, 3.5), at(16.2, 4.7));
    body.lineTo(at(20.3, 8.8));
    body.quadTo(at(21.5, 10), at(20.3, 11.2));
    body.lineTo(at(11.5, 20));
    body.closeSubpath();
    painter.drawPath(body);
    painter.drawLine(at(9, 9.5), at(15.5, 16));
    painter.drawLine(at(11.5, 20), at(20.5, 20));
}

enum class ButtonKind { text, outlined, filled };

// A button of the action bar: label and optional glyph, painted from the
// look, with the elastic press.
class ActionButton final : public ui::Control
{
public:
    using Glyph = void (*)(QPainter &, const QRectF &, const QColor &);

    ActionButton(QWidget *parent, ButtonKind kind, Glyph glyph, ui::ColorRole accent)
        : Control(parent)
        , _kind(kind)
        , _glyph(glyph)
        , _accent(accent)
    {
        setElastic(true);
    }

    void setLabel(const QString &label)
    {
        if (label == _label)
            return;
        _label = label;
        setAccessibleLabel(label);
        updateGeometry();
        update();
    }
    [[nodiscard]] const QString &label() const { return _label; }

    // A glyph takes 18 and a gap of 8, and 4 comes off the padding at each end. An outlined button
    // with a glyph and 60 of text is 48 + 26 + 60 - 8 = 126 wide; a text button without a glyph is
    // 24 + 60 = 84.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const double text = metrics.horizontalAdvance(_label);
        const double padding = _kind == ButtonKind::text ? 12 : 24;
        const double icon = _glyph ? 18 + 8 : 0;
        return {int(std::ceil(padding * 2 + icon + text - (_glyph ? 8 : 0))), 40};
    }
    int heightForWidth(int) const override { return 40; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ui::Look &look = this->look();
        const bool disabled = state().disabled;
        const QColor onSurface = look.color(&ColorScheme::onSurface);
        // Half a pixel in on each side, so that the 1-pixel outline falls on whole pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor content;
        switch (_kind) {
        case ButtonKind::filled:
            ui::AppShape::all(1000).fill(painter, box,
                                         disabled ? withAlpha(onSurface, 0.12) : look.color(&ColorScheme::primary));
            content = disabled ? withAlpha(onSurface, 0.38) : look.color(&ColorScheme::onPrimary);
            break;
        case ButtonKind::outlined: {
            painter.setPen(QPen(disabled ? withAlpha(onSurface, 0.12) : look.color(&ColorScheme::outline), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(ui::AppShape::all(1000).path(box));
            content = disabled ? withAlpha(onSurface, 0.38) : look.color(_accent);
            break;
        }
        case ButtonKind::text:
            content = disabled ? withAlpha(onSurface, 0.38) : look.color(_accent);
            break;
        }
        // Hover, press and keyboard focus: a veil of the content colour.
        const ui::ControlState &s = state();
        const double veil = disabled ? 0 : s.pressed ? 0.1 : (s.hovered || s.focusVisible) ? 0.08 : 0;
        if (veil > 0)
            ui::AppShape::all(1000).fill(painter, box, withAlpha(content, veil));
        // The ring is 2 wide on a path 1 pixel inside the edge, so it stays within the widget.
        if (s.focusVisible && !disabled) {
            painter.setPen(QPen(look.color(&ColorScheme::secondary), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(ui::AppShape::all(1000).path(QRectF(rect()).adjusted(1, 1, -1, -1)));
        }
        const double padding = _kind == ButtonKind::text ? 12 : 24;
        // Matches sizeHint: in the 126-wide button the glyph starts at 20, the label at 46 and
        // ends at 106, leaving 20 at the right too.
        double x = padding - (_glyph ? 8 : 0) / 2.0;
        if (_glyph) {
            _glyph(painter, QRectF(x, (height() - 18) / 2.0, 18, 18), content);
            x += 18 + 8;
        }
        painter.setPen(content);
        painter.setFont(font());
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
    }

    void lookChanged() override { applyFont(); }

private:
    void applyFont()
    {
        // The font is set on the widget, as sizeHint and paintEvent both read font(); the label is
        // thus measured with the face that draws it.
        setFont(look().textTheme().labelLarge.font(look().textScale()));
        updateGeometry();
    }

    ButtonKind _kind;
    Glyph _glyph;
    ui::ColorRole _accent;
    QString _label;
};

// The 56 x 56 pill with the warning glyph.
class WarningBadge final : public ui::View
{
public:
    explicit WarningBadge(QWidget *parent)
        : View(parent)
    {
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::AppShape::all(1000).fill(painter, QRectF(rect()), look().color(&ColorScheme::errorContainer));
        paintWarningGlyph(painter, QRectF(14, 14, 28, 28), look().color(&ColorScheme::onErrorContainer));
    }
};

ui::TextStyle semibold(ui::TextStyle style)
{
    return style.withWeight(600);
}

} // namespace init_error_detail

using namespace init_error_detail;

// The scrolling column: badge, heading, explanation and the two sections.
class InitErrorScreen::Body final : public ui::View
{
public:
    explicit Body(QWidget *parent)
        : View(parent)
    {
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(16, 32, 16, 24);
        outer->setSpacing(0);
        auto *column = new QWidget(this);
        column->setMaximumWidth(kContentMaxWidth);
        // The column takes the width first, up to its maximum; the zero-stretch spacers share what
        // is left and centre it. A body 1000 wide has 968 inside the margins, so a column of 720
        // has 124 at each side.
        outer->addStretch(0);
        outer->addWidget(column, 1);
        outer->addStretch(0);
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new WarningBadge(column), 0, Qt::AlignLeft);
        layout->addSpacing(20);
        _title = new TextBlock(
            column, [](const ui::Look &look) { return semibold(look.textTheme().headlineSmall); },
            &ColorScheme::onSurface);
        layout->addWidget(_title);
        layout->addSpacing(8);
        _tip = new TextBlock(
            column, [](const ui::Look &look) { return look.textTheme().bodyMedium.withHeight(1.6); },
            &ColorScheme::onSurfaceVariant);
        layout->addWidget(_tip);
        layout->addSpacing(28);
        // sectionTitle also adds the title and its gap to the layout, so each call has to come
        // just before its box is added.
        _errorTitle = sectionTitle(column, layout);
        _error = new SectionBox(column, &ColorScheme::errorContainer);
        _error->text->setObjectName(QStringLiteral("errorText"));
        layout->addWidget(_error);
        layout->addSpacing(20);
        _stackTitle = sectionTitle(column, layout);
        _stack = new SectionBox(column, &ColorScheme::surfaceContainerHighest);
        _stack->text->setObjectName(QStringLiteral("stackText"));
        layout->addWidget(_stack);
        // Takes the spare height on a tall window, keeping the sections at the top.
        layout->addStretch(1);
    }

    void setContent(const InitErrorContent &content)
    {
        _title->setText(content.title);
        _tip->setText(content.tip);
        _errorTitle->setText(content.errorTitle);
        _stackTitle->setText(content.stackTitle);
        // Kept because applyTexts needs them again at each look change; the TextBlocks hold their
        // own texts. The button labels and the busy flag are applied by setBusy, not here.
        _errorText = content.error;
        _stackText = content.stack;
        applyTexts();
    }

protected:
    void lookChanged() override { applyTexts(); }

private:
    static TextBlock *sectionTitle(QWidget *column, QVBoxLayout *layout)
    {
        auto *title = new TextBlock(
            column, [](const ui::Look &look) { return semibold(look.textTheme().titleSmall); },
            &ColorScheme::onSurface);
        layout->addWidget(title);
        layout->addSpacing(8);
        return title;
    }

    // The two section texts are Qt text fields: their font and colours are
    // set from the look rather than read at paint time.
    void applyTexts()
    {
        const ui::Look &look = this->look();
        const double scale = look.textScale();
        QFont error = semibold(look.textTheme().bodyMedium).font(scale);
        _error->text->setContent(_errorText, error, look.color(&ColorScheme::onErrorContainer), 1);
        ui::TextStyle mono = look.textTheme().bodySmall;
        mono.family = QStringLiteral("monospace");
        mono.fallback = {QStringLiteral("DejaVu Sans Mono")};
        QFont stack = mono.font(scale);
        stack.setStyleHint(QFont::Monospace);
        _stack->text->setContent(_stackText, stack, look.color(&ColorScheme::onSurfaceVariant), 1.5);
    }

    TextBlock *_title;
    TextBlock *_tip;
    TextBlock *_errorTitle;
    TextBlock *_stackTitle;
    SectionBox *_error;
    SectionBox *_stack;
    QString _errorText;
    QString _stackText;
};

// The bar along the bottom: the buttons at the end edge, stacked when they
// do not fit on one line.
class InitErrorScreen::ActionBar final : public ui::View
{
public:
    explicit ActionBar(QWidget *parent)
        : View(parent)
    {
        clear = new ActionButton(this, ButtonKind::text, &paintEraserGlyph, &ColorScheme::error);
        clear->setObjectName(QStringLiteral("clearData"));
        copy = new ActionButton(this, ButtonKind::outlined, &paintCopyGlyph, &ColorScheme::primary);
        copy->setObjectName(QStringLiteral("copy"));
        exit = new ActionButton(this, ButtonKind::filled, nullptr, &ColorScheme::primary);
        exit->setObjectName(QStringLiteral("exit"));
    }

    // With move false: the height comes from the same arithmetic that positions the buttons on a
    // resize.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {kContentMaxWidth, heightForWidth(kContentMaxWidth)}; }

    ActionButton *clear;
    ActionButton *copy;
    ActionButton *exit;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), look().color(&ColorScheme::surface));
        painter.fillRect(QRect(0, 0, width(), 1), look().color(&ColorScheme::outlineVariant));
    }
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // Lays the buttons out in `width` (moving them when asked); gives the
    // bar's height.
    int place(int width, bool move) const
    {
        // The text column's width within margins of 16: a bar 1000 wide gives inner 720 and left
        // 140, one 400 wide gives 368 and 16.
        const int inner = std::min(width, kContentMaxWidth + 32) - 32;
        const int left = (width - inner) / 2;
        const ActionButton *buttons[] = {clear, copy, exit};
        int total = 0;
        for (const ActionButton *b : buttons)
            total += b->sizeHint().width();
        total += 8 * 2;
        // The total includes both gaps. With buttons of 100, 126 and 84 it is 326: one row at
        // inner 368, a stack at inner 300.
        const bool row = total <= inner;
        int x = left + inner - total;
        int y = 12 + 1;
        for (const ActionButton *b : buttons) {
            const QSize hint = b->sizeHint();
            const QRect at = row ? QRect(x, y, hint.width(), hint.height())
                                 : QRect(left + inner - hint.width(), y, hint.width(), hint.height());
            // The cast lets this const method serve heightForWidth too; the children move only
            // when resizeEvent asks.
            if (move)
                const_cast<ActionButton *>(b)->setGeometry(at);
            if (row)
                x += hint.width() + 8;
            else
                y += hint.height() + 8;
        }
        // One row is 13 + 40 + 12 = 65 high. After three stacked buttons y is 13 + 3 * 48 = 157;
        // the last gap goes and the lower padding comes, which makes 161.
        return row ? 13 + 40 + 12 : y - 8 + 12;
    }
};

// The confirmation before clearing: a dimmed page, a card with the
// question, Cancel and Confirm. Escape and a click beside the card count as
// Cancel.
class InitErrorScreen::ConfirmLayer final : public ui::View
{
public:
    explicit ConfirmLayer(QWidget *parent)
        : View(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        _title = new TextBlock(
            this, [](const ui::Look &look) { return look.textTheme().headlineSmall; }, &ColorScheme::onSurface);
        _message = new TextBlock(
            this, [](const ui::Look &look) { return look.textTheme().bodyMedium; }, &ColorScheme::onSurfaceVariant);
        cancel = new ActionButton(this, ButtonKind::text, nullptr, &ColorScheme::primary);
        cancel->setObjectName(QStringLiteral("cancel"));
        confirm = new ActionButton(this, ButtonKind::text, nullptr, &ColorScheme::primary);
        confirm->setObjectName(QStringLiteral("confirm"));
        // Both buttons, Escape and a press beside the card end in answer, which decides once.
        connect(cancel, &ui::Control::clicked, this, [this] { answer(false); });
        connect(confirm, &ui::Control::clicked, this, [this] { answer(true); });
        hide();
    }

    void ask(const QString &title, const QString &message, const QString &cancelText, const QString &confirmText,
             std::function<void(bool)> onAnswer)
    {
        _onAnswer = std::move(onAnswer);
        _title->setText(title);
        _message->setText(message);
        cancel->setLabel(cancelText);
        confirm->setLabel(confirmText);
        setGeometry(parentWidget()->rect());
        raise();
        show();
        // Laid out explicitly, since a layer that keeps its size gets no resize event although the
        // texts may have changed.
        relayout();
        // The layer itself gets the focus, so Escape arrives in keyPressEvent and not at the
        // button last clicked.
        setFocus(Qt::OtherFocusReason);
    }

    // Visibility is the state: ask shows the layer, answer hides it, and there is no flag beside
    // it.
    [[nodiscard]] bool asking() const { return isVisible(); }

    ActionButton *cancel;
    ActionButton *confirm;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), ColorSchemeExtension::modalScrim(look().scheme()));
        ui::AppShape::all(28).fill(painter, QRectF(_card), look().color(&ColorScheme::surfaceContainerHigh));
    }
    void resizeEvent(QResizeEvent *) override { relayout(); }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!_card.contains(event->position().toPoint()))
            answer(false);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            answer(false);
        else
            View::keyPressEvent(event);
    }

private:
    void relayout()
    {
        constexpr int padding = 24;
        constexpr int messageWidth = 300;
        const int titleHeight = _title->heightForWidth(messageWidth);
        const int messageHeight = _message->heightForWidth(messageWidth);
        const QSize c = cancel->sizeHint();
        const QSize f = confirm->sizeHint();
        const int cardWidth = messageWidth + padding * 2;
        // Top to bottom: padding, title, 16, message, 24, the 40 of the buttons, padding. A title
        // of 32 and a message of 40 make 200; the width is 300 + 48 = 348.
        const int cardHeight = padding + titleHeight + 16 + messageHeight + 24 + 40 + padding;
        _card = QRect((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
        _title->setGeometry(_card.left() + padding, _card.top() + padding, messageWidth, titleHeight);
        // QRect's bottom() and right() are the last pixel inside, so + 1 gives the edge from which
        // the gaps count.
        _message->setGeometry(_card.left() + padding, _title->geometry().bottom() + 1 + 16, messageWidth,
                              messageHeight);
        const int buttonsTop = _card.bottom() + 1 - padding - 40;
        confirm->setGeometry(_card.right() + 1 - padding - f.width(), buttonsTop, f.width(), 40);
        cancel->setGeometry(confirm->x() - 8 - c.width(), buttonsTop, c.width(), 40);
    }

    void answer(bool yes)
    {
        // A second answer to the same question ends here.
        if (!isVisible())
            return;
        hide();
        // The member is emptied before the call, so the callback runs at most once and may ask a
        // new question without having that one's callback wiped.
        if (auto onAnswer = std::exchange(_onAnswer, {}))
            onAnswer(yes);
    }

    TextBlock *_title;
    TextBlock *_message;
    QRect _card;
    std::function<void(bool)> _onAnswer;
};

// A floating notice at the bottom of the screen, for four seconds.
class InitErrorScreen::NoticeBar final : public ui::View
{
public:
    explicit NoticeBar(QWidget *parent)
        : View(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        _text = new TextBlock(
            this, [](const ui::Look &look) { return look.textTheme().bodyMedium; }, &ColorScheme::onInverseSurface);
        hide();
    }

    void showText(const QString &text)
    {
        _shown = text;
        _text->setText(text);
        // Each notice gets a number, and the timer hides only the one it was started for. With a
        // second notice after 3 seconds, the first timer finds 1 against 2 at second 4 and leaves
        // it; the second stays its full time.
        ++_generation;
        // Needs _bottom, so placeAbove has to run before the first showText, as showNotice does.
        relayout();
        raise();
        show();
        const int generation = _generation;
        ui::FrameTicker::of(this).singleShot(kNoticeShown, this, [this, generation] {
            if (generation == _generation) {
                _shown.clear();
                hide();
            }
        });
    }

    [[nodiscard]] QString shown() const { return _shown; }

    // Above the action bar, whose top is `bottom`.
    void placeAbove(int bottom)
    {
        _bottom = bottom;
        relayout();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::AppShape::all(4).fill(painter, QRectF(rect()), look().color(&ColorScheme::inverseSurface));
    }

private:
    void relayout()
    {
        QWidget *parent = parentWidget();
        // At most 600 wide, with 16 left free at each side of a narrow window. A parent 400 wide
        // gives a bar of 368 with 336 for the text.
        const int width = std::min(parent->width() - 32, 600);
        const int textWidth = width - 32;
        const int height = _text->heightForWidth(textWidth) + 28;
        // The lower edge ends 16 above the action bar: with _bottom 535 and a text 20 high the
        // notice is 48 high and starts at 471.
        setGeometry((parent->width() - width) / 2, _bottom - 16 - height, width, height);
        _text->setGeometry(16, 14, textWidth, height - 28);
    }

    TextBlock *_text;
    QString _shown;
    int _generation = 0;
    int _bottom = 0;
};

// _content is built from _params, since params has been moved from by then. The notice and the
// confirmation are made last, which stacks them above the page, and stay out of the layout:
// resizeEvent places them.
InitErrorScreen::InitErrorScreen(InitErrorParams params, QWidget *parent)
    : View(parent)
    , _params(std::move(params))
    , _content(initErrorContent(currentAppLocalizations(), _params.error, _params.stack, false))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    _scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    _body = new Body(scroll);
    scroll->setWidget(_body);
    // The scroll area fills the page it holds; the screen paints the surface.
    _body->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    _actions = new ActionBar(this);
    layout->addWidget(_actions);
    _notice = new NoticeBar(this);
    _confirm = new ConfirmLayer(this);

    connect(_actions->clear, &ui::Control::clicked, this, [this] { clearData(); });
    connect(_actions->copy, &ui::Control::clicked, this, [this] { copyDetails(); });
    connect(_actions->exit, &ui::Control::clicked, this, [this] { exit(); });
    // Also gives the buttons their first labels.
    setBusy(false);
    _body->setContent(_content);
}

InitErrorScreen::~InitErrorScreen() = default;

QString InitErrorScreen::notice() const
{
    return _notice->shown();
}

bool InitErrorScreen::isConfirming() const
{
    return _confirm->asking();
}

void InitErrorScreen::lookChanged()
{
    // The scroll bar is a Qt one: its colours follow the look.
    const ui::Look &look = this->look();
    QPalette palette = _scroll->verticalScrollBar()->palette();
    palette.setColor(QPalette::Window, look.color(&ColorScheme::surface));
    palette.setColor(QPalette::Base, look.color(&ColorScheme::surface));
    palette.setColor(QPalette::Button, look.color(&ColorScheme::surfaceContainerHighest));
    palette.setColor(QPalette::Light, look.color(&ColorScheme::surfaceContainerHighest));
    palette.setColor(QPalette::Midlight, look.color(&ColorScheme::surfaceContainerHigh));
    palette.setColor(QPalette::Mid, look.color(&ColorScheme::outlineVariant));
    palette.setColor(QPalette::Dark, look.color(&ColorScheme::outlineVariant));
    palette.setColor(QPalette::Shadow, look.color(&ColorScheme::outlineVariant));
    palette.setColor(QPalette::ButtonText, look.color(&ColorScheme::onSurfaceVariant));
    palette.setColor(QPalette::WindowText, look.color(&ColorScheme::onSurfaceVariant));
    _scroll->verticalScrollBar()->setPalette(palette);
}

void InitErrorScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), look().color(&ColorScheme::surface));
}

void InitErrorScreen::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _confirm->setGeometry(rect());
    // The bar's top is derived from the height it needs at this width, which grows when its
    // buttons stack.
    _notice->placeAbove(height() - _actions->heightForWidth(width()));
}

void InitErrorScreen::setBusy(bool busy)
{
    _content.busy = busy;
    _actions->clear->setLabel(_content.clearData);
    _actions->copy->setLabel(_content.copy);
    _actions->exit->setLabel(_content.exit);
    _actions->clear->setEnabled(!busy);
    _actions->exit->setEnabled(!busy);
}

void InitErrorScreen::clearData()
{
    if (_content.busy)
        return;
    const AppLocalizations &texts = currentAppLocalizations();
    // The layer holds the answer callback, which therefore watches the screen through a guarded
    // pointer instead of a plain one.
    QPointer<InitErrorScreen> self(this);
    _confirm->ask(texts.clearData(), texts.clearDataAndExitTip(), texts.cancel(), texts.confirm(), [self](bool yes) {
        // Busy is tested again, as the state may have changed between the question and the answer.
        if (!yes || !self || self->_content.busy)
            return;
        // Set before the coroutine starts, so that neither button can start a second run.
        self->setBusy(true);
        cells::spawn(self->clearAndExit(), QStringLiteral("clear data"));
    });
}

// Runs the clearing, then the exit. A failed clearing stops before the exit, frees the buttons and
// shows the reason; after a successful one the screen stays busy. With no clearing callback it
// goes straight to the exit.
QCoro::Task<> InitErrorScreen::clearAndExit()
{
    // Becomes null when the screen is deleted during the wait; after a co_await, members may be
    // touched only through it.
    QPointer<InitErrorScreen> self(this);
    // Kept apart: the screen may be gone when the clearing ends.
    const auto onClearData = _params.onClearData;
    const auto onExit = _params.onExit;
    QString problem;
    bool failed = false;
    try {
        if (onClearData)
            co_await onClearData();
    } catch (const std::exception &e) {
        failed = true;
        problem = compactError(e);
    } catch (...) {
        failed = true;
        problem = QStringLiteral("unknown error");
    }
    if (failed) {
        if (self) {
            self->setBusy(false);
            self->showNotice(currentAppLocalizations().clearDataFailed(problem));
        }
        co_return;
    }
    // Reached also when the screen has gone during the clearing: onExit is a local copy.
    if (onExit)
        co_await onExit();
}

void InitErrorScreen::copyDetails()
{
    if (_params.copyText) {
        // A failure is logged and returns, so the notice of success does not follow it. Exceptions
        // not derived from std::exception pass through.
        try {
            _params.copyText(initErrorReport(_params.error, _params.stack));
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("copy failed: ") + compactError(e), LogLevel::warning);
            return;
        }
    }
    showNotice(currentAppLocalizations().copySuccess());
}

void InitErrorScreen::exit()
{
    if (_content.busy)
        return;
    // Nothing here clears the flag again: once leaving has begun, Clear data and Exit stay
    // disabled.
    setBusy(true);
    if (_params.onExit)
        cells::spawn(_params.onExit(), QStringLiteral("exit after init failure"));
}

void InitErrorScreen::showNotice(const QString &text)
{
    // Placed first, because showText lays the notice out from the stored bottom.
    _notice->placeAbove(height() - _actions->heightForWidth(width()));
    _notice->showText(text);
}

// The look scope is made in the initialiser list, so a look is in place before the screen and its
// widgets are built.
InitErrorApp::InitErrorApp(InitErrorParams params, colour::Brightness brightness, QWidget *parent)
    : View(parent)
    , _brightness(brightness)
    , _lookScope(new ui::LookScope(this, std::make_shared<const ui::Look>(themeOf(brightness), 1)))
{
    setWindowTitle(QStringLiteral("Larkmoor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _screen = new InitErrorScreen(std::move(params), this);
    layout->addWidget(_screen);
}

ui::ThemeContext InitErrorApp::themeOf(colour::Brightness brightness)
{
    ui::ThemeContext theme;
    theme.colorScheme = ColorScheme::fromSeed(kSeed, brightness, colour::SchemeVariant::tonalSpot);
    theme.textTheme = ui::TextTheme::standard({}, ui::toQColor(theme.colorScheme.onSurface));
    theme.locale = QLocale();
    return theme;
}

void InitErrorApp::setBrightness(colour::Brightness brightness, ui::Anim anim)
{
    if (brightness == _brightness)
        return;
    _brightness = brightness;
    // Starts from the look now on screen, which may be halfway through an earlier fade, so turning
    // back midway makes no jump.
    _themeFrom = _lookScope->value()->theme();
    _themeTo = themeOf(brightness);
    // Made at the first change and reused. The handler reads _themeFrom and _themeTo as members,
    // not captured copies, so a later change needs no new connection; both have to be set before
    // the value moves.
    if (!_themeMotion) {
        _themeMotion = new ui::AnimationController(ui::FrameTicker::of(this), kThemeDuration, std::nullopt, this);
        connect(_themeMotion, &ui::Animation::valueChanged, this, [this](double t) {
            // Text theme and locale switch at once to the target; only the colour scheme is mixed.
            ui::ThemeContext theme = _themeTo;
            for (const colour::ColorRole &role : colour::colorRoles()) {
                const QColor from = ui::toQColor(_themeFrom.colorScheme.*role.field);
                const QColor to = ui::toQColor(_themeTo.colorScheme.*role.field);
                // Linear per channel, alpha included: from 0.2 to 0.8 at t 0.25 gives 0.35.
                const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
                theme.colorScheme.*role.field = ui::toArgb(QColor::fromRgbF(
                    mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                    mix(from.alphaF(), to.alphaF())));
            }
            // The last step applies the target itself, so no rounding from the mixing remains.
            applyTheme(t >= 1 ? _themeTo : theme);
        });
    }
    // Rewinds the controller, which stands at 1 after an earlier finished fade.
    _themeMotion->setValue(0);
    if (anim == ui::Anim::instant)
        _themeMotion->setValue(1);
    else
        _themeMotion->forward();
}

void InitErrorApp::applyTheme(const ui::ThemeContext &theme)
{
    // A new immutable look each time; a holder of the earlier shared pointer keeps that one
    // unchanged.
    _lookScope->setValue(std::make_shared<const ui::Look>(theme, 1));
}
