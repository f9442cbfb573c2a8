/*
 * Draws a pill-shaped search line and keeps its text within a character limit. A user's edit
 * passes the validator first; then textEdited carries the accepted text to edited(), which updates
 * the clear button and calls the callback. Changes made in code bypass that signal, so setText
 * refreshes the button itself, while the clear button calls edited() by hand. The button's
 * visibility decides how wide the line is, so showing or hiding it needs a new layout.
 */
#include "app/widgets/scaffold/search_field.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/style/scaffold_style.h"

#include "app/screen_support/input_filters.h"
#include "app/icons/glyph_icon.h"
#include "app/l10n/l10n.h"
#include "app/widgets/scaffold/actions.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/widgets/scaffold/search_mode.h"
#include "platform/colour/color_scheme.h"

#include <QPainter>
#include <QStyle>
#include <QPainterPath>
#include <QValidator>

namespace searchfield_detail {

constexpr int sidePadding = 12;
constexpr int glyphGap = 8;
constexpr int clearExtent = 40;

// Refuses an edit that would grow a full field past the limit and cuts a
// longer paste to fit; the limit counts user-perceived characters.
class LimitValidator final : public QValidator
{
public:
    explicit LimitValidator(QLineEdit *editor)
        : QValidator(editor)
        , _previous(editor->text())
    {
        // The editor's text is the edited one while it validates; the text
        // before the edit is kept here.
        connect(editor, &QLineEdit::textChanged, this, [this](const QString &text) { _previous = text; });
    }

    State validate(QString &input, int &pos) const override
    {
        // Built once and shared by all validators, as the limit is a constant.
        static const QList<TextInputFilter> filters = TextInputLimits::limit(searchTextLimit);
        const QString kept = applyInputFilters(filters, input);
        if (kept == input) {
            return Acceptable;
        }
        // Nothing fits any more, so the whole edit is refused; cutting would drop the end of the
        // old text instead. With 256 plain letters in the field, typing one in the middle gives
        // 257, kept has 256, and 256 <= 256 is Invalid.
        if (kept.size() <= _previous.size()) {
            return Invalid;
        }
        // There was still room, so the part that fits is taken. With 250 plain letters, pasting 20
        // at the end gives 270; kept has 256, and the cursor moves back from 270 to 256, as it
        // must not lie past the text.
        input = kept;
        pos = std::min(pos, int(kept.size()));
        return Acceptable;
    }

private:
    QString _previous;
};

} // namespace searchfield_detail

namespace searchfield {

void styleLine(QLineEdit *editor, const QFont &font, const QColor &color, const QColor &hintColor)
{
    editor->setFont(font);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::PlaceholderText, hintColor);
    // The editor fills no background, so what lies behind it, such as the field's pill, shows
    // through.
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
}

void limitEdits(QLineEdit *editor, std::function<void(const QString &)> onChanged)
{
    // The editor owns its validator, which therefore lives as long as the edits it checks.
    editor->setValidator(new searchfield_detail::LimitValidator(editor));
    QObject::connect(editor, &QLineEdit::textEdited, editor, [onChanged = std::move(onChanged)](const QString &text) {
        if (onChanged) {
            onChanged(text);
        }
    });
}

} // namespace searchfield

SearchField::SearchField(QWidget *parent, std::function<void(const QString &)> onChanged)
    : ui::View(parent)
    , _onChanged(std::move(onChanged))
    , _glyph(new GlyphIcon(this, kitglyphs::search(), {.size = defaultSearchField.glyphSize}))
    , _editor(new QLineEdit(this))
{
    _editor->setFrame(false);
    _editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The page decides when the docked bar takes focus.
    setFocusPolicy(Qt::NoFocus);
    // Focus given to the field goes on to the editor, where the typing happens.
    setFocusProxy(_editor);
    searchfield::limitEdits(_editor, [this](const QString &text) { edited(text); });

    IconButtonData clear;
    clear.glyph = kitglyphs::close();
    clear.onPressed = Callback<void()>([this] {
        _editor->clear();
        // QLineEdit::clear() does not emit textEdited, so the empty text is reported here.
        edited(QString());
    });
    _clear = new AppBarActionButton(this, clear);
    _clear->setVisible(false);
    onTexts([this, clear] {
        const AppLocalizations &texts = currentAppLocalizations();
        _editor->setPlaceholderText(texts.search());
        // Starts from the captured glyph and handler on each run and replaces the tooltip alone.
        IconButtonData data = clear;
        data.tooltip = texts.clearSearch();
        _clear->setData(data);
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SearchField::setText(const QString &text)
{
    // Setting an equal text would still move the cursor to the end and drop the undo history, for
    // instance when a page hands back what was just typed.
    if (_editor->text() != text) {
        _editor->setText(text);
    }
    refreshClear();
}

void SearchField::focusAndSelectAll()
{
    _editor->setFocus(Qt::ShortcutFocusReason);
    _editor->selectAll();
}

void SearchField::edited(const QString &text)
{
    refreshClear();
    if (_onChanged) {
        _onChanged(text);
    }
}

void SearchField::refreshClear()
{
    const bool shown = !_editor->text().isEmpty();
    // Asks relative to the field: isVisible() would be false for the button as long as the field
    // itself is not on screen.
    if (_clear->isVisibleTo(this) != shown) {
        _clear->setVisible(shown);
        // The field keeps its size, so Qt sends no resize; the handler ignores its argument and
        // can be called directly to lay the line out again.
        resizeEvent(nullptr);
    }
}

QSize SearchField::sizeHint() const
{
    return {240, defaultSearchField.height};
}

void SearchField::lookChanged()
{
    using colour::ColorScheme;
    const ui::Look &l = look();
    searchfield::styleLine(_editor, l.textTheme().bodyLarge.font(l.textScale()),
                                  l.color(&ColorScheme::onSurface), l.color(&ColorScheme::onSurfaceVariant));
    _glyph->setColor(l.color(&ColorScheme::onSurfaceVariant));
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    const QRectF box = QRectF(rect());
    pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(pill, look().color(&colour::ColorScheme::surfaceContainerHigh));
}

void SearchField::resizeEvent(QResizeEvent *)
{
    using namespace searchfield_detail;
    const int glyph = int(defaultSearchField.glyphSize);
    const int clear = _clear->isVisibleTo(this) ? clearExtent : 0;
    const int start = sidePadding + glyph + glyphGap;
    // With the button shown, the line ends exactly where the button's box begins, 4 px plus 40 px
    // from the edge. In a 240 px field with a 24 px glyph the text starts at 44 and is 152 px
    // wide, or 184 px without the button.
    const int end = clear ? 4 + clear : sidePadding;
    const QRect glyphBox(sidePadding, (height() - glyph) / 2, glyph, glyph);
    const QRect line(start, 0, std::max(0, width() - start - end), height());
    const QRect clearBox(width() - 4 - clearExtent, (height() - clearExtent) / 2, clearExtent, clearExtent);
    // The boxes are computed left to right; visualRect mirrors them in a right-to-left layout.
    _glyph->setGeometry(QStyle::visualRect(layoutDirection(), rect(), glyphBox));
    _editor->setGeometry(QStyle::visualRect(layoutDirection(), rect(), line));
    _clear->setGeometry(QStyle::visualRect(layoutDirection(), rect(), clearBox));
}
