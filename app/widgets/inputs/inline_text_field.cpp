#include "app/widgets/inputs/inline_text_field.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include <algorithm>

InlineTextField::InlineTextField(InlineTextFieldOptions options, std::function<void(const QString &)> onChanged,
                                 QWidget *parent)
    : ui::View(parent)
    , _options(std::move(options))
    , _onChanged(std::move(onChanged))
    , _editor(new QLineEdit(this))
{
    _editor->setFrame(false);
    _editor->setTextMargins(0, 0, 0, 0);
    _editor->setContentsMargins(0, 0, 0, 0);
    _editor->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    _editor->setPlaceholderText(_options.hint);
    _editor->setAccessibleName(_options.name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_editor);
    setFocusProxy(_editor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QObject::connect(_editor, &QLineEdit::textEdited, this, [this](const QString &raw) { edited(raw); });
    restyle();
}

InlineTextField::~InlineTextField() = default;

QString InlineTextField::text() const
{
    return _editor->text();
}

void InlineTextField::setText(const QString &text)
{
    const QString kept = applyInputFilters(_options.inputRules, text);
    if (kept == _editor->text())
        return;
    _applying = true;
    const int cursor = std::min(_editor->cursorPosition(), int(kept.size()));
    _editor->setText(kept);
    _editor->setCursorPosition(_editor->hasFocus() ? cursor : 0);
    _applying = false;
    updateGeometry();
}

void InlineTextField::edited(const QString &raw)
{
    if (_applying)
        return;
    const QString kept = applyInputFilters(_options.inputRules, raw);
    if (kept != raw) {
        // The limits changed what was typed or pasted: show what is kept.
        _applying = true;
        const int cursor = std::min(_editor->cursorPosition(), int(kept.size()));
        _editor->setText(kept);
        _editor->setCursorPosition(cursor);
        _applying = false;
    }
    updateGeometry();
    if (_onChanged)
        _onChanged(kept);
}

QSize InlineTextField::sizeHint() const
{
    // Wide enough for the text or the hint; the row gives at most its room.
    const QString shown = _editor->text().isEmpty() ? _options.hint : _editor->text();
    const int wanted = _editor->fontMetrics().horizontalAdvance(shown) + 8;
    return {std::max(minimumSizeHint().width(), wanted), _editor->sizeHint().height()};
}

QSize InlineTextField::minimumSizeHint() const
{
    return {48, _editor->sizeHint().height()};
}

void InlineTextField::lookChanged()
{
    restyle();
}

void InlineTextField::restyle()
{
    const ui::Look &l = look();
    _editor->setFont(l.textTheme().bodyLarge.font(l.textScale()));
    QPalette palette = _editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, l.color(&colour::ColorScheme::onSurface));
    palette.setColor(QPalette::PlaceholderText, l.color(&colour::ColorScheme::onSurfaceVariant));
    palette.setColor(QPalette::Highlight, ColorExtension::opacity38(l.color(&colour::ColorScheme::primary)));
    palette.setColor(QPalette::HighlightedText, l.color(&colour::ColorScheme::onSurface));
    _editor->setPalette(palette);
    updateGeometry();
}
