/*
 * Puts together the theme-colour card, a header with buttons above the swatch grid, and runs the
 * dialogs behind its actions. Saved state comes in through setContent and wishes go out through
 * the intents; the card itself holds only the marked colour, whose presence means removal mode.
 * refresh derives the header and the grid from these two, so a change to either must end in it.
 * The dialogs are coroutines that can outlast the card: each takes a QPointer before it waits, and
 * afterwards touches the card only through that pointer.
 */
#include "app/views/theme/primary_color_item.h"

#include "app/icons/theme_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/providers/dialogs.h"
#include "app/views/theme/palette_dialog.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"

#include "platform/cells/task.h"
#include "platform/ui/route/pop_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr double kColorHeaderButtonHeight = 32;
constexpr double kColorHeaderButtonPadding = 14;
constexpr double kColorResetSide = 32;
constexpr double kColorResetGlyph = 18;
constexpr double kColorActionsSpacing = 8;
constexpr int kColorGridGap = 16;
constexpr int kColorGridInset = 16;

// The order in which the options dialog is given the variants. The list is built on the first call
// and lives on, so the returned reference stays valid.
const QList<DynamicSchemeVariant> &variantsInOrder()
{
    static const QList<DynamicSchemeVariant> variants{
        DynamicSchemeVariant::tonalSpot, DynamicSchemeVariant::fidelity,   DynamicSchemeVariant::monochrome,
        DynamicSchemeVariant::neutral,   DynamicSchemeVariant::vibrant,    DynamicSchemeVariant::expressive,
        DynamicSchemeVariant::content,   DynamicSchemeVariant::rainbow,    DynamicSchemeVariant::fruitSalad,
    };
    return variants;
}

QString variantText(DynamicSchemeVariant variant)
{
    const AppLocalizations &texts = currentAppLocalizations();
    switch (variant) {
    case DynamicSchemeVariant::tonalSpot:
        return texts.tonalSpotScheme();
    case DynamicSchemeVariant::fidelity:
        return texts.fidelityScheme();
    case DynamicSchemeVariant::monochrome:
        return texts.monochromeScheme();
    case DynamicSchemeVariant::neutral:
        return texts.neutralScheme();
    case DynamicSchemeVariant::vibrant:
        return texts.vibrantScheme();
    case DynamicSchemeVariant::expressive:
        return texts.expressiveScheme();
    case DynamicSchemeVariant::content:
        return texts.contentScheme();
    case DynamicSchemeVariant::rainbow:
        return texts.rainbowScheme();
    case DynamicSchemeVariant::fruitSalad:
        return texts.fruitSaladScheme();
    }
    // Reached only by a value outside the enumerators above; the label is then empty.
    return {};
}

// The header's text buttons: at least 32 high, 14 at the sides, no larger
// tap target than the button.
ButtonStyle headerButtonStyle()
{
    return ButtonStyle{.padding = QMarginsF(kColorHeaderButtonPadding, 0, kColorHeaderButtonPadding, 0),
                       .minimumSize = QSizeF(0, kColorHeaderButtonHeight),
                       .tapTarget = TapTarget::shrinkWrap};
}

} // namespace

PrimaryColorItem::PrimaryColorItem(PrimaryColorIntents intents, QWidget *parent, const ThemePageStyle &st)
    : View(parent)
    , _st(st)
    , _intents(std::move(intents))
    , _variant(new Button(ButtonKind::tonal))
    , _cancel(new Button(ButtonKind::filled))
    , _reset(new Button(ButtonKind::tonal))
    , _variantBox(new ElasticButton(true, _variant))
    , _cancelBox(new ElasticButton(true, _cancel))
    , _resetBox(new ElasticButton(true, _reset))
    , _grid(new PrimaryColorGrid({.onTap = [this](std::optional<qint64> color) { select(color); },
                                  .onMark = [this](std::optional<qint64> color) { mark(color); },
                                  .onDelete =
                                      [this](qint64 color) {
                                          cells::spawn(askDelete(color), QStringLiteral("delete theme colour"));
                                      },
                                  .onAdd = [this] { cells::spawn(add(), QStringLiteral("add theme colour")); }}))
    , _popScope(new ui::CommonPopScope(this, [this](QWidget *) { return allowPop(QPointer<PrimaryColorItem>(this)); }))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _variant->setOnPressed([this] { cells::spawn(chooseVariant(), QStringLiteral("theme colour variant")); });
    _cancel->setLabel(texts.cancel());
    _cancel->setOnPressed([this] { leaveRemoval(); });
    _reset->setIcon(themeglyphs::reset());
    _reset->setTooltip(texts.reset());
    _reset->setOnPressed([this] { cells::spawn(askReset(), QStringLiteral("reset theme colours")); });
    styleHeader();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kColorGridGap);
    column->addWidget(new InfoHeader(Info{texts.themeColor(), themeglyphs::palette()},
                                     {_variantBox, _cancelBox, _resetBox}, std::nullopt, kColorActionsSpacing));
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(kColorGridInset, 0, kColorGridInset, 0);
    inset->addWidget(_grid);
    column->addLayout(inset);
    // Brings buttons and grid into a consistent state from the default content, so Cancel is
    // already hidden before the first setContent.
    refresh();
}

PrimaryColorItem::~PrimaryColorItem() = default;

// Takes the new state but keeps the mark while its colour is still listed, so an unrelated change,
// such as a new variant, does not end removal mode.
void PrimaryColorItem::setContent(const ThemeColorsSelectorState &content)
{
    _content = content;
    // A marked colour that left the list leaves nothing to mark.
    if (_marked && !_content.primaryColors.contains(*_marked))
        _marked.reset();
    refresh();
}

// Normal mode shows the variant button, and Reset if the colours differ from the default; removal
// mode leaves only Cancel. The grid returns early on equal content, so calling this more often
// than needed does not rebuild the swatches.
void PrimaryColorItem::refresh()
{
    const bool removing = _marked.has_value();
    _variant->setLabel(variantText(_content.schemeVariant));
    _variantBox->setVisible(!removing);
    _cancelBox->setVisible(removing);
    _resetBox->setVisible(!removing && !_content.isDefault);
    _grid->setContent({.colors = _content.primaryColors, .selected = _content.primaryColor, .marked = _marked});
}

void PrimaryColorItem::lookChanged()
{
    styleHeader();
}

void PrimaryColorItem::styleHeader()
{
    _variant->setStyle(headerButtonStyle());
    _cancel->setStyle(headerButtonStyle());
    // A square icon button: with no padding, a glyph of 18 in a side of 32 leaves 7 around it when
    // centred.
    _reset->setStyle(ButtonStyle{.padding = QMarginsF(),
                                 .minimumSize = QSizeF(kColorResetSide, kColorResetSide),
                                 .fixedSize = QSizeF(kColorResetSide, kColorResetSide),
                                 .iconSize = kColorResetGlyph,
                                 .tapTarget = TapTarget::shrinkWrap});
}

// Changes of the mark made by gestures, Cancel, back and a finished delete pass through here, so
// each is followed by a refresh. An equal value ends early, which makes leaving removal mode twice
// harmless.
void PrimaryColorItem::setMarked(std::optional<qint64> color)
{
    if (color == _marked)
        return;
    _marked = color;
    refresh();
}

// A tap also ends removal mode. The mark goes first, so content that the intent sends back is
// already drawn in normal mode.
void PrimaryColorItem::select(std::optional<qint64> color)
{
    setMarked(std::nullopt);
    if (_intents.select)
        _intents.select(color);
}

void PrimaryColorItem::mark(std::optional<qint64> color)
{
    // The none swatch is never marked: on it the gesture only leaves
    // removal mode.
    setMarked(color);
}

void PrimaryColorItem::leaveRemoval()
{
    setMarked(std::nullopt);
}

// Asks for a colour and offers it to the add intent, whose answer tells whether it was taken. A
// dialog closed without a choice yields no value, and nothing happens.
QCoro::Task<> PrimaryColorItem::add()
{
    QPointer<PrimaryColorItem> self(this);
    const std::optional<qint64> color = co_await showCommonDialog<qint64>(new PaletteDialog, this);
    // The card may have been destroyed or hidden while the dialog was open. The pointer is tested
    // first, since isVisible needs a living card.
    if (!self || !color || !self->isVisible())
        co_return;
    // A refusal leads to the notice that the colour exists; so does a missing add callback,
    // because the expression is then false.
    const bool added = self->_intents.add && self->_intents.add(*color);
    if (!added) {
        const AppLocalizations &texts = currentAppLocalizations();
        dialogs().showNotifier(texts.existsTip(texts.colorSchemes()), MessageLevel::warning);
    }
}

// Asks before it removes the marked colour. Removal mode ends only after a yes, so a declined
// question leaves the mark and the delete target in place.
QCoro::Task<> PrimaryColorItem::askDelete(qint64 color)
{
    QPointer<PrimaryColorItem> self(this);
    // The delete target belongs to the marked swatch; a request for another colour, or with no
    // mark at all, is ignored.
    if (_marked != color)
        co_return;
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question{.text = texts.deleteTip(texts.colorSchemes()), .title = texts.tip()};
    // The answer has three cases: yes, no and closed without an answer. Comparing the optional
    // with true lets only the first go on, as an empty optional is unequal to true.
    const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
    // Declined: removal mode stays.
    if (!self || answer != true || !self->isVisible())
        co_return;
    if (self->_intents.remove)
        self->_intents.remove(color);
    // If the intent has already brought in a list without this colour, setContent has cleared the
    // mark and this call does nothing.
    self->leaveRemoval();
}

// The same pattern as askDelete, but without a mark to check or clear, since Reset is visible only
// outside removal mode.
QCoro::Task<> PrimaryColorItem::askReset()
{
    QPointer<PrimaryColorItem> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question{.text = texts.resetTip(), .title = texts.tip()};
    const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
    if (!self || answer != true || !self->isVisible())
        co_return;
    if (self->_intents.reset)
        self->_intents.reset();
}

QCoro::Task<> PrimaryColorItem::chooseVariant()
{
    QPointer<PrimaryColorItem> self(this);
    // The options are named by variantText, which also labels the header button, so both show the
    // same words for a variant.
    auto *dialog = new OptionsDialog<DynamicSchemeVariant>(currentAppLocalizations().colorSchemes(), variantsInOrder(),
                                                           _content.schemeVariant,
                                                           [](const DynamicSchemeVariant &v) { return variantText(v); });
    const std::optional<DynamicSchemeVariant> variant = co_await showCommonDialog<DynamicSchemeVariant>(dialog, this);
    if (!self || !variant || !self->isVisible())
        co_return;
    // Passed on without a comparison with the current variant. The header label follows only when
    // the new state returns through setContent.
    if (self->_intents.setVariant)
        self->_intents.setVariant(*variant);
}

// In removal mode the first back step is used up by leaving that mode, and the page stays; the
// next one finds no mark and goes through. A card already destroyed does not hold the page back.
// The pointer is taken by value, so the coroutine keeps its own copy.
QCoro::Task<bool> PrimaryColorItem::allowPop(QPointer<PrimaryColorItem> item)
{
    if (item && item->_marked) {
        item->leaveRemoval();
        co_return false;
    }
    co_return true;
}
