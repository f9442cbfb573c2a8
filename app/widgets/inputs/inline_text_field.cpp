#include "app/widgets/inputs/inline_text_field.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"

#include <QLineEdit>

#include <algorithm>

namespace {

// A row's trailing views take no more than the row gives them.
constexpr int kWideHint = 4096;

} // namespace

InlineTextField::InlineTextField(InlineTextFieldOptions options, QWidget *parent)
    : ui::View(parent)
    , _options(std::move(options))
    , _line(new QLineEdit(this))
{
    _line->setFrame(false);
    _line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _line->setText(applyInputFilters(_options.inputRules, _options.text));
    _line->setPlaceholderText(_options.hint);
    _line->setEchoMode(_options.obscured ? QLineEdit::Password : QLineEdit::Normal);
    _line->setAccessibleName(_options.accessibleName);
    if (_options.numeric)
        _line->setInputMethodHints(Qt::ImhDigitsOnly);
    _line->setAutoFillBackground(false);
    setFocusProxy(_line);
    connect(_line, &QLineEdit::textEdited, this, [this](const QString &raw) { edited(raw); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

InlineTextField::~InlineTextField() = default;

QString InlineTextField::text() const
{
    return _line->text();
}

void InlineTextField::setText(const QString &text)
{
    const QString kept = applyInputFilters(_options.inputRules, text);
    if (kept != _line->text())
        _line->setText(kept);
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
    if (kept != raw) {
        // The rules changed what was typed: the field shows what is kept.
        const int cursor = std::min(_line->cursorPosition(), int(kept.size()));
        _line->setText(kept);
        _line->setCursorPosition(cursor);
    }
    if (_options.onChanged)
        _options.onChanged(kept);
}

QSize InlineTextField::sizeHint() const
{
    return {kWideHint, _line->sizeHint().height()};
}

QSize InlineTextField::minimumSizeHint() const
{
    return {0, _line->sizeHint().height()};
}

void InlineTextField::lookChanged()
{
    const ui::Look &l = look();
    // The size of the other values at a form row's end.
    _line->setFont(l.textTheme().bodyMedium.font(l.textScale()));
    QPalette palette = _line->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, l.color(&colour::ColorScheme::onSurface));
    palette.setColor(QPalette::PlaceholderText, l.color(&colour::ColorScheme::onSurfaceVariant));
    palette.setColor(QPalette::Highlight, ColorExtension::opacity38(l.color(&colour::ColorScheme::primary)));
    palette.setColor(QPalette::HighlightedText, l.color(&colour::ColorScheme::onSurface));
    _line->setPalette(palette);
    updateGeometry();
}

void InlineTextField::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    _line->setGeometry(rect());
}
