/*
 * Shows one form field or action as a row and passes user input out through callbacks. A form row
 * builds its children once, by the kind of its first content; fits() tells the owner whether later
 * content suits those children, so that setContent can be used, or needs another row. Its stored
 * content changes only in setContent, so a press on the eye shows its effect once the owner has
 * passed new content back.
 */
#include "app/views/profiles/custom/proxy_form_row_view.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/inputs/inline_text_field.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/form_row.h"
#include "app/screen_support/input_filters.h"
#include "app/widgets/text/text.h"

#include <QHBoxLayout>

namespace {

// digitsOnly is checked first, so a row with both flags set gets the digit rule and policyName is
// not looked at. Each rule takes the same maxLength.
QList<TextInputFilter> rulesOf(const ProxyFormRow &row)
{
    if (row.digitsOnly)
        return TextInputLimits::digitsOnly(row.maxLength);
    if (row.policyName)
        return TextInputLimits::policyName(row.maxLength);
    return TextInputLimits::limit(row.maxLength);
}

// The value text and the chevron of a picker row, side by side.
QWidget *pickerTrailing(TooltipText *value)
{
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    // The value takes all spare width and sits against the chevron, which has stretch 0 and keeps
    // its own size.
    line->addWidget(value, 1, Qt::AlignVCenter | Qt::AlignRight);
    line->addWidget(new GlyphIcon(nullptr, kitglyphs::chevronForward(), {.size = 20.0}), 0, Qt::AlignVCenter);
    return box;
}

} // namespace

ProxyFormRowView::ProxyFormRowView(const ProxyFormRow &content, QWidget *parent)
    : ui::View(parent)
    , _content(content)
{
    build();
}

ProxyFormRowView::~ProxyFormRowView() = default;

// Compares the key and what build() fixed. A new label or value fits; the same key going from text
// to secret does not, as the eye button would have to be added.
bool ProxyFormRowView::fits(const ProxyFormRow &content) const
{
    return content.widgetKey == _content.widgetKey && content.kind == _content.kind
           && content.removable == _content.removable;
}

// Runs once, from the constructor. Children that the kind does not use stay null, and setContent
// tests for that. The callbacks are public members that can only be set after construction, so
// each handler looks its callback up at press time and does nothing if it is empty.
void ProxyFormRowView::build()
{
    _row = new FormRow({.title = _content.label, .invalid = _content.invalid}, this);
    if (_content.removable) {
        _remove = new EntryButton(false, [this] {
            if (onRemove)
                onRemove();
        });
        _row->setLeading(_remove);
    }
    switch (_content.kind) {
    case ProxyRowKind::text:
    case ProxyRowKind::secret: {
        _field = new InlineTextField({.text = _content.value,
                                      .hint = _content.hint,
                                      .inputRules = rulesOf(_content),
                                      .label = _content.label,
                                      .obscured = _content.kind == ProxyRowKind::secret && _content.masked,
                                      .numeric = _content.digitsOnly,
                                      .onChanged = [this](const QString &text) {
                                          if (onText)
                                              onText(text);
                                      }});
        if (_content.kind == ProxyRowKind::text) {
            _row->setTrailing(_field);
            break;
        }
        auto *box = new QWidget;
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        line->addWidget(_field, 1);
        _eye = new Button(ButtonKind::icon);
        _eye->setOnPressed([this] {
            if (onReveal)
                onReveal();
        });
        line->addWidget(_eye, 0, Qt::AlignVCenter);
        _row->setTrailing(box);
        refreshEye();
        break;
    }
    case ProxyRowKind::toggle:
        _switch = new CommonSwitch(_content.on, [this](bool on) {
            if (onToggle)
                onToggle(on);
        });
        _switch->setAccessibleName(_content.label);
        _row->setTrailing(_switch);
        // Reads _content.on at press time: with on = false it reports true, and does so again
        // until setContent brings the new value.
        _row->setOnPressed([this] {
            if (onToggle)
                onToggle(!_content.on);
        });
        break;
    case ProxyRowKind::picker:
    case ProxyRowKind::list:
        _value = FormRow::trailingText(_content.value);
        _row->setTrailing(pickerTrailing(_value));
        _row->setOnPressed([this] {
            if (onPressed)
                onPressed();
        });
        _row->setAccessibleName(_content.label + QStringLiteral(": ") + _content.value);
        break;
    }
}

void ProxyFormRowView::setContent(const ProxyFormRow &content)
{
    if (content == _content)
        return;
    // Stored first, since refreshEye() reads _content and not the argument.
    _content = content;
    _row->setContent({.title = content.label, .invalid = content.invalid});
    // content.value is not written to the field, as that would replace what the user is typing.
    if (_field) {
        _field->setHint(content.hint);
        if (content.kind == ProxyRowKind::secret)
            _field->setObscured(content.masked);
    }
    if (_eye)
        refreshEye();
    if (_switch)
        _switch->setValue(content.on);
    if (_value) {
        _value->setContent({.text = content.value, .maxLines = 1, .overflow = TextOverflow::ellipsis});
        _row->setAccessibleName(content.label + QStringLiteral(": ") + content.value);
    }
}

// Icon and text name what a press will do, not the present state: masked content gets the open eye
// and the "show password" text.
void ProxyFormRowView::refreshEye()
{
    const AppLocalizations &texts = currentAppLocalizations();
    _eye->setIcon(_content.masked ? SecretTextFormField::openEyeGlyph() : SecretTextFormField::struckEyeGlyph());
    _eye->setTooltip(_content.masked ? texts.showPassword() : texts.hidePassword());
    _eye->setAccessibleName(_content.masked ? texts.showPassword() : texts.hidePassword());
}

int ProxyFormRowView::heightForWidth(int width) const
{
    return _row->heightForWidth(width);
}

QSize ProxyFormRowView::sizeHint() const
{
    return _row->sizeHint();
}

void ProxyFormRowView::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    // No layout holds the row, so without this it would not follow the view's size.
    _row->setGeometry(rect());
}

ProxyFormActionRow::ProxyFormActionRow(QString title, Tone tone, bool withAddButton, std::function<void()> onPressed,
                                       QWidget *parent)
    : ui::View(parent)
    , _title(std::move(title))
    , _tone(tone)
    , _row(new FormRow({.title = _title}, this))
{
    // onPressed is copied here and moved into the row afterwards; the other way round the add
    // button would get a moved-from function.
    if (withAddButton)
        _row->setLeading(new EntryButton(true, onPressed));
    _row->setOnPressed(std::move(onPressed));
    _row->setAccessibleName(_title);
    // A title that is a message follows the language.
    onTexts([this] {
        // Titles that relabel() returns unchanged are skipped, so the row is not updated for them.
        if (QString now = relabel(_title); now != _title)
            setTitle(now);
    });
}

void ProxyFormActionRow::setTitle(const QString &title)
{
    _title = title;
    _row->setAccessibleName(title);
    lookChanged();
}

// The title goes in together with its colour, so setTitle() calls this too; passing the title
// alone would leave out the tone.
void ProxyFormActionRow::lookChanged()
{
    const QColor color = _tone == Tone::error ? look().color(&colour::ColorScheme::error)
                                              : look().color(&colour::ColorScheme::primary);
    _row->setContent({.title = _title, .titleStyle = ui::TextStyle{.color = color}});
}

int ProxyFormActionRow::heightForWidth(int width) const
{
    return _row->heightForWidth(width);
}

QSize ProxyFormActionRow::sizeHint() const
{
    return _row->sizeHint();
}

void ProxyFormActionRow::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    _row->setGeometry(rect());
}
