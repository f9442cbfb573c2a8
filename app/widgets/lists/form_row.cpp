#include "app/widgets/lists/form_row.h"

#include "app/icons/glyph_icon.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/style/form_styles.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/look_styles.h"

#include <QVBoxLayout>

#include <cmath>

// The title and the trailing view on one line, 16 apart. The title takes the
// room the trailing view leaves (a switch leaves most of the line); only when
// both want more than half of (width - 16) does the title get that half. The
// trailing view is right-aligned in a box one list row high.
class FormRow::Line final : public ui::View
{
public:
    Line(const FormRowStyle &style, TooltipText *title)
        : _style(style)
        , _title(title)
    {
        _title->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    void setTrailing(QWidget *trailing)
    {
        _trailing = trailing;
        if (trailing) {
            trailing->setParent(this);
            trailing->show();
        }
        updateGeometry();
        place();
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        const int titleHeight = _title->heightForWidth(titleWidth(width));
        return std::max(titleHeight, _trailing ? std::min(int(_style.trailingHeight), _trailing->sizeHint().height()) : 0);
    }
    [[nodiscard]] QSize sizeHint() const override
    {
        const int w = width() > 0 ? width() : 320;
        return {w, heightForWidth(w)};
    }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }

    void place()
    {
        const int w = width();
        const int h = height();
        const int tw = titleWidth(w);
        const int th = _title->heightForWidth(tw);
        _title->setGeometry(0, (h - th) / 2, tw, th);
        if (!_trailing)
            return;
        const int left = tw + int(_style.gap);
        const int room = std::max(0, w - left);
        const QSize hint = _trailing->sizeHint();
        const int trailingWidth = std::min(room, hint.width());
        const int trailingHeight = std::min(h, std::max(hint.height(), 0));
        _trailing->setGeometry(w - trailingWidth, (h - trailingHeight) / 2, trailingWidth, trailingHeight);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        place();
    }
    bool event(QEvent *event) override
    {
        // The trailing view asked for another size: the title's share
        // follows.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return ui::View::event(event);
    }

private:
    [[nodiscard]] int titleWidth(int width) const
    {
        if (!_trailing)
            return std::max(1, width);
        const int natural = _title->sizeHint().width();
        const int half = int(std::floor((width - _style.gap) / 2));
        const int left = width - int(_style.gap) - _trailing->sizeHint().width();
        return std::max(1, std::min(natural, std::max(half, left)));
    }

    const FormRowStyle &_style;
    TooltipText *_title;
    QPointer<QWidget> _trailing;
};

FormRow::FormRow(FormRowContent content, QWidget *parent)
    : FormRow(std::move(content), defaultFormRowStyle(), parent)
{
}

FormRow::FormRow(FormRowContent content, const FormRowStyle &style, QWidget *parent)
    : ui::View(parent)
    , _style(style)
    , _content(std::move(content))
{
    rebuild();
    // A title that is a message follows the language.
    onTexts([this] {
        if (QString now = relabel(_content.title); now != _content.title) {
            _content.title = std::move(now);
            restyle();
        }
    });
}

// The item fills the row; its height is asked of it each time, not cached
// by a layout, as it changes with the scopes it finds once placed.
int FormRow::heightForWidth(int width) const
{
    return _item ? _item->heightForWidth(width) : 0;
}

QSize FormRow::sizeHint() const
{
    return _item ? _item->sizeHint() : QSize();
}

void FormRow::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    if (_item)
        _item->setGeometry(rect());
}

FormRow::~FormRow() = default;

void FormRow::setContent(FormRowContent content)
{
    if (content == _content)
        return;
    const bool restyleOnly = content.title != _content.title || content.titleStyle != _content.titleStyle ||
                             content.destructive != _content.destructive;
    const bool invalidChanged = content.invalid != _content.invalid;
    _content = std::move(content);
    if (restyleOnly)
        restyle();
    if (invalidChanged && _item)
        _item->setInvalid(_content.invalid);
}

void FormRow::setOnPressed(std::function<void()> onPressed)
{
    const bool had = bool(_onPressed);
    _onPressed = std::move(onPressed);
    if (had != bool(_onPressed))
        rebuild();
}

void FormRow::setLeading(QWidget *leading)
{
    if (_leading == leading)
        return;
    if (_leading)
        _leading->deleteLater();
    _leading = leading;
    rebuild();
}

void FormRow::setTrailing(QWidget *trailing)
{
    if (_trailing == trailing)
        return;
    if (_trailing)
        _trailing->deleteLater();
    _trailing = trailing;
    _line->setTrailing(trailing);
    restyle();
}

TooltipText *FormRow::trailingText(const QString &text)
{
    return new TooltipText(TooltipTextContent{.text = text, .maxLines = 1, .overflow = TextOverflow::ellipsis});
}

void FormRow::rebuild()
{
    // The item takes the line and the leading view; they move to a new item.
    if (_line)
        _line->setParent(nullptr);
    if (_leading)
        _leading->setParent(nullptr);
    if (_item)
        _item->deleteLater();
    if (!_line) {
        _title = new TooltipText;
        _line = new Line(_style, _title);
    }
    _item = new DecorationListItem({.title = _line,
                                    .leading = _leading,
                                    .onTap = _onPressed ? std::function<void()>([this] {
                                        if (_onPressed)
                                            _onPressed();
                                    })
                                                        : std::function<void()>(),
                                    .invalid = _content.invalid,
                                    .readOnly = true});
    _item->setParent(this);
    _item->setGeometry(rect());
    _item->show();
    _line->setTrailing(_trailing);
    restyle();
}

void FormRow::lookChanged()
{
    restyle();
    ui::View::lookChanged();
}

void FormRow::restyle()
{
    const ui::TextStyle base = BuildContextExtension::listTitleStyle(look().theme());
    ui::TextStyle title = _content.titleStyle ? *_content.titleStyle : base;
    if (_content.destructive)
        title.color = look().color(&colour::ColorScheme::error);
    _title->setContent({.text = _content.title,
                        .style = title,
                        .maxLines = _style.titleMaxLines,
                        .overflow = TextOverflow::ellipsis});
    setAccessibleName(_content.title);
    // The title's share of the line depends on its text.
    _line->place();
    // The rows' heights are cached above this one (a list's slot, a section).
    _line->updateGeometry();
    updateGeometry();
    if (!_trailing)
        return;
    QList<GlyphIcon *> icons;
    QList<QWidget *> below = _trailing->findChildren<QWidget *>();
    below.append(_trailing.data());
    for (QWidget *widget : below) {
        // A button colours its own glyph from its style (an info button's
        // is the error colour).
        if (auto *icon = dynamic_cast<GlyphIcon *>(widget); icon && !dynamic_cast<Button *>(icon->parentWidget()))
            icons.append(icon);
    }
    QColor iconColor = look().color(&colour::ColorScheme::onSurfaceVariant);
    iconColor.setAlphaF(float(_style.trailingIconOpacity));
    for (GlyphIcon *icon : icons) {
        icon->setIconSize(_style.trailingIconSize);
        icon->setColor(iconColor);
    }
    _line->updateGeometry();
}
