#pragma once

// The text-scaling card of the theme page: the header with a reset button
// while a scale other than 1 is used, the Follow system / Custom toggle, and
// a card with a sample laid out at the shown scale, its percent badge and
// the slider (80 % to 140 % in steps of 5 %), which is live only in Custom.
// A drag moves only the shown value; its end writes the scale once.

#include "app/models/appearance_props.h"
#include "app/views/theme/theme_style.h"

#include "platform/ui/controls/view.h"

#include <functional>
#include <optional>

class AnimatedSizeBox;
class Button;
class ElasticButton;
class FigureBadge;
class SegmentedToggle;
class Slider;
class TextScaleBox;
class TooltipText;

struct TextScaleItemContent
{
    TextScale setting;
    // The desktop's scale as given; the card clamps it.
    double systemScale = 1;

    friend bool operator==(const TextScaleItemContent &, const TextScaleItemContent &) = default;
};

class TextScaleItem final : public ui::View
{
public:
    explicit TextScaleItem(std::function<void(const TextScale &)> onChanged, QWidget *parent = nullptr,
                           const ThemePageStyle &st = defaultThemePage);
    ~TextScaleItem() override;

    void setContent(const TextScaleItemContent &content);
    [[nodiscard]] const TextScaleItemContent &content() const { return _content; }

    // The value shown now (the drag value during a drag).
    [[nodiscard]] double shownScale() const;

    [[nodiscard]] SegmentedToggle *toggle() const { return _toggle; }
    [[nodiscard]] Slider *slider() const { return _slider; }
    [[nodiscard]] FigureBadge *badge() const { return _badge; }
    [[nodiscard]] Button *resetButton() const { return _reset; }
    [[nodiscard]] AnimatedSizeBox *sampleBox() const { return _sampleBox; }
    [[nodiscard]] TextScaleBox *sampleScale() const { return _sampleScale; }
    [[nodiscard]] QWidget *sliderRow() const { return _sliderRow; }

protected:
    void lookChanged() override;

private:
    // Clears the drag value, then writes the result of `change`.
    void write(const std::function<TextScale(TextScale)> &change);
    void refresh();
    void restyle();

    const ThemePageStyle &_st;
    std::function<void(const TextScale &)> _onChanged;
    TextScaleItemContent _content;
    std::optional<double> _dragging;
    Button *_reset;
    ElasticButton *_resetBox;
    SegmentedToggle *_toggle;
    AnimatedSizeBox *_sampleBox;
    TextScaleBox *_sampleScale;
    TooltipText *_sampleTitle;
    TooltipText *_samplePreview;
    FigureBadge *_badge;
    QWidget *_sliderRow;
    TooltipText *_small;
    TooltipText *_large;
    Slider *_slider;
};
