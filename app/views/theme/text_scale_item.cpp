/*
 * Builds the text-scaling card and keeps its parts in step with one stored setting. The card never
 * changes that setting itself: the toggle, the reset button and the end of a drag go through
 * write(), which hands a changed copy to the owner's callback, and the new value comes back
 * through setContent(). During a drag, _dragging overrides the stored value, and refresh() carries
 * the result to the badge, the sample and the controls. Fonts and colours are set apart from this,
 * in restyle(), which runs again when the look changes.
 */
#include "app/views/theme/text_scale_item.h"

#include "app/icons/theme_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/views/theme/theme_content.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/boxes/animated_size_box.h"
#include "app/widgets/boxes/surface_box.h"
#include "app/widgets/boxes/text_scale_box.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/segmented_toggle.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/inputs/slider.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/text/figure_badge.h"
#include "app/widgets/text/text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int kScaleInset = 16;
constexpr int kScaleGap = 8;
constexpr int kScaleRowSpacing = 12;
constexpr int kScaleSampleGap = 4;
constexpr double kScaleResetSide = 32;
// Smaller than the 32 side of the button, which leaves 14 in each direction to share around the
// glyph.
constexpr double kScaleResetGlyph = 18;
constexpr double kScaleSmallLetter = 13;
constexpr double kScaleLargeLetter = 22;
constexpr double kScaleCardRadius = 20;

// Returns a reference, so the style is a function-local static: it is built on the first call and
// outlives each card.
const AnimatedSizeBoxStyle &sampleMotion()
{
    static const AnimatedSizeBoxStyle style{.duration = std::chrono::milliseconds(200),
                                            .curve = kitcurves::easeOutCubic()};
    return style;
}

} // namespace

TextScaleItem::TextScaleItem(std::function<void(const TextScale &)> onChanged, QWidget *parent,
                             const ThemePageStyle &st)
    : View(parent)
    , _st(st)
    , _onChanged(std::move(onChanged))
    , _reset(new Button(ButtonKind::tonal))
    , _resetBox(new ElasticButton(true, _reset))
    , _toggle(new SegmentedToggle([this](bool custom) {
        write([custom](TextScale scale) {
            scale.enable = custom;
            return scale;
        });
    }))
    , _sampleBox(new AnimatedSizeBox(nullptr, sampleMotion()))
    , _sampleScale(new TextScaleBox(1))
    , _sampleTitle(new TooltipText)
    , _samplePreview(new TooltipText)
    , _badge(new FigureBadge)
    , _sliderRow(new TextScaleBox(1))
    , _small(new TooltipText)
    , _large(new TooltipText)
    , _slider(new Slider)
{
    const AppLocalizations &texts = currentAppLocalizations();
    _reset->setIcon(themeglyphs::reset());
    _reset->setTooltip(texts.reset());
    // Puts the scale back to exactly 1.0 and leaves Custom on. Once the owner sends that setting
    // back, offersReset() is false and refresh() hides the button.
    _reset->setOnPressed([this] {
        write([](TextScale scale) {
            scale.scale = 1.0;
            return scale;
        });
    });

    // The sample: "Aa", 4, the preview line, laid out at the shown scale.
    auto *sample = new QWidget;
    auto *sampleColumn = new QVBoxLayout(sample);
    sampleColumn->setContentsMargins(0, 0, 0, 0);
    sampleColumn->setSpacing(kScaleSampleGap);
    sampleColumn->addWidget(_sampleTitle);
    sampleColumn->addWidget(_samplePreview);
    // Only the sample sits inside the box that refresh() rescales, so the badge beside it keeps
    // its size. The animated box is the outer one, so it sees the size that the sample takes at
    // its new scale.
    _sampleScale->setChild(sample);
    _sampleBox->setChild(_sampleScale);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(kScaleRowSpacing);
    // The sample takes the spare width and the badge only what it needs; both hold to the top, so
    // the badge stays put as the sample grows downwards.
    top->addWidget(_sampleBox, 1, Qt::AlignTop);
    top->addWidget(_badge, 0, Qt::AlignTop);

    // The slider row keeps its size whatever the text scale.
    _slider->setObjectName(QStringLiteral("textScaleSlider"));
    _slider->setAccessibleName(texts.textScale());
    _slider->setRange(textscale::kMin, textscale::kMax);
    // Twelve divisions over 0.8 to 1.4 make steps of 0.6 / 12 = 0.05, or 5 %. Change the limits
    // and the divisions together to keep that step.
    _slider->setDivisions(textscale::kDivisions);
    _slider->setValueLabel([](double value) { return textscale::percentText(value); });
    // Runs while the thumb moves: it only records the value and redraws, so nothing reaches the
    // owner before the drag ends.
    _slider->onChanged([this](double value) {
        _dragging = value;
        refresh();
    });
    // The value is captured by copy because write() clears _dragging before it calls the change.
    _slider->onChangeEnd([this](double value) {
        write([value](TextScale scale) {
            scale.scale = value;
            return scale;
        });
    });
    // The two letters only mark the small and large ends of the slider, which carries the
    // accessible name for the row.
    KitAccessibility::setHidden(_small, true);
    KitAccessibility::setHidden(_large, true);
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(kScaleRowSpacing);
    rowLayout->addWidget(_small, 0, Qt::AlignVCenter);
    rowLayout->addWidget(_slider, 1, Qt::AlignVCenter);
    rowLayout->addWidget(_large, 0, Qt::AlignVCenter);
    // The member is declared as a plain QWidget, so the cast goes back to the type it was created
    // with. Its scale of 1 is not touched again, unlike that of _sampleScale.
    static_cast<TextScaleBox *>(_sliderRow)->setChild(row);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(kScaleGap);
    bodyColumn->addLayout(top);
    bodyColumn->addWidget(_sliderRow);
    auto *card = new SurfaceBox(
        {.role = &colour::ColorScheme::surfaceContainerLow, .radius = kScaleCardRadius, .padding = QMargins(16, 16, 16, 8)});
    card->setChild(body);

    auto *below = new QVBoxLayout;
    below->setContentsMargins(kScaleInset, 0, kScaleInset, 0);
    below->setSpacing(kScaleGap);
    below->addWidget(_toggle);
    below->addWidget(card);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kScaleGap);
    column->addWidget(new InfoHeader(Info{texts.textScale(), themeglyphs::textSize()}, {_resetBox}, std::nullopt, 8));
    column->addLayout(below);
    // Both are needed before the first setContent(): restyle() fills in the texts and fonts,
    // refresh() the values of a default-made content.
    restyle();
    refresh();
}

TextScaleItem::~TextScaleItem() = default;

void TextScaleItem::setContent(const TextScaleItemContent &content)
{
    _content = content;
    refresh();
}

double TextScaleItem::shownScale() const
{
    return textscale::shown(_content.setting, _content.systemScale, _dragging);
}

// The change is applied to a copy of the stored setting, and _content itself stays as it was. With
// 1.0 stored and a drag ending at 1.2, the drag value is dropped, the card is refreshed from the
// stored 1.0, and the owner receives 1.2; the card shows it once setContent() brings it back.
// Clearing the drag first matters, as refresh() would otherwise still show it and leave the slider
// alone.
void TextScaleItem::write(const std::function<TextScale(TextScale)> &change)
{
    _dragging.reset();
    const TextScale next = change(_content.setting);
    // Comes before the callback, so a setContent() made from within the callback has the last word
    // on what is shown.
    refresh();
    if (_onChanged)
        _onChanged(next);
}

// Derives the state of each control from _content and _dragging, so it can be called after a
// change to either.
void TextScaleItem::refresh()
{
    const AppLocalizations &texts = currentAppLocalizations();
    const double shown = shownScale();
    _resetBox->setVisible(textscale::offersReset(_content.setting));
    _toggle->setContent({.value = _content.setting.enable, .labels = {texts.followSystem(), texts.custom()}});
    // In Follow system the slider is disabled but still gets a value below, so it shows the system
    // scale held to the limits.
    _slider->setEnabled(_content.setting.enable);
    // During a drag the value came from the slider itself, so it is not written back to it.
    if (!_dragging)
        _slider->setValue(shown);
    _badge->setText(textscale::percentText(shown));
    _sampleScale->setTextScale(shown);
}

void TextScaleItem::lookChanged()
{
    restyle();
}

void TextScaleItem::restyle()
{
    const AppLocalizations &texts = currentAppLocalizations();
    const ui::Look &l = look();
    const QColor variant = l.color(&colour::ColorScheme::onSurfaceVariant);
    _sampleTitle->setContent({.text = QStringLiteral("Aa"), .style = l.textTheme().titleLarge, .maxLines = 1});
    _samplePreview->setContent(
        {.text = texts.textScalePreview(), .style = l.textTheme().bodyMedium.withColor(variant)});
    // One style serves both letters: the small one is set first, then the size and weight are
    // changed for the large one. The order of these lines therefore matters.
    ui::TextStyle letter;
    letter.color = variant;
    letter.fontSize = kScaleSmallLetter;
    _small->setContent({.text = QStringLiteral("A"), .style = letter, .maxLines = 1});
    letter.fontSize = kScaleLargeLetter;
    letter.weight = 500;
    _large->setContent({.text = QStringLiteral("A"), .style = letter, .maxLines = 1});
    _reset->setStyle(ButtonStyle{.padding = QMarginsF(),
                                 .minimumSize = QSizeF(kScaleResetSide, kScaleResetSide),
                                 .fixedSize = QSizeF(kScaleResetSide, kScaleResetSide),
                                 .iconSize = kScaleResetGlyph,
                                 .tapTarget = TapTarget::shrinkWrap});
}
