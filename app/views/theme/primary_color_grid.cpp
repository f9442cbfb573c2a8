/*
 * Lays out colour swatches and an Add button in a wrap and reports gestures on them through
 * callbacks. The grid decides nothing itself: setContent rebuilds the tiles only when the colour
 * list differs, then gives each tile its selected and marked state. Measuring and positioning
 * share one method, place, so the height reported to the layout matches what is drawn. Within a
 * tile the box reports taps, the detector long presses and secondary clicks, and an event filter
 * on the box adds the keyboard's way to mark.
 */
#include "app/views/theme/primary_color_grid.h"

#include "app/icons/form_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/theme_box.h"
#include "platform/ui/look/colors.h"

#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr int kSwatchSide = 48;
constexpr int kSwatchSpacing = 12;

std::optional<colour::Argb> argbOf(std::optional<qint64> color)
{
    if (!color)
        return std::nullopt;
    // The narrowing keeps the low 32 bits, which hold the whole ARGB value.
    return colour::Argb(quint32(*color));
}

} // namespace

PrimaryColorTile::PrimaryColorTile(std::optional<qint64> color, const PrimaryColorGridIntents &intents, QWidget *parent)
    : View(parent)
    , _color(color)
    , _detector(new EffectGestureDetector(this))
    , _box(new ColorSchemeBox(argbOf(color)))
    , _delete(new Button(ButtonKind::filled, this))
{
    setFixedSize(kSwatchSide, kSwatchSide);
    _detector->setChild(_box);
    // A long press has already marked the swatch when its release arrives as a tap. Reporting that
    // tap too would select the colour, and the item's select clears the mark at once.
    _box->onPressed([this, onTap = intents.onTap, color] {
        if (_longPressed || !onTap)
            return;
        onTap(color);
    });
    const auto mark = [onMark = intents.onMark, color] {
        if (onMark)
            onMark(color);
    };
    _detector->setOnLongPress([this, mark] {
        _longPressed = true;
        mark();
    });
    _detector->setOnSecondaryTap(mark);
    _markFromKeyboard = mark;
    _box->installEventFilter(this);
    const AppLocalizations &texts = currentAppLocalizations();
    // The mask drops the alpha and the padding keeps leading zeros, so 0xFF00AB12 is read out as
    // #00AB12.
    _box->setAccessibleLabel(color ? QStringLiteral("#%1").arg(quint32(*color) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper()
                                   : texts.followSystem());
    _delete->setIcon(kitglyphs::trash());
    _delete->setTooltip(texts.delete_());
    if (color)
        _delete->setOnPressed([onDelete = intents.onDelete, c = *color] {
            if (onDelete)
                onDelete(c);
        });
    _delete->hide();
    styleDelete();
}

void PrimaryColorTile::setState(bool selected, bool marked)
{
    _box->setSelected(selected);
    // The none swatch has no colour to delete, so it does not show the target even if asked to.
    _delete->setVisible(marked && _color.has_value());
    if (_delete->isVisible())
        _delete->raise();
}

bool PrimaryColorTile::eventFilter(QObject *watched, QEvent *event)
{
    // Each mouse press starts with the flag clear; otherwise an earlier long press would swallow
    // its tap.
    if (watched == _box && event->type() == QEvent::MouseButtonPress)
        _longPressed = false;
    // The menu key, or Shift+F10, is the keyboard's secondary click.
    if (watched == _box && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // F10 counts only with Shift as its sole modifier, the menu key with any. Returning true
        // keeps the key from being handled further.
        if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            _markFromKeyboard();
            return true;
        }
    }
    return View::eventFilter(watched, event);
}

void PrimaryColorTile::lookChanged()
{
    styleDelete();
}

void PrimaryColorTile::styleDelete()
{
    const ui::Look &l = look();
    // Half the side as radius turns the 48 square into a circle of radius 24.
    const double r = kSwatchSide / 2.0;
    _delete->setStyle(ButtonStyle{
        .background = ColorExtension::withAlpha(l.color(&colour::ColorScheme::errorContainer), 0.9),
        .iconColor = l.color(&colour::ColorScheme::onErrorContainer),
        .shape = ui::BorderRadius{r, r, r, r},
        .padding = QMarginsF(),
        .minimumSize = QSizeF(kSwatchSide, kSwatchSide),
        .fixedSize = QSizeF(kSwatchSide, kSwatchSide),
        .iconSize = 24.0,
        .tapTarget = TapTarget::shrinkWrap});
}

void PrimaryColorTile::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    _detector->setGeometry(rect());
    _delete->setGeometry(rect());
}

PrimaryColorGrid::PrimaryColorGrid(PrimaryColorGridIntents intents, QWidget *parent)
    : View(parent)
    , _intents(std::move(intents))
    , _add(new Button(ButtonKind::tonal, this))
{
    _add->setIcon(formglyphs::plusCircle());
    _add->setTooltip(currentAppLocalizations().add());
    _add->setOnPressed([this] {
        if (_intents.onAdd)
            _intents.onAdd();
    });
    styleAdd();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void PrimaryColorGrid::setContent(const PrimaryColorGridContent &content)
{
    // _built is needed because a first content without colours equals the default _content;
    // without the flag the none swatch would not be created.
    if (_built && content == _content)
        return;
    // Compared before _content is overwritten. A change of selection or mark alone keeps the
    // tiles, and with them focus and a press under way.
    const bool relist = !_built || content.colors != _content.colors;
    _content = content;
    _built = true;
    if (relist)
        rebuild();
    // The test for a mark matters for the none swatch: its empty colour equals an empty mark, so
    // it would count as marked in normal mode.
    for (PrimaryColorTile *tile : _tiles)
        tile->setState(tile->color() == content.selected, content.marked && tile->color() == content.marked);
    _add->setVisible(!content.marked);
    // The number of rows may have changed, so the layout has to ask for the height again. Placing
    // at once covers the case where the size stays the same and no resize event follows.
    updateGeometry();
    place(width(), true);
}

void PrimaryColorGrid::rebuild()
{
    // The old swatches go after the event under way: a tap on one of them
    // (its delete target) may be what changed the list.
    for (PrimaryColorTile *tile : _tiles) {
        tile->hide();
        tile->deleteLater();
    }
    _tiles.clear();
    _tiles.push_back(new PrimaryColorTile(std::nullopt, _intents, this));
    for (const qint64 color : _content.colors)
        _tiles.push_back(new PrimaryColorTile(color, _intents, this));
    // A new swatch shows at once, already in its state.
    for (PrimaryColorTile *tile : _tiles) {
        tile->box()->setSelected(tile->color() == _content.selected, ui::Anim::instant);
        tile->show();
    }
    // Tab order follows the wrap: the swatches, then Add.
    QWidget *previous = nullptr;
    for (QWidget *piece : pieces()) {
        if (previous)
            setTabOrder(previous, piece);
        previous = piece;
    }
}

// The one source of order and visibility: tab order, placement and size hint all build on it, so a
// new piece belongs here. It reads _content, which must be current before the call.
std::vector<QWidget *> PrimaryColorGrid::pieces() const
{
    std::vector<QWidget *> shown(_tiles.begin(), _tiles.end());
    if (!_content.marked)
        shown.push_back(_add);
    return shown;
}

// Walks the pieces from left to right and wraps when the next would pass the width. At 168 three
// fit, at x 0, 60 and 120; the fourth would end at 228, so it goes to y 60 and the height becomes
// 108. With apply false nothing moves, which is what heightForWidth needs.
int PrimaryColorGrid::place(int width, bool apply) const
{
    int x = 0;
    int y = 0;
    bool any = false;
    for (QWidget *piece : pieces()) {
        // The first piece stays at the top even when the width is less than one swatch, so no
        // empty row comes before it.
        if (any && x + kSwatchSide > width) {
            x = 0;
            y += kSwatchSide + kSwatchSpacing;
        }
        if (apply)
            piece->setGeometry(x, y, kSwatchSide, kSwatchSide);
        x += kSwatchSide + kSwatchSpacing;
        any = true;
    }
    return any ? y + kSwatchSide : 0;
}

int PrimaryColorGrid::heightForWidth(int width) const
{
    return place(width, false);
}

QSize PrimaryColorGrid::sizeHint() const
{
    const int count = int(pieces().size());
    // All pieces in one row, without a gap after the last: 3 * 60 - 12 = 168.
    return {count * (kSwatchSide + kSwatchSpacing) - kSwatchSpacing, kSwatchSide};
}

QSize PrimaryColorGrid::minimumSizeHint() const
{
    return {kSwatchSide, kSwatchSide};
}

void PrimaryColorGrid::lookChanged()
{
    styleAdd();
}

void PrimaryColorGrid::styleAdd()
{
    const double r = kSwatchSide / 2.0;
    _add->setStyle(ButtonStyle{.shape = ui::BorderRadius{r, r, r, r},
                               .padding = QMarginsF(),
                               .minimumSize = QSizeF(kSwatchSide, kSwatchSide),
                               .fixedSize = QSizeF(kSwatchSide, kSwatchSide),
                               .iconSize = 24.0,
                               .tapTarget = TapTarget::shrinkWrap});
}

void PrimaryColorGrid::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    place(width(), true);
}
