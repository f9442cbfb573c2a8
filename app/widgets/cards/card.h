#pragma once

// The one card surface of the application, its header row, the round check
// badge, and the focus marker that keeps a widget out of Tab traversal.
//
// - CommonCard: a pressable filled or outlined surface whose colours, border
//   and superellipse shape follow its flags (type, selected, error, read
//   only), with an optional InfoHeader above its content. The surface and
//   border are painted anti-aliased by `paintCardSurface`, which painted
//   lists call without a widget; the content is a child inset by the
//   padding (Qt clips children only with an aliased mask).
// - InfoHeader: a glyph, a one-line label with its tooltip when cut, and
//   actions at the end.
// - SelectIcon: the inverse-primary round badge with a check.
// - SkipTraversalFocusNode: marks a widget that keeps Qt::StrongFocus for
//   clicks and arrows while Tab and Backtab pass over it.
//
//   auto *card = CommonCard::create({.type = CommonCardType::filled, .onPressed = [=] { open(); },
//                                    .info = Info{texts.network(), networkGlyph()}},
//                                   content);

#include "app/enum/settings_enums.h"
#include "app/models/glyph_record.h"
#include "app/widgets/style/card_style.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/controls/control.h"

#include <QList>
#include <QMarginsF>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class IconTheme;
class QVBoxLayout;

namespace ui {
class AnimationController;
}

struct Info
{
    QString label;
    std::optional<Glyph> glyph;

    friend bool operator==(const Info &, const Info &) = default;
};

// What the card surface is painted from.
struct CardAppearance
{
    CommonCardType type = CommonCardType::plain;
    bool isSelected = false;
    bool isError = false;
    // Without a press (and not read-only) the card shows the disabled look.
    bool pressable = true;
    bool readOnly = false;
};

struct CardColors
{
    QColor background;
    QColor foreground;
    QColor icon;
};

// The colour table of cards; disabled colours when the states say so and
// the card is not read-only.
[[nodiscard]] CardColors cardColorsOf(const ui::Look &look, const CardAppearance &appearance, ui::WidgetStates states);
// The border table: a 1 px side, or none; stronger while hovered, focused
// or pressed.
[[nodiscard]] std::optional<QColor> cardBorderOf(const ui::Look &look, const CardAppearance &appearance,
                                                 ui::WidgetStates states);
// Paints the surface, the state overlay and the border of a card in `rect`.
void paintCardSurface(QPainter &painter, const ui::Look &look, const CardAppearance &appearance,
                      ui::WidgetStates states, const ui::BorderRadius &shape, const QRectF &rect);

struct CommonCardOptions
{
    CommonCardType type = CommonCardType::plain;
    std::function<void()> onPressed;
    std::optional<QMarginsF> padding;
    std::optional<Info> info;
    std::optional<QMarginsF> infoPadding;
    // 16 when neither this nor `shape` is given; `shape` wins.
    std::optional<double> radius;
    std::optional<ui::BorderRadius> shape;
    std::shared_ptr<ui::WidgetStatesController> interactionStates;
    bool isSelected = false;
    bool isError = false;
    bool readOnly = false;
    bool enterAnimation = false;
    bool arrowEntersContent = false;
    bool skipTraversal = false;
};

class CommonCard final : public ui::Control
{
public:
    CommonCard(CommonCardOptions options, QWidget *child, QWidget *parent = nullptr,
               const CardStyle &st = defaultCard);
    ~CommonCard() override;

    // The card, inside a FadeScaleEnterBox when `enterAnimation` is set.
    [[nodiscard]] static QWidget *create(CommonCardOptions options, QWidget *child, QWidget *parent = nullptr);

    [[nodiscard]] const CommonCardOptions &options() const { return _options; }
    [[nodiscard]] CardAppearance appearance() const;
    [[nodiscard]] ui::BorderRadius shape() const;
    [[nodiscard]] CardColors colors() const;
    [[nodiscard]] std::optional<QColor> border() const;
    [[nodiscard]] QWidget *child() const { return _child; }

    void setSelected(bool selected);
    void setError(bool error);
    // A read-only card keeps its enabled colours and takes no press.
    void setReadOnly(bool readOnly);
    void setOnPressed(std::function<void()> onPressed);
    void setShape(std::optional<ui::BorderRadius> shape);

protected:
    void activate() override;
    void widgetStatesChanged() override;
    void lookChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshContentTheme();
    void applyPressable();
    bool handleArrowRight();

    const CardStyle &_st;
    CommonCardOptions _options;
    QPointer<QWidget> _child;
    IconTheme *_iconTheme;
    class InfoHeader *_infoHeader = nullptr;
};

class InfoHeader final : public ui::View
{
public:
    InfoHeader(Info info, QList<QWidget *> actions = {}, std::optional<QMarginsF> padding = std::nullopt,
               std::optional<double> actionsSpacing = std::nullopt, QWidget *parent = nullptr);

    // The padding in effect: the given one or the base insets, 8 (scaled)
    // less at the top and bottom when there are actions.
    [[nodiscard]] QMarginsF effectivePadding() const;
    // The colour of the label and the glyph; none: the section-header
    // colours. Styles them again from the header's look either way; the
    // card calls this for its selection and each new look.
    void setContentColor(std::optional<QColor> color);
    // A label wider than its room is set smaller, down to three quarters of
    // its style's size, before it is cut (a card header of fixed width).
    void setLabelFits(bool fits);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void restyle();
    // The label's size that fits its present width, and styles it with it.
    void fitLabel();
    // That size, without styling.
    [[nodiscard]] std::optional<double> fittedSize() const;
    // The label's text in its style at the fitted size.
    void setLabelContent();
    [[nodiscard]] ui::TextStyle labelStyle() const;
    void lookChanged() override;

    Info _info;
    std::optional<QColor> _contentColor;
    bool _fitsLabel = false;
    // The fitted font size; none: the style's own.
    std::optional<double> _fittedSize;
    class GlyphIcon *_icon = nullptr;
    class TooltipText *_label = nullptr;
    bool _hasActions;
    std::optional<QMarginsF> _padding;
    // The look the glyph and the label were last styled with.
    ui::LookPtr _styledLook;
    class QHBoxLayout *_row;
    QWidget *_actionsBox = nullptr;
};

// The size a one-line label of `style` takes to fit `room`: a whole pixel
// below the style's, down to three quarters of it; none when it fits at its
// own size. What does not fit at the floor is cut at the floor.
[[nodiscard]] std::optional<double> fittedLabelSize(const ui::Look &look, const QString &text,
                                                    const ui::TextStyle &style, double room);
// `style` at that size, its line as high as before.
[[nodiscard]] ui::TextStyle fittedLabelStyle(ui::TextStyle style, std::optional<double> size, double textScale);

// The round inverse-primary badge with a check; colour changes cross-fade
// over 200 ms.
class SelectIcon final : public ui::View
{
public:
    explicit SelectIcon(QWidget *parent = nullptr);
    ~SelectIcon() override;

    [[nodiscard]] QSize sizeHint() const override { return {24, 24}; }

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _from;
    QColor _to;
    std::unique_ptr<ui::AnimationController> _fade;
};

// The marker of widgets that hold focus without being stops of Tab
// traversal (nor of directional traversal, which reads the same mark).
class SkipTraversalFocusNode final
{
public:
    static void mark(QWidget *widget, bool skip = true);
    [[nodiscard]] static bool isMarked(const QWidget *widget);
    // The next (previous) widget after `from` in its window's focus chain
    // that Tab may stop on: enabled, visible, taking Tab focus and unmarked.
    [[nodiscard]] static QWidget *nextInTraversal(QWidget *from, bool forward);
};
