/*
 * Wraps a frameless Qt line editor, filters what goes into it and places it beside an optional
 * unit text. _text holds the kept value, and the editor is brought back in line with it whenever
 * the input rules change what was typed. User edits come through edited() and are reported;
 * setText() runs the same rules silently. A new look or size ends in place(), which shares out the
 * width.
 */
#include "app/widgets/inputs/inline_text_field.h"

#include "app/widgets/text/text.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/look_styles.h"

#include <QLineEdit>

namespace {

// Between the text and the unit.
constexpr int unitGap = 4;
// Both size hints use this height, so the text scale does not change it.
constexpr int fieldHeight = 40;
// As wide as the row lets it be.
constexpr int wideHint = 4096;

} // namespace

InlineTextField::InlineTextField(InlineTextFieldOptions options, QWidget *parent)
    : ui::View(parent)
    , _options(std::move(options))
    , _line(new QLineEdit(this))
{
    _text = applyInputFilters(_options.inputRules, _options.text);
    _line->setFrame(false);
    _line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _line->setText(_text);
    // A long value reads from its start.
    _line->setCursorPosition(0);
    _line->setPlaceholderText(_options.hint);
    _line->setAccessibleName(_options.label);
    // A label or hint that is a message follows the language.
    onTexts([this] {
        _options.label = relabel(_options.label);
        _options.hint = relabel(_options.hint);
        _line->setPlaceholderText(_options.hint);
        _line->setAccessibleName(_options.label);
    });
    _line->setEchoMode(_options.obscured ? QLineEdit::Password : QLineEdit::Normal);
    if (_options.numeric)
        _line->setInputMethodHints(Qt::ImhDigitsOnly);
    // Focus given to the field goes on to the editor.
    setFocusProxy(_line);
    if (!_options.unit.isEmpty()) {
        _unit = new TooltipText(TooltipTextContent{.text = _options.unit, .maxLines = 1}, this);
    }
    // textEdited is sent for user edits and not for setText(), so the field's own writes do not
    // come back here.
    connect(_line, &QLineEdit::textEdited, this, [this](const QString &raw) { edited(raw); });
    connect(_line, &QLineEdit::returnPressed, this, [this] {
        if (_options.onSubmitted)
            _options.onSubmitted();
    });
    lookChanged();
}

QString InlineTextField::text() const
{
    return _text;
}

void InlineTextField::setText(const QString &text)
{
    _text = applyInputFilters(_options.inputRules, text);
    // Setting an equal text would still move the cursor to the end and drop the undo history.
    if (_line->text() != _text)
        _line->setText(_text);
}

void InlineTextField::setHint(const QString &hint)
{
    _options.hint = hint;
    _line->setPlaceholderText(hint);
}

void InlineTextField::setObscured(bool obscured)
{
    _options.obscured = obscured;
    _line->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

void InlineTextField::edited(const QString &raw)
{
    const QString kept = applyInputFilters(_options.inputRules, raw);
    // The cursor is read before setText() moves it, and is kept within the shorter text: typing
    // "a" after "12" under a digits rule gives "12a" with the cursor at 3, then "12" with the
    // cursor at 2.
    if (kept != raw) {
        // A refused character never shows: the editor keeps what the rules kept.
        const int cursor = std::min(_line->cursorPosition(), int(kept.size()));
        _line->setText(kept);
        _line->setCursorPosition(cursor);
    }
    // A refused character leaves the kept text as it was, so nothing is reported.
    if (kept == _text)
        return;
    // Stored before the callback runs, so text() already gives the new value there.
    _text = kept;
    if (_options.onChanged)
        _options.onChanged(_text);
}

void InlineTextField::lookChanged()
{
    const ui::Look &l = look();
    // The size of the other values at a row's end.
    _line->setFont(l.textTheme().bodyMedium.font(l.textScale()));
    QPalette palette = _line->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, l.color(&colour::ColorScheme::onSurface));
    palette.setColor(QPalette::PlaceholderText, l.color(&colour::ColorScheme::onSurfaceVariant));
    palette.setColor(QPalette::Highlight, ColorExtension::opacity38(l.color(&colour::ColorScheme::primary)));
    palette.setColor(QPalette::HighlightedText, l.color(&colour::ColorScheme::onSurface));
    _line->setPalette(palette);
    updateGeometry();
    // The unit's width can change with the look, so the editor's share is worked out again.
    place();
}

QSize InlineTextField::sizeHint() const
{
    return {wideHint, fieldHeight};
}

QSize InlineTextField::minimumSizeHint() const
{
    return {48, fieldHeight};
}

void InlineTextField::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    place();
}

// The unit takes its own width at the right and the editor gets the rest: in a field 200 wide, a
// unit of 20 leaves 200 - 20 - 4 = 176. A field too narrow for both gives the editor a width of 0,
// not a negative one.
void InlineTextField::place()
{
    int right = width();
    if (_unit) {
        const int unitWidth = _unit->sizeHint().width();
        const int unitHeight = _unit->heightForWidth(unitWidth);
        _unit->setGeometry(right - unitWidth, (height() - unitHeight) / 2, unitWidth, unitHeight);
        right -= unitWidth + unitGap;
    }
    _line->setGeometry(0, 0, std::max(0, right), height());
}
