#pragma once

// The leading tile of a profile row: a 40 x 40 picture of where the profile
// comes from (a remote subscription, a local file, a profile composed in
// the app), tinted by its kind. A remote profile whose subscription reports
// its traffic shows a cloud that fills like a glass with the share left;
// changes of that share run over 300 ms on the frame ticker.
//
// The art is drawn on a 40 x 40 unit grid (x right, y down), scaled by the
// painter to the tile.
//
//   auto *tile = new SourceIcon({.kind = SourceKind::remote, .usage = info.usage(),
//                                .tooltip = texts.subscriptionInfo()}, [=] { showInfo(); }, row);

#include "app/widgets/style/pictures_style.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/controls/view.h"

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class Button;
class QPainter;

namespace ui {
class AnimationController;
}

enum class SourceKind { remote, file, custom };

// The cloud of a remote profile: three circles on a flat bottom at y = 30.
// Built once per process.
[[nodiscard]] const QPainterPath &sourceCloudPath();
// The cloud with a round notch at its lower right for the badge glyph.
[[nodiscard]] const QPainterPath &sourceBadgedCloudPath();

// The water inside the cloud at `level` (0 empty, 1 full): a surface from
// the cloud's left to its right edge whose wave is highest at half.
[[nodiscard]] QPainterPath sourceWaterPath(double level);

// The tint of a kind: remote primary, file tertiary, custom secondary.
[[nodiscard]] QColor tintOf(SourceKind kind, const colour::ColorScheme &scheme);

// The picture of one kind, with the used share of a remote subscription
// (none: the badged cloud).
struct SourceArtPainter
{
    SourceKind kind = SourceKind::remote;
    colour::ColorScheme scheme;
    std::optional<double> usage;

    // Scales the 40-unit grid by the width of `size` / 40 and draws from
    // the top left.
    void paint(QPainter &painter, QSizeF size) const;
    [[nodiscard]] bool shouldRepaint(const SourceArtPainter &previous) const;
};

struct SourceIconContent
{
    SourceKind kind = SourceKind::remote;
    // The used share of the subscription's traffic, 0..1.
    std::optional<double> usage;
    std::optional<QString> tooltip;

    friend bool operator==(const SourceIconContent &, const SourceIconContent &) = default;
};

class SourceIcon final : public ui::View
{
public:
    // With `onTap` the tile is an icon button with the content's tooltip.
    explicit SourceIcon(SourceIconContent content, std::function<void()> onTap = {}, QWidget *parent = nullptr);
    ~SourceIcon() override;

    void setContent(SourceIconContent content);
    void setOnTap(std::function<void()> onTap);
    [[nodiscard]] const SourceIconContent &content() const { return _content; }

    // The share shown now (it trails the content's while it animates).
    [[nodiscard]] std::optional<double> shownUsage() const;
    [[nodiscard]] bool isAnimating() const;
    // The button over the tile; null without a tap.
    [[nodiscard]] Button *button() const;
    // The painter of the picture shown now.
    [[nodiscard]] SourceArtPainter artPainter() const;

    [[nodiscard]] QSize sizeHint() const override { return {defaultSourceIcon.side, defaultSourceIcon.side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshButton();

    SourceIconContent _content;
    std::function<void()> _onTap;
    std::unique_ptr<ui::AnimationController> _usage;
    double _from = 0;
    double _to = 0;
    QPointer<Button> _button;
};
