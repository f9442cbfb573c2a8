/*
 * Edits one short text in a frameless, right-aligned line with an optional unit after it. Typing
 * reaches edited, which filters it, corrects the editor and reports a change; setText filters the
 * same way but reports nothing. Both compare against _text, the last text kept, and hold _applying
 * while they write to the editor.
 */
#include "app/widgets/inputs/option_text_field.h"

#include "app/widgets/lists/settings_rows.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"

#include <QLineEdit>

#include <algorithm>

namespace {

constexpr int kFieldWidth = 160;
constexpr int kUnitGap = 6;

} // namespace

OptionTextField::OptionTextField(OptionTextFieldOptions options, QWidget *parent)
    : ui::View(parent)
    , _options(std::move(options))
    , _line(new QLineEdit(this))
{
    _line->setFrame(false);
    _line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _line->setPlaceholderText(_options.hint);
    _line->setAccessibleName(_options.accessibleName);
    if (!_options.unit.isEmpty()) {
        _unit = RowText::subtitle(_options.unit);
        _unit->setParent(this);
    }
    // textEdited fires for user edits only, not for QLineEdit::setText, so text set by code does
    // not reach onChanged.
    QObject::connect(_line, &QLineEdit::textEdited, this, [this](const QString &raw) { edited(raw); });
    setFocusProxy(_line);
    restyle();
}

void OptionTextField::setText(const QString &text)
{
    const QString kept = applyInputFilters(_options.inputRules, text);
    // Returning here leaves the caret, selection and undo history alone, which QLineEdit::setText
    // would reset.
    if (kept == _text && _line->text() == kept)
        return;
    _text = kept;
    _applying = true;
    // Read before setText, which moves the caret to the end; a caret at 5 in a text cut to 3
    // characters lands at 3.
    const int cursor = std::min(_line->cursorPosition(), int(kept.size()));
    _line->setText(kept);
    _line->setCursorPosition(cursor);
    _applying = false;
}

void OptionTextField::edited(const QString &raw)
{
    if (_applying)
        return;
    const QString kept = applyInputFilters(_options.inputRules, raw);
    if (kept != raw) {
        // A refused edit: the editor shows what is kept, the caret where the
        // edit left it.
        _applying = true;
        const int cursor = std::min(_line->cursorPosition(), int(kept.size()));
        _line->setText(kept);
        _line->setCursorPosition(cursor);
        _applying = false;
    }
    // A wholly refused edit ends here: if the rules turn "12a" back into "12", nothing has changed
    // and nothing is reported.
    if (kept == _text)
        return;
    // Updated before the callback, so a callback that sets the same text again returns early in
    // setText.
    _text = kept;
    if (_options.onChanged)
        _options.onChanged(_text);
}

void OptionTextField::restyle()
{
    const ui::Look &l = look();
    _line->setFont(l.textTheme().bodyLarge.font(l.textScale()));
    QPalette palette = _line->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, l.color(&colour::ColorScheme::onSurface));
    palette.setColor(QPalette::PlaceholderText, l.color(&colour::ColorScheme::onSurfaceVariant));
    _line->setPalette(palette);
    // The font affects the line's size hint, so the layout has to ask again.
    updateGeometry();
}

void OptionTextField::lookChanged()
{
    ui::View::lookChanged();
    restyle();
}

QSize OptionTextField::sizeHint() const
{
    const QSize line = _line->sizeHint();
    int width = kFieldWidth;
    int height = line.height();
    if (_unit) {
        const QSize unit = _unit->sizeHint();
        width += kUnitGap + unit.width();
        height = std::max(height, unit.height());
    }
    return {width, height};
}

QSize OptionTextField::minimumSizeHint() const
{
    return {kFieldWidth / 2, sizeHint().height()};
}

void OptionTextField::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    int lineWidth = width();
    if (_unit) {
        const QSize unit = _unit->sizeHint();
        // At width 186 with a unit 20 wide, the line gets 160 and the unit starts at 166; the
        // clamp stops a narrow field giving a negative width.
        lineWidth = std::max(0, width() - unit.width() - kUnitGap);
        _unit->setGeometry(lineWidth + kUnitGap, (height() - unit.height()) / 2, unit.width(), unit.height());
    }
    const int lineHeight = _line->sizeHint().height();
    _line->setGeometry(0, (height() - lineHeight) / 2, lineWidth, lineHeight);
}
