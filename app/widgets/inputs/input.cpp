/*
 * Provides the form's text inputs and its toggles, with Qt editors for typing and custom painting
 * around them. A text field holds a one-line or a multi-line editor and draws frame, label, suffix
 * text, counter and error itself. Typed text goes through edited(), which filters, writes back,
 * validates and reports it; _text keeps the value when the editor is rebuilt. The _applying flag
 * tells the field's own writes from the user's. The secret field switches masking through its
 * suffix button, a form validates its fields together, and toggles report a wished value and wait
 * for setValue().
 */
#include "app/widgets/inputs/input.h"
#include "app/icons/kit_glyphs.h"

#include "app/screen_support/app_shapes.h"
#include "app/icons/glyph_painter.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/text/text_block.h"
#include "platform/ui/look/colors.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace textformfield {

// Counts what a reader sees as characters: a letter followed by a combining accent is two code
// units but counts as 1. The finder returns -1 past the last boundary, so an empty text gives 0.
int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace textformfield

// _text is filtered from _options, and members are initialised in the order of their declaration,
// so _options must stay declared before _text.
TextFormField::TextFormField(TextFormFieldOptions options, QWidget *parent, const TextInputStyle &st)
    : View(parent)
    , _st(st)
    , _options(std::move(options))
    , _text(applyInputFilters(_options.inputRules, _options.text))
{
    // Keeps 1 <= minLines <= maxLines, which the clamp in visibleLines() relies on: a minimum of 3
    // with a maximum of 1 becomes 3 and 3.
    _options.minLines = std::max(1, _options.minLines);
    _options.maxLines = std::max(_options.minLines, _options.maxLines);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // The editor has to exist before it can become the focus proxy or take the focus.
    buildEditor();
    setFocusProxy(editor());
    if (_options.focusOnOpen)
        editor()->setFocus(Qt::OtherFocusReason);
    // A label, hint or suffix that is a message follows the language.
    onTexts([this] {
        const QString label = relabel(_options.label);
        const QString hint = relabel(_options.hint);
        const QString suffix = relabel(_options.suffixText);
        if (label == _options.label && hint == _options.hint && suffix == _options.suffixText)
            return;
        _options.label = label;
        _options.hint = hint;
        _options.suffixText = suffix;
        // Passes the new label and hint on to the editor; the suffix text is painted by the field
        // and needs the repaint.
        restyleEditor();
        updateGeometry();
        update();
    });
}

TextFormField::~TextFormField() = default;

// Either _line or _multi is set once buildEditor() has run. Before that, and while it swaps them,
// this returns null, which is why several callers check.
QWidget *TextFormField::editor() const
{
    return _line ? static_cast<QWidget *>(_line) : static_cast<QWidget *>(_multi);
}

// A masked text is kept to one line because QPlainTextEdit has no echo mode to hide it with.
int TextFormField::effectiveMaxLines() const
{
    return _obscured ? 1 : _options.maxLines;
}

void TextFormField::setMaxLines(int maxLines)
{
    _options.maxLines = std::max(_options.minLines, maxLines);
    buildEditor();
}

// Makes the editor fit the present line limit and masking, refilling it from _text. Unless a
// one-line editor can stay, the old one is deleted, so a pointer taken from editor() earlier must
// not be used after this call.
void TextFormField::buildEditor()
{
    const bool hadFocus = editor() && editor()->hasFocus();
    const bool oneLine = effectiveMaxLines() == 1;
    // Switching the mask on an existing one-line editor keeps its cursor, its undo history and its
    // connections.
    if (oneLine && _line) {
        _line->setEchoMode(_obscured ? QLineEdit::Password : QLineEdit::Normal);
        return;
    }
    // The member is cleared before the deletion starts, so an event sent during it finds no
    // half-destroyed editor through editor().
    delete std::exchange(_line, nullptr);
    delete std::exchange(_multi, nullptr);
    _applying = true;
    if (oneLine) {
        _line = new QLineEdit(this);
        _line->setFrame(false);
        _line->setText(_text);
        _line->setEchoMode(_obscured ? QLineEdit::Password : QLineEdit::Normal);
        connect(_line, &QLineEdit::textEdited, this, [this](const QString &raw) { edited(raw); });
        connect(_line, &QLineEdit::returnPressed, this, [this] { submit(); });
    } else {
        _multi = new QPlainTextEdit(this);
        _multi->setFrameShape(QFrame::NoFrame);
        // The field adds its own padding; a margin here would move the text away from where the
        // label and suffix are painted.
        _multi->document()->setDocumentMargin(0);
        // The field grows with its lines up to the maximum. Beyond that the text still scrolls
        // with the cursor, without a bar.
        _multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // A form field: Tab goes on to the next control, as in one line.
        _multi->setTabChangesFocus(true);
        if (_options.wrapAnywhere)
            _multi->setWordWrapMode(QTextOption::WrapAnywhere);
        _multi->viewport()->setAutoFillBackground(false);
        _multi->setPlainText(_text);
        _multi->installEventFilter(this);
        connect(_multi, &QPlainTextEdit::textChanged, this, [this] {
            // textChanged is sent for setPlainText() too, unlike the line editor's textEdited, so
            // the field's own writes have to be told apart here.
            if (!_applying)
                edited(_multi->toPlainText());
        });
    }
    _applying = false;
    // The filter gives the field the editor's focus changes and its Enter key.
    editor()->installEventFilter(this);
    // The former proxy may just have been deleted, so the new editor takes its place.
    setFocusProxy(editor());
    // Styling comes before placing, so that the editor has its font when its lines are counted.
    restyleEditor();
    placeEditor();
    // A child made after its parent was shown stays hidden until it is shown itself.
    editor()->show();
    if (hadFocus)
        editor()->setFocus(Qt::OtherFocusReason);
    updateGeometry();
    update();
}

void TextFormField::restyleEditor()
{
    QWidget *e = editor();
    if (!e)
        return;
    const ui::Look &l = look();
    e->setFont(l.textTheme().bodyLarge.font(l.textScale()));
    QPalette palette = e->palette();
    // The editor stays see-through, so the box painted by the field shows behind the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, l.color(&colour::ColorScheme::onSurface));
    palette.setColor(QPalette::PlaceholderText, l.color(&colour::ColorScheme::onSurfaceVariant));
    palette.setColor(QPalette::Highlight, ColorExtension::opacity38(l.color(&colour::ColorScheme::primary)));
    palette.setColor(QPalette::HighlightedText, l.color(&colour::ColorScheme::onSurface));
    e->setPalette(palette);
    // The label names the editor for assistive technology.
    e->setAccessibleName(_options.label);
    // While the label rests inside the box it stands where the hint would, so the hint is held
    // back until the label floats. A field without a label can show it at once.
    const QString placeholder = labelFloats() || _options.label.isEmpty() ? _options.hint : QString();
    if (_line)
        _line->setPlaceholderText(placeholder);
    else if (_multi)
        _multi->setPlaceholderText(placeholder);
}

// Replaces the text through the input rules without calling onChanged. The length limit belongs to
// edited() and is not applied here.
void TextFormField::setText(const QString &text)
{
    const QString filtered = applyInputFilters(_options.inputRules, text);
    _text = filtered;
    _applying = true;
    if (_line)
        _line->setText(filtered);
    else if (_multi && _multi->toPlainText() != filtered)
        _multi->setPlainText(filtered);
    _applying = false;
    // A field the user has not changed yet stays free of errors, so filling a form from code does
    // not turn it red.
    if (_userChanged)
        validate();
    placeEditor();
    updateGeometry();
    update();
}

// Takes the editor's raw text after a user edit. The input rules run first and the length limit
// after them, so refused characters do not use up the limit.
void TextFormField::edited(const QString &raw)
{
    QString kept = applyInputFilters(_options.inputRules, raw);
    if (_options.maxLength)
        kept = applyInputFilters(TextInputLimits::limit(*_options.maxLength), kept);
    if (kept != raw) {
        // The rules changed what was typed: the editor shows what is kept.
        _applying = true;
        if (_line) {
            // setText() puts the cursor at the end, so its place is read before and held within
            // the shorter text.
            const int cursor = std::min(_line->cursorPosition(), int(kept.size()));
            _line->setText(kept);
            _line->setCursorPosition(cursor);
        } else if (_multi) {
            // setPlainText() sends the cursor to the start; without this, typing would go on there
            // after a refused character.
            const int cursor = std::min(_multi->textCursor().position(), int(kept.size()));
            _multi->setPlainText(kept);
            QTextCursor c = _multi->textCursor();
            c.setPosition(cursor);
            _multi->setTextCursor(c);
        }
        _applying = false;
    }
    // Compared after filtering, so a refused character neither marks the field as changed nor
    // reaches onChanged.
    const bool changed = kept != _text;
    _text = kept;
    if (changed)
        _userChanged = true;
    if (_userChanged)
        validate();
    // The kept text and the error are already up to date when the callback runs.
    if (changed && _options.onChanged)
        _options.onChanged(_text);
    // The editor takes its new lines now; the field's own height follows
    // when its parent lays it out again.
    placeEditor();
    updateGeometry();
    update();
}

void TextFormField::submit()
{
    // The focus moves before onSubmitted runs, so a callback that sets the focus itself has the
    // last word.
    if (_options.action == FieldAction::next) {
        // The next widget that Tab would reach, outside this field.
        for (QWidget *w = editor()->nextInFocusChain(); w && w != editor(); w = w->nextInFocusChain()) {
            // Skips the field and its own children, such as the suffix button, and whatever Tab
            // could not reach at the moment. The focus chain is a ring, so the loop ends back at
            // the editor when nothing fits.
            if (!isAncestorOf(w) && w != this && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled()
                && w->isVisible()) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    if (_options.onSubmitted)
        _options.onSubmitted(_text);
}

void TextFormField::setHelperText(const QString &helperText)
{
    if (helperText == _options.helperText)
        return;
    _options.helperText = helperText;
    updateGeometry();
    update();
}

// No validator, no value and an empty message all mean valid. Layout and paint are renewed just
// when the message changes, so calling this after every keystroke stays cheap.
bool TextFormField::validate()
{
    const QString error = _options.validator ? _options.validator(_text).value_or(QString()) : QString();
    if (error != _error) {
        _error = error;
        restyleEditor();
        updateGeometry();
        update();
    }
    return _error.isEmpty();
}

void TextFormField::setObscured(bool obscured)
{
    if (obscured == _obscured)
        return;
    _obscured = obscured;
    // A field that allows several lines changes its editor type here; the text comes back from
    // _text.
    buildEditor();
}

// Takes over the widget as a child; null removes the present one.
void TextFormField::setSuffixWidget(QWidget *widget)
{
    // Deletion waits for the event loop, so a suffix can be replaced from its own press handler.
    if (_suffix)
        _suffix->deleteLater();
    _suffix = widget;
    if (widget) {
        widget->setParent(this);
        // setParent() hides a widget, so it has to be shown again.
        widget->show();
    }
    placeEditor();
}

int TextFormField::visibleLines() const
{
    if (!_multi)
        return 1;
    // The plain text layout gives its document height in lines, not in pixels. With limits of 2
    // and 5, one line counts as 2 and seven count as 5.
    const double lines = _multi->document()->documentLayout()->documentSize().height();
    return std::clamp(int(std::ceil(lines)), _options.minLines, effectiveMaxLines());
}

// The label moves up for a text or for the focus. Painting and the choice of placeholder both ask
// here, so the label and the hint do not cover each other.
bool TextFormField::labelFloats() const
{
    return !_options.label.isEmpty() && (!_text.isEmpty() || (editor() && editor()->hasFocus()));
}

// With a leading glyph the text starts behind it: an inset of 12, a size of 24 and a gap of 12
// give 48 in place of the plain padding.
int TextFormField::textStart() const
{
    return _options.leadingGlyph ? _st.leadingInset + _st.leadingSize + _st.leadingGap : _st.padding;
}

// Rounded up, so that a stack of lines is not cut by the lost fractions.
int TextFormField::lineSpacing() const
{
    return int(std::ceil(QFontMetricsF(look().textTheme().bodyLarge.font(look().textScale())).lineSpacing()));
}

// With a padding of 16, a line height of 24 and a spacing of 23, three lines give 32 + 24 + 46 =
// 102.
int TextFormField::boxHeight() const
{
    // One line is 24 high; further lines add the font's line spacing.
    return 2 * _st.padding + _st.lineHeight + (visibleLines() - 1) * lineSpacing();
}

// An error takes the helper text's place, so the two are not shown together.
QString TextFormField::belowText() const
{
    return _error.isEmpty() ? _options.helperText : _error;
}

int TextFormField::belowHeight(int width) const
{
    const QString text = belowText();
    // With a length limit the row below stays even without a text, since the counter is painted
    // there.
    if (text.isEmpty() && !_options.maxLength)
        return 0;
    const ui::Look &l = look();
    TextBlock block;
    // The width must match the one in paintEvent(), or the text wraps differently from what was
    // measured. At a width of 280 and a padding of 16 it is 280 - 32 - 48 = 200.
    block.layOut({.text = text,
                  .style = l.textTheme().bodySmall,
                  .textScale = l.textScale(),
                  .maxLines = _error.isEmpty() ? _st.helperLines : _st.errorLines,
                  .ellipsis = true},
                 std::max(1, width - 2 * _st.padding - 48));
    return _st.belowGap + int(std::ceil(block.size().height()));
}

int TextFormField::heightForWidth(int width) const
{
    return _st.top + boxHeight() + belowHeight(width);
}

QSize TextFormField::sizeHint() const
{
    return {280, heightForWidth(280)};
}

// The text below wraps at the present width, with 120 as the least, so a narrower field asks for
// more height.
QSize TextFormField::minimumSizeHint() const
{
    return {120, heightForWidth(std::max(120, width()))};
}

// Puts the suffix widget and the editor into the box. It depends on the field's size, the look,
// the direction and the line count, so it is called again after a change to one of them.
void TextFormField::placeEditor()
{
    QWidget *e = editor();
    if (!e)
        return;
    const int top = _st.top;
    int end = _st.padding;
    if (_suffix) {
        const QSize hint = _suffix->sizeHint();
        const int x = layoutDirection() == Qt::RightToLeft ? 4 : width() - 4 - hint.width();
        _suffix->setGeometry(x, top + (boxHeight() - hint.height()) / 2, hint.width(), hint.height());
        // The suffix widget replaces the end padding instead of adding to it. A widget 40 wide
        // with a suffix text of 15.2 keeps 40 + 4 + 16 + 8 = 68 free.
        end = hint.width() + 4;
    }
    if (!_options.suffixText.isEmpty()) {
        const QFontMetricsF metrics(look().textTheme().bodyLarge.font(look().textScale()));
        end += int(std::ceil(metrics.horizontalAdvance(_options.suffixText))) + 8;
    }
    const int start = textStart();
    int editorWidth = std::max(0, width() - start - end);
    // In right-to-left the end of the text is at the left, so the room kept for the suffix becomes
    // the editor's start.
    int x = layoutDirection() == Qt::RightToLeft ? end : start;
    if (_line) {
        // QLineEdit keeps 2 px of its own before the text.
        x -= 2;
        // Makes up for the shift on the left and for the same 2 px on the right.
        editorWidth += 4;
        e->setGeometry(x, top + _st.padding, editorWidth, _st.lineHeight);
    } else {
        const int spacing = lineSpacing();
        // Centres the first line in the style's line height: a height of 24 and a spacing of 20
        // move it down by 2. A font taller than the line is not moved up.
        e->setGeometry(x, top + _st.padding + std::max(0, _st.lineHeight - spacing) / 2, editorWidth,
                       visibleLines() * spacing);
        // The editor scrolled to the cursor while it was shorter: when every
        // line fits now, the text shows from its first line.
        const double lines = _multi->document()->documentLayout()->documentSize().height();
        if (lines <= visibleLines())
            _multi->verticalScrollBar()->setValue(0);
        else
            _multi->ensureCursorVisible();
    }
}

void TextFormField::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    placeEditor();
}

bool TextFormField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == editor()) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // The focus decides whether the label floats, and with it the placeholder; the frame's
            // colour and width follow in the repaint.
            restyleEditor();
            update();
            break;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Returning true keeps the line break out of the text. A one-line editor submits
            // through returnPressed, so testing _multi avoids submitting twice.
            if (enter && _multi && !_options.multilineBatch) {
                submit();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    if (watched == _multi && event->type() == QEvent::Resize) {
        // The wrapped line count depends on the width.
        updateGeometry();
        // Placing the editor may resize it and lead here again; it ends because setGeometry() with
        // an unchanged size sends no Resize.
        placeEditor();
    }
    return View::eventFilter(watched, event);
}

void TextFormField::lookChanged()
{
    // The font goes to the editor first, because its line spacing and wrapping decide the height
    // given to it.
    restyleEditor();
    placeEditor();
}

void TextFormField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::EnabledChange) {
        placeEditor();
        update();
    }
    View::changeEvent(event);
}

// Paints in two ways: a style with a fill draws a rounded box with the label above it, and one
// without draws an outline that opens for the label. The editor is a child widget and paints its
// text on top.
void TextFormField::paintEvent(QPaintEvent *)
{
    using colour::ColorScheme;
    const ui::Look &l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool focused = editor() && editor()->hasFocus();
    const bool error = !_error.isEmpty();
    const bool enabled = isEnabled();

    // Disabled beats error and error beats focus; a focused error keeps the error colour and shows
    // the focus by the wider line.
    QColor accent = l.color(&ColorScheme::onSurfaceVariant);
    ui::BorderSide side{.color = l.color(&ColorScheme::outline), .width = 1};
    if (!enabled) {
        side.color = ColorExtension::opacity12(l.color(&ColorScheme::onSurface));
        accent = ColorExtension::opacity38(l.color(&ColorScheme::onSurface));
    } else if (error) {
        side.color = l.color(&ColorScheme::error);
        side.width = focused ? 2 : 1;
        accent = side.color;
    } else if (focused) {
        side = {.color = l.color(&ColorScheme::primary), .width = 2};
        accent = side.color;
    }

    const QRectF box(0.5, _st.top + 0.5, width() - 1, boxHeight() - 1);
    const QFont small = l.textTheme().bodySmall.font(l.textScale());
    const QFont large = l.textTheme().bodyLarge.font(l.textScale());
    const bool floats = labelFloats();
    const bool filled = _st.fill != nullptr;
    // A filled style's label keeps its own style, floating or not.
    const std::optional<ui::TextStyle> labelStyle =
        _st.labelStyle ? std::optional<ui::TextStyle>(_st.labelStyle(l)) : std::nullopt;
    if (filled) {
        const TextInputSide &chosen = !enabled ? _st.restSide
                                      : error  ? (focused ? _st.errorFocusSide : _st.errorSide)
                                      : focused ? _st.focusSide
                                                : _st.restSide;
        // A side without a colour counts as width 0, so the box is drawn without a line and at its
        // full size.
        const double width = chosen.color ? chosen.width : 0;
        // The side lies inside the box, so a wider one grows inwards.
        const QRectF inside = QRectF(0, _st.top, this->width(), boxHeight()).adjusted(width / 2, width / 2,
                                                                                     -width / 2, -width / 2);
        QColor fill = _st.fill(l);
        // Scales the fill's own alpha, so a fill that was already see-through becomes fainter and
        // not stronger.
        if (!enabled)
            fill = ColorExtension::withAlpha(fill, fill.alphaF() * 0.38);
        painter.setPen(width > 0 ? QPen(chosen.color(l), width) : QPen(Qt::NoPen));
        painter.setBrush(fill);
        // The line's centre lies half a width inside the box, so the radius shrinks by as much: a
        // radius of 12 with a width of 2 is drawn at 11, and the outer edge still curves at 12.
        painter.drawRoundedRect(inside, std::max(0.0, _st.radius - width / 2), std::max(0.0, _st.radius - width / 2));
        painter.setBrush(Qt::NoBrush);
        // The floating label takes the colour of the side that shows.
        if (enabled && chosen.color && (error || focused))
            accent = chosen.color(l);
        else if (enabled && labelStyle && labelStyle->color)
            accent = *labelStyle->color;
    } else {
        std::optional<double> gapStart;
        double gapExtent = 0;
        if (floats) {
            // The border pads the gap itself; it is measured from the box's left.
            gapExtent = QFontMetricsF(small).horizontalAdvance(_options.label);
            // Right-to-left labels begin at the right, yet the position is still counted from the
            // left.
            gapStart = rtl ? box.width() - _st.padding : double(_st.padding);
        }
        AppShapes::inputBorder().copyWith(side).paint(painter, box, gapStart, gapExtent, floats ? 1 : 0,
                                                      layoutDirection());
    }

    if (!_options.label.isEmpty()) {
        painter.setPen(accent);
        if (floats && filled) {
            // Above the box, in line with the leading glyph.
            const QFont font = labelStyle ? labelStyle->font(l.textScale()) : small;
            painter.setFont(font);
            const QFontMetricsF m(font);
            const double w = m.horizontalAdvance(_options.label);
            const double inset = _options.leadingGlyph ? _st.leadingInset : _st.padding;
            const double x = rtl ? width() - inset - w : inset;
            // Leaves 6 between the label's descent and the box, unless that would push its top out
            // of the widget. With a top of 24, an ascent of 12 and a descent of 4, the baseline is
            // max(12, 14) = 14.
            painter.drawText(QPointF(x, std::max(m.ascent(), _st.top - 6 - m.descent())), _options.label);
        } else if (floats) {
            painter.setFont(small);
            const QFontMetricsF m(small);
            const double w = m.horizontalAdvance(_options.label);
            const double x = rtl ? width() - _st.padding - w : _st.padding;
            // Centres the label on the box's top edge, where the outline leaves its gap.
            painter.drawText(QPointF(x, _st.top + m.ascent() / 2 - m.descent() / 2), _options.label);
        } else {
            painter.setFont(labelStyle ? labelStyle->font(l.textScale()) : large);
            painter.setPen(labelStyle && labelStyle->color && enabled ? *labelStyle->color
                                                                      : l.color(&ColorScheme::onSurfaceVariant));
            const int start = textStart();
            // The leading glyph's room moves to the right in right-to-left while the width stays
            // the same: with a width of 280, a start of 48 and a padding of 16, the label is 216
            // wide and begins at 48, or at 16.
            const QRectF inPlace(rtl ? _st.padding : start, _st.top + _st.padding, width() - start - _st.padding,
                                 _st.lineHeight);
            painter.drawText(inPlace, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), _options.label);
        }
    }

    if (_options.leadingGlyph) {
        const double side = _st.leadingSize;
        const double x = rtl ? width() - _st.leadingInset - side : _st.leadingInset;
        const QColor tone = !enabled        ? ColorExtension::opacity38(l.color(&ColorScheme::onSurface))
                            : _st.leadingColor ? _st.leadingColor(l)
                                               : l.color(&ColorScheme::onSurfaceVariant);
        // Centred in the whole box, so the glyph moves down as a multi-line field grows.
        paintGlyph(painter, QRectF(x, _st.top + (boxHeight() - side) / 2, side, side), *_options.leadingGlyph, 0,
                   tone);
    }

    // A label resting in the box takes the line, so the suffix text waits until it floats.
    if (!_options.suffixText.isEmpty() && (floats || _options.label.isEmpty())) {
        painter.setFont(large);
        painter.setPen(l.color(&ColorScheme::onSurfaceVariant));
        const int end = _suffix ? _suffix->width() + 4 : _st.padding;
        // Inset equally on both sides, so one rectangle serves both directions. The inset beside a
        // suffix widget matches the one in placeEditor().
        const QRectF area(end, _st.top + _st.padding, width() - 2 * end, _st.lineHeight);
        painter.drawText(area, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight), _options.suffixText);
    }

    const double belowTop = _st.top + boxHeight() + _st.belowGap;
    if (_options.maxLength) {
        // Counts visible characters, so a combined one adds a single step: "3/10" for three of
        // them.
        const QString counter = QStringLiteral("%1/%2").arg(QString::number(textformfield::characterCount(_text)),
                                                             QString::number(*_options.maxLength));
        painter.setFont(small);
        painter.setPen(l.color(&ColorScheme::onSurfaceVariant));
        const QRectF area(_st.padding, belowTop, width() - 2 * _st.padding, QFontMetricsF(small).height());
        painter.drawText(area, Qt::AlignTop | (rtl ? Qt::AlignLeft : Qt::AlignRight), counter);
    }
    if (const QString below = belowText(); !below.isEmpty()) {
        TextBlock block;
        // The 48 left free at the end keep the text clear of the counter. In right-to-left the
        // counter is at the left, so with a width of 280 and a padding of 16 the text covers 64 to
        // 264 instead of 16 to 216.
        block.layOut({.text = below,
                      .style = l.textTheme().bodySmall,
                      .textScale = l.textScale(),
                      .maxLines = error ? _st.errorLines : _st.helperLines,
                      .ellipsis = true,
                      .direction = layoutDirection()},
                     std::max(1, width() - 2 * _st.padding - 48));
        // The block places right-to-left lines at the end of its width.
        const double x = rtl ? _st.padding + 48 : _st.padding;
        const QColor errorTone = _st.errorColor ? _st.errorColor(l) : l.color(&ColorScheme::error);
        block.paint(painter, QPointF(x, belowTop), error ? errorTone : l.color(&ColorScheme::onSurfaceVariant));
    }
}

void TextForm::add(TextFormField *field)
{
    // The order of adding decides which invalid field gets the focus. The form holds guarded
    // pointers, so a field deleted later is skipped.
    _fields.append(field);
}

bool TextForm::validate()
{
    TextFormField *first = nullptr;
    for (const QPointer<TextFormField> &field : _fields) {
        // validate() stands before the test of first on purpose: the other way round, fields after
        // the first invalid one would not be checked and would show no error.
        if (field && !field->validate() && !first)
            first = field;
    }
    if (first)
        first->editor()->setFocus(Qt::OtherFocusReason);
    // A form without fields is valid.
    return first == nullptr;
}

// The eye button is created without a parent and gets one in setSuffixWidget(), which from then on
// owns it.
SecretTextFormField::SecretTextFormField(TextFormFieldOptions options, QWidget *parent, const TextInputStyle &st)
    : TextFormField(std::move(options), parent, st)
    , _eye(new Button(ButtonKind::icon))
{
    // Passing the present masked state flips it: a masked field is revealed, a revealed one
    // masked.
    _eye->setOnPressed([this] { setRevealed(isObscured()); });
    // A click does not take the focus, so the user can go on typing after switching the mask.
    _eye->setFocusPolicy(Qt::TabFocus);
    setSuffixWidget(_eye);
    setObscured(true);
    onTexts([this] { refreshEye(); });
}

void SecretTextFormField::setRevealed(bool revealed)
{
    // The mask changes first, because refreshEye() reads it to choose the icon and the tooltip.
    setObscured(!revealed);
    refreshEye();
}

void SecretTextFormField::refreshEye()
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The icon and tooltip stand for what a press will do: an open eye while masked, a struck one
    // while revealed.
    _eye->setIcon(isObscured() ? openEyeGlyph() : struckEyeGlyph());
    _eye->setTooltip(isObscured() ? texts.showPassword() : texts.hidePassword());
}

const Glyph &SecretTextFormField::openEyeGlyph()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for its users.
    static const Glyph glyph({
        GlyphPath(QStringLiteral("M3.01 11.32A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 20.99 12.68"
                                 "A10.08 10.08 0 0 1 3.01 12.68A1.5 1.5 0 0 1 3.01 11.32Z"),
                  GlyphRole::body),
        GlyphCircle{.cx = 12, .cy = 12, .radius = 2.8, .role = GlyphRole::detail},
    });
    return glyph;
}

const Glyph &SecretTextFormField::struckEyeGlyph()
{
    static const Glyph glyph({
        GlyphPath(QStringLiteral("M10.95 5.86A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 20.99 12.68"
                                 "A10.08 10.08 0 0 1 19.71 14.62"),
                  GlyphRole::line),
        GlyphPath(QStringLiteral("M16.92 16.92A10.08 10.08 0 0 1 3.01 12.68A1.5 1.5 0 0 1 3.01 11.32"
                                 "A10.08 10.08 0 0 1 7.08 7.08"),
                  GlyphRole::line),
        GlyphArc{.cx = 12, .cy = 12, .radius = 2.8, .startAngle = M_PI / 4, .sweepAngle = M_PI, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{4, 4}, {20, 20}}, .role = GlyphRole::line},
    });
    return glyph;
}

CommonToggle::CommonToggle(ToggleKind kind, bool value, std::function<void(bool)> onChanged, QWidget *parent)
    : Control(parent)
    , _kind(kind)
    , _value(value)
{
    KitAccessibility::installKitInterfaces();
    // Goes through the setter, so a toggle made without a callback starts inactive.
    setOnChanged(std::move(onChanged));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Changes the shown state without calling onChanged, so a caller can answer a report with it and
// cause no loop.
void CommonToggle::setValue(bool value)
{
    if (value == _value)
        return;
    _value = value;
    update();
}

void CommonToggle::setOnChanged(std::function<void(bool)> onChanged)
{
    _onChanged = std::move(onChanged);
    // Whether the toggle can be used follows from having a callback.
    setActive(bool(_onChanged));
    update();
}

QSize CommonToggle::sizeHint() const
{
    switch (_kind) {
    case ToggleKind::switchToggle:
        // Leaves room for the state layer around the thumb: half the width is 30, which is the
        // thumb's offset of 10 plus the layer's radius of 20.
        return {60, 40};
    case ToggleKind::radio:
        return {40, 40};
    case ToggleKind::checkBox:
        return {48, 48};
    }
    return {48, 48};
}

// Reports the wished value and leaves _value as it is; the toggle shows the change once the caller
// uses setValue(). A radio that is already on reports nothing, since a press cannot switch it off.
void CommonToggle::activate()
{
    if (_onChanged) {
        if (_kind != ToggleKind::radio)
            _onChanged(!_value);
        else if (!_value)
            _onChanged(true);
    }
    Control::activate();
}

QColor CommonToggle::stateLayer() const
{
    const ui::WidgetStates s = widgetStates();
    double alpha = 0;
    // Press and focus come before hover, so the stronger layer wins when several hold. Without a
    // state the alpha is 0 and paintEvent() draws no layer.
    if (s.pressed() || s.focused())
        alpha = 0.1;
    else if (s.hovered())
        alpha = 0.08;
    const QColor base = look().color(_value ? &colour::ColorScheme::primary : &colour::ColorScheme::onSurface);
    return ColorExtension::withAlpha(base, alpha);
}

void CommonToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!widgetStates().disabled()) {
        const QColor layer = stateLayer();
        if (layer.alpha() > 0) {
            const QPointF c = QRectF(rect()).center();
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer);
            const double r = 20;
            // A switch's layer sits on its thumb.
            const double x = _kind == ToggleKind::switchToggle
                                 ? (_value != (layoutDirection() == Qt::RightToLeft) ? c.x() + 10 : c.x() - 10)
                                 : c.x();
            painter.drawEllipse(QPointF(x, c.y()), r, r);
        }
    }
    switch (_kind) {
    case ToggleKind::switchToggle:
        paintSwitch(painter);
        break;
    case ToggleKind::radio:
        paintRadio(painter);
        break;
    case ToggleKind::checkBox:
        paintCheckBox(painter);
        break;
    }
}

void CommonToggle::paintSwitch(QPainter &painter)
{
    using colour::ColorScheme;
    const ui::Look &l = look();
    const bool disabled = widgetStates().disabled();
    // The 52 by 32 track is centred in the widget, whatever size it was given.
    const QRectF track(QRectF(rect()).center() - QPointF(26, 16), QSizeF(52, 32));
    const QColor onSurface = l.color(&ColorScheme::onSurface);
    QColor trackColor = _value ? l.color(&ColorScheme::primary) : l.color(&ColorScheme::surfaceContainerHighest);
    QColor thumbColor = _value ? l.color(&ColorScheme::onPrimary) : l.color(&ColorScheme::outline);
    QColor border = _value ? Qt::transparent : l.color(&ColorScheme::outline);
    // When disabled, an on switch loses its primary colour and both states are drawn faintly, yet
    // the thumb's place and size still tell them apart.
    if (disabled) {
        trackColor = _value ? ColorExtension::opacity12(onSurface)
                            : ColorExtension::withAlpha(l.color(&ColorScheme::surfaceContainerHighest), 0.12);
        thumbColor = _value ? l.color(&ColorScheme::surface) : ColorExtension::opacity38(onSurface);
        border = _value ? Qt::transparent : ColorExtension::opacity12(onSurface);
    }
    painter.setPen(border.alpha() ? QPen(border, 2) : QPen(Qt::NoPen));
    painter.setBrush(trackColor);
    // One pixel inwards keeps the outer half of the border, 2 wide, inside the track. The
    // remaining height of 30 makes a radius of 15 a full half circle.
    painter.drawRoundedRect(track.adjusted(1, 1, -1, -1), 15, 15);
    // On means the right side in left-to-right and the left side in right-to-left, hence the
    // comparison of the two flags.
    const bool atEnd = _value != (layoutDirection() == Qt::RightToLeft);
    const double radius = _value ? 12 : 8;
    // The thumb's centre lies 26 - 16 = 10 from the middle, the same offset paintEvent() gives the
    // state layer; change both together.
    const double cx = atEnd ? track.right() - 16 : track.left() + 16;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumbColor);
    painter.drawEllipse(QPointF(cx, track.center().y()), radius, radius);
}

void CommonToggle::paintRadio(QPainter &painter)
{
    using colour::ColorScheme;
    const ui::Look &l = look();
    const bool disabled = widgetStates().disabled();
    QColor color = _value ? l.color(&ColorScheme::primary) : l.color(&ColorScheme::onSurfaceVariant);
    if (disabled)
        color = ColorExtension::opacity38(l.color(&ColorScheme::onSurface));
    const QPointF c = QRectF(rect()).center();
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, 9, 9);
    if (_value) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(c, 5, 5);
    }
}

void CommonToggle::paintCheckBox(QPainter &painter)
{
    using colour::ColorScheme;
    const ui::Look &l = look();
    const bool disabled = widgetStates().disabled();
    const QPointF c = QRectF(rect()).center();
    const QColor onSurface = l.color(&ColorScheme::onSurface);
    if (_value) {
        const QColor fill = disabled ? ColorExtension::opacity38(onSurface) : l.color(&ColorScheme::primary);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // A radius of 10 matches the outer edge of the unticked ring, 9 plus half its line, so the
        // mark keeps its size when it is ticked.
        painter.drawEllipse(c, 10, 10);
        paintGlyph(painter, QRectF(c - QPointF(8, 8), QSizeF(16, 16)), kitglyphs::check(), 0,
                   disabled ? l.color(&ColorScheme::surface) : l.color(&ColorScheme::onPrimary));
    } else {
        const QColor ring = disabled ? ColorExtension::opacity38(onSurface) : l.color(&ColorScheme::onSurfaceVariant);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, 9, 9);
    }
}
