/*
 * Draws the bar through which the user drives an EditorFindController, and lays it out by hand.
 * Presses, edits and keys call the controller; its `changed` signal then runs refresh(), which
 * copies the query, options and matches back into the controls and ends in place(). place() works
 * from the size hints, the options and the panel's width, and also stores the rectangle where
 * paintEvent() draws the counter, which is not a widget. The text fields wrap a QLineEdit and take
 * Enter and Escape before it sees them.
 */
#include "app/editor/find_panel.h"
#include "app/icons/kit_glyphs.h"

#include "app/l10n/l10n.h"
#include "app/editor/editor_styles.h"
#include "app/editor/find_controller.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/popups/popup_menu.h"
#include "app/widgets/scaffold/actions.h"
#include "app/widgets/buttons/theme_box.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/measure.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace findpanel {

// y grows downwards here, so the tip at {12, 5} points up. The glyph is built on the first call
// and shared by reference afterwards.
const Glyph &upGlyph()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 19}, {12, 5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{6, 11}, {12, 5}, {18, 11}}, .role = GlyphRole::line},
    });
    return glyph;
}

// The up arrow mirrored about y = 12: 19 becomes 5 and 11 becomes 13.
const Glyph &downGlyph()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 5}, {12, 19}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{6, 13}, {12, 19}, {18, 13}}, .role = GlyphRole::line},
    });
    return glyph;
}

// Two lines of text with an arrow turning from the upper to the lower.
const Glyph &findReplaceGlyph()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 7}, {14, 7}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{10, 17}, {20, 17}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{17, 4}, {19, 7, 2}, {19, 11}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{16.5, 9}, {19, 11.5}, {21.5, 9}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7, 20}, {5, 17, 2}, {5, 13}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{2.5, 15}, {5, 12.5}, {7.5, 15}}, .role = GlyphRole::line},
    });
    return glyph;
}

// Two ticks, the second moved 5.2 to the right. Its short arm is cut down to one unit, since at
// full length it would cross the long arm of the first tick.
const Glyph &doneAllGlyph()
{
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{1.5, 12.5}, {6.3, 17.3}, {16.1, 6.7}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{10.5, 16.3}, {11.5, 17.3}, {21.3, 6.7}}, .role = GlyphRole::line},
    });
    return glyph;
}

// One line of text on a rounded fill, at most 256 characters. Enter,
// Shift+Enter and Escape go to the panel's handlers and leave the focus
// where it is.
class Field final : public ui::View
{
public:
    std::function<void(const QString &)> onEdited;
    std::function<void(bool shift)> onEnter;
    std::function<void()> onEscape;

    explicit Field(QWidget *parent)
        : View(parent)
        , _line(new QLineEdit(this))
    {
        _line->setFrame(false);
        _line->setMaxLength(EditorFindController::kMaxQueryLength);
        // The filter sees the line edit's events before the line edit does, which is how
        // eventFilter() can take keys from it and notice its focus changes.
        _line->installEventFilter(this);
        // textEdited fires for the user's edits and not for setText(), so text that refresh()
        // writes into the field is not sent back to the controller.
        connect(_line, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (onEdited)
                onEdited(text);
        });
    }

    [[nodiscard]] QLineEdit *line() const { return _line; }

    // Equal text is left alone because QLineEdit::setText() moves the cursor to the end and drops
    // the undo history. While the user types, refresh() comes back with the very text just typed,
    // and the cursor would jump away from an edit in the middle.
    void setText(const QString &text)
    {
        if (_line->text() != text)
            _line->setText(text);
    }

    // The text height rounded up plus 16 of padding: 19.5 gives 20 + 16 = 36, which place()
    // centres in a row of 40.
    [[nodiscard]] static int fieldHeight(const ui::Look &look)
    {
        return int(std::ceil(look.measure().bodyMediumHeight())) + 16;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The fill depends on the line edit's focus, so this widget must be repainted when that
        // changes. The event is not consumed here and still reaches the line edit.
        if (watched == _line && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        if (watched == _line && event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                if (onEscape)
                    onEscape();
                // Consumed even without a handler, so the key does not travel on to
                // FindPanel::keyPressEvent() and get handled twice.
                return true;
            }
            // Key_Return is the main key and Key_Enter the one on the keypad.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (onEnter)
                    onEnter(key->modifiers() & Qt::ShiftModifier);
                return true;
            }
        }
        return View::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ui::Look &l = look();
        const QColor fill = l.color(_line->hasFocus() ? &colour::ColorScheme::surfaceContainerHighest
                                                      : &colour::ColorScheme::surfaceContainerHigh);
        p.fillPath(superellipsePath(QRectF(rect()), AppRadius::all(8)), fill);
    }

    // The line edit is inset by 12 at both ends, so the text keeps clear of the rounded corners
    // painted behind it.
    void resizeEvent(QResizeEvent *) override { _line->setGeometry(rect().adjusted(12, 0, -12, 0)); }

    // Focus given to the wrapper is passed on, as the line edit is what takes the typing.
    void focusInEvent(QFocusEvent *) override { _line->setFocus(); }

    void lookChanged() override
    {
        const ui::Look &l = look();
        editorstyles::styleLineEdit(_line, l, l.textTheme().bodyMedium);
        update();
    }

private:
    QLineEdit *_line;
};

// The tonal fill of a selected button over the ambient style of the rest.
ButtonStyle selectableStyle(const ui::Look &look)
{
    ButtonStyle style;
    const QColor container = look.color(&colour::ColorScheme::secondaryContainer);
    const QColor content = look.color(&colour::ColorScheme::onSecondaryContainer);
    // The lambdas keep the resolved colour by value, so a style belongs to the look it was built
    // from and has to be built again when the look changes. An empty result leaves the colour to
    // the ambient style.
    style.background = ui::WidgetStateProperty<QColor>(
        [container](ui::WidgetStates s) { return s.selected() && !s.disabled() ? std::optional(container) : std::nullopt; });
    style.foreground = ui::WidgetStateProperty<QColor>(
        [content](ui::WidgetStates s) { return s.selected() && !s.disabled() ? std::optional(content) : std::nullopt; });
    return style;
}

// `glyph` is empty for the buttons that show a text label; the caller sets that label afterwards.
Button *iconButton(QWidget *parent, std::optional<Glyph> glyph, const QString &tooltip)
{
    auto *button = new Button(ButtonKind::icon, parent);
    if (glyph)
        button->setIcon(*glyph);
    button->setTooltip(tooltip);
    return button;
}

} // namespace findpanel

// Builds the controls once; later changes of options or state show, hide and move them but do not
// create new ones. The handlers test `_controller` because the QPointer turns null if the
// controller is destroyed first.
FindPanel::FindPanel(EditorFindController *controller, FindPanelOptions options, QWidget *parent)
    : View(parent)
    , _controller(controller)
    , _options(options)
{
    const AppLocalizations &texts = currentAppLocalizations();
    _theme = new CommonMinIconButtonTheme(this);
    _content = new QWidget;
    _theme->setChild(_content);

    _find = new findpanel::Field(_content);
    _replaceInput = new findpanel::Field(_content);
    _case = findpanel::iconButton(_content, std::nullopt, QStringLiteral("Aa"));
    _case->setLabel(QStringLiteral("Aa"));
    _regex = findpanel::iconButton(_content, std::nullopt, QStringLiteral(".*"));
    _regex->setLabel(QStringLiteral(".*"));
    _previous = findpanel::iconButton(_content, findpanel::upGlyph(), texts.previousMatch());
    _next = findpanel::iconButton(_content, findpanel::downGlyph(), texts.nextMatch());
    _replaceMode = findpanel::iconButton(_content, findpanel::findReplaceGlyph(), texts.replace());
    _close = findpanel::iconButton(nullptr, kitglyphs::close(), texts.close());
    // Selected for good, and not touched by refresh(), so that selectableStyle() gives the close
    // button its tonal fill all the time.
    _close->setSelected(true);
    _close->setOnPressed([this] {
        if (_controller)
            _controller->hide();
    });
    // The button was created without a parent and is handed to this wrapper, which is what place()
    // positions.
    _closeBox = new ElasticButton(true, _close, _content);
    _replace = findpanel::iconButton(_content, kitglyphs::check(), texts.replace());
    _replaceAll = findpanel::iconButton(_content, findpanel::doneAllGlyph(), texts.replaceAll());

    _case->setOnPressed([this] {
        if (_controller)
            _controller->toggleCaseSensitive();
    });
    _regex->setOnPressed([this] {
        if (_controller)
            _controller->toggleRegex();
    });
    _replaceMode->setOnPressed([this] {
        if (_controller)
            _controller->toggleReplaceMode();
    });

    auto hide = [this] {
        if (_controller)
            _controller->hide();
    };
    _find->onEscape = hide;
    _replaceInput->onEscape = hide;
    _find->onEdited = [this](const QString &text) {
        if (_controller)
            _controller->setQuery(text);
    };
    _replaceInput->onEdited = [this](const QString &text) {
        if (_controller)
            _controller->setReplacement(text);
    };
    _find->onEnter = [this](bool shift) {
        if (!_controller)
            return;
        if (shift)
            _controller->previous();
        else
            _controller->next();
    };
    // Enter replaces here, whereas in the find field it moves to the next match. The field stays
    // usable without matches, so the handler has to check for them itself.
    _replaceInput->onEnter = [this](bool shift) {
        if (!_controller)
            return;
        if (shift)
            _controller->previous();
        else if (!_controller->matches().isEmpty())
            _controller->replace();
    };
    // Using `this` as the context ends the connection together with the panel. The refresh() below
    // shows the state the controller already holds, which no signal will announce.
    connect(_controller, &EditorFindController::changed, this, [this] { refresh(); });
    refresh();
}

FindPanel::~FindPanel() = default;

// Runs the whole refresh() and not just place(), because `readOnly` also decides which controls
// are visible.
void FindPanel::setOptions(const FindPanelOptions &options)
{
    if (options == _options)
        return;
    _options = options;
    refresh();
}

// A read-only view hides the replace row but leaves the controller's replace mode as it is, so the
// row returns once the view is editable again.
bool FindPanel::showsReplace() const
{
    return _controller && _controller->replaceMode() && !_options.readOnly;
}

// A narrow panel that is replacing has 1 + 1 + 1 = 3 rows; a wide one that is not has 1.
int FindPanel::rows() const
{
    return 1 + (_options.isMobile ? 1 : 0) + (showsReplace() ? 1 : 0);
}

// Three rows give (40 + 12) * 3 + 8 = 164.
int FindPanel::panelHeight() const
{
    return (kRowHeight + kRowGap) * rows() + kMarginBottom;
}

// The inset is rounded the same way in place() and paintEvent(); the three must agree, or the rows
// and the background drift apart by a pixel.
int FindPanel::preferredHeight() const
{
    return panelHeight() + int(std::lround(_options.topInset));
}

// The controller counts from zero, so 1 is added. A controller that is gone reads like one without
// matches.
QString FindPanel::counterText() const
{
    if (!_controller || _controller->matches().isEmpty())
        return currentAppLocalizations().none();
    return QStringLiteral("%1/%2").arg(_controller->currentIndex() + 1).arg(_controller->matches().size());
}

QLineEdit *FindPanel::findField() const
{
    return _find->line();
}

QLineEdit *FindPanel::replaceField() const
{
    return _replaceInput->line();
}

// Focus given with OtherFocusReason does not select the text by itself, so it is selected here and
// typing replaces the old query.
void FindPanel::focusFind()
{
    _find->line()->setFocus(Qt::OtherFocusReason);
    _find->line()->selectAll();
}

QSize FindPanel::sizeHint() const
{
    return {kInputMaxWidth + 2 * kPaddingX, preferredHeight()};
}

int FindPanel::heightForWidth(int) const
{
    return preferredHeight();
}

// Copies the controller's state into the controls. It runs after every `changed` and must not call
// anything that changes the controller, or it would start itself again.
void FindPanel::refresh()
{
    if (!_controller)
        return;
    const bool hasMatches = !_controller->matches().isEmpty();
    _find->setText(_controller->query());
    _replaceInput->setText(_controller->replacement());
    _case->setSelected(_controller->caseSensitive());
    _regex->setSelected(_controller->regex());
    _replaceMode->setSelected(_controller->replaceMode());
    _replaceMode->setVisible(!_options.readOnly);
    // Without matches these buttons get an empty handler, so pressing them does nothing.
    _previous->setOnPressed(hasMatches ? std::function<void()>([this] { _controller->previous(); }) : nullptr);
    _next->setOnPressed(hasMatches ? std::function<void()>([this] { _controller->next(); }) : nullptr);
    _replace->setOnPressed(hasMatches ? std::function<void()>([this] { _controller->replace(); }) : nullptr);
    _replaceAll->setOnPressed(hasMatches ? std::function<void()>([this] { _controller->replaceAll(); }) : nullptr);
    const bool replacing = showsReplace();
    _replaceInput->setVisible(replacing);
    _replace->setVisible(replacing);
    _replaceAll->setVisible(replacing);
    // The number of rows may have changed, so the parent's layout is told to ask for the size
    // again. place() is still called directly, as no resize event follows when the size stays the
    // same, and update() redraws the counter.
    updateGeometry();
    place();
    update();
}

// Places the buttons from the right edge inwards, then the inputs from the left, and leaves the
// counter what remains between them in the top row.
void FindPanel::place()
{
    // The coordinates below are the panel's, while the controls are children of `_content`; the
    // two agree as long as the box and its content start at the panel's origin.
    _theme->setGeometry(rect());
    const int top = int(std::lround(_options.topInset)) + kPaddingTop;
    const int left = kPaddingX;
    const int right = width() - kPaddingX;
    const int fieldHeight = findpanel::Field::fieldHeight(look());
    // Centres a widget in its row: a height of 36 in the row of 40 starts 2 below the row's top.
    auto centre = [](QWidget *widget, int x, int rowTop, int w, int h) {
        widget->setGeometry(x, rowTop + (kRowHeight - h) / 2, w, h);
    };
    auto buttonSize = [](Button *button) { return button->sizeHint(); };

    // The buttons at the end edge of the top row, 2 px apart.
    int x = right;
    const QSize closeSize = _closeBox->sizeHint();
    x -= closeSize.width();
    centre(_closeBox, x, top, closeSize.width(), closeSize.height());
    x -= 2;
    QList<Button *> trailing{_previous, _next};
    if (!_options.readOnly)
        trailing.append(_replaceMode);
    // The list is in screen order, left to right, and is walked backwards because the positions
    // are taken from the right.
    for (auto it = trailing.crbegin(); it != trailing.crend(); ++it) {
        const QSize size = buttonSize(*it);
        x -= size.width();
        centre(*it, x, top, size.width(), size.height());
        x -= 2;
    }
    const int buttonsStart = x;

    // An input: the field, then its two buttons 8 px apart; at most 360
    // wide on wide layouts, the row's width on the narrow one.
    const int inputMax = _options.isMobile ? right - left : kInputMaxWidth;
    auto placeInput = [&](findpanel::Field *field, Button *first, Button *second, int start, int rowTop,
                          int available) {
        const QSize a = buttonSize(first);
        const QSize b = buttonSize(second);
        const int total = std::min(available, inputMax);
        // The 16 is the two gaps of 8. With 360 in total and buttons 32 wide, the field gets 360 -
        // 32 - 32 - 16 = 280; in a very narrow panel it stops at 0 and does not go negative.
        const int fieldWidth = std::max(0, total - a.width() - b.width() - 16);
        centre(field, start, rowTop, fieldWidth, fieldHeight);
        centre(first, start + fieldWidth + 8, rowTop, a.width(), a.height());
        centre(second, start + fieldWidth + 8 + a.width() + 8, rowTop, b.width(), b.height());
        return start + total;
    };

    int counterStart = left;
    int nextRow = top + kRowHeight + kRowGap;
    if (_options.isMobile) {
        placeInput(_find, _case, _regex, left, nextRow, right - left);
        nextRow += kRowHeight + kRowGap;
    } else {
        // Keeps 12 of gap and 48 for the counter free. With `buttonsStart` at 400 the input gets
        // 400 - 16 - 12 - 48 = 324 and ends at 340, so the counter runs from 352 to 400.
        const int end = placeInput(_find, _case, _regex, left, top, std::max(0, buttonsStart - left - 12 - 48));
        counterStart = end + 12;
    }
    // `nextRow` is the second row on the wide layout and the third on the narrow one, where the
    // find field has taken the second.
    if (showsReplace())
        placeInput(_replaceInput, _replace, _replaceAll, left, nextRow, right - left);
    _counter = QRect(counterStart, top, std::max(0, buttonsStart - counterStart), kRowHeight);
}

QRect FindPanel::counterRect() const
{
    return _counter;
}

void FindPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ui::Look &l = look();
    const QColor surface = l.color(&colour::ColorScheme::surface);
    // The strip above the inset is left unpainted.
    p.fillRect(QRect(0, int(std::lround(_options.topInset)), width(), panelHeight()), surface);
    p.setFont(l.textTheme().bodyMedium.font(l.textScale()));
    p.setPen(l.color(&colour::ColorScheme::onSurface));
    p.drawText(_counter, Qt::AlignLeft | Qt::AlignVCenter, counterText());
}

void FindPanel::resizeEvent(QResizeEvent *)
{
    place();
}

// Handles keys that arrive while the focus is outside the two fields, which consume their own
// Enter and Escape. Plain Enter is not taken here and goes to the base class.
void FindPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && _controller) {
        _controller->hide();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & Qt::ShiftModifier)
        && _controller) {
        _controller->previous();
        return;
    }
    View::keyPressEvent(event);
}

// Rebuilds the button styles, which hold the colours of the previous look, and places everything
// again because the field height comes from the look's text measure.
void FindPanel::lookChanged()
{
    const ui::Look &l = look();
    const ButtonStyle selectable = findpanel::selectableStyle(l);
    ButtonStyle label = selectable;
    label.textStyle = l.textTheme().bodySmall;
    for (Button *button : {_case, _regex})
        button->setStyle(label);
    for (Button *button : {_previous, _next, _replaceMode, _close, _replace, _replaceAll})
        button->setStyle(selectable);
    place();
}
