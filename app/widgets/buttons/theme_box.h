#pragma once

// Theme wrappers that screens put around groups of controls.
//
// CommonMinFilledButtonTheme and CommonMinIconButtonTheme make the filled
// buttons or the icon buttons below them dense: small padding, density −2
// (8 less in both directions than the default minimum) and a tap target
// shrunk to the visible size. Every other property comes from the
// surrounding button theme, and follows it when it changes.
//
//   auto *dense = new CommonMinFilledButtonTheme;
//   dense->setChild(retryButton);
//
// PrimaryColorBox re-themes its child with the colour scheme made from a
// seed colour (none: the system's dynamic colour). The kit reads no cell:
// the scheme comes from the generator of the nearest
// ColorSchemeGeneratorScope, which the application root fills from its
// scheme cells (variant and pure black from the theme settings, the user's
// own primary ignored). Without a generator the seed makes a tonal-spot
// scheme directly.

#include "app/models/glyph_record.h"
#include "app/widgets/style/button_style.h"
#include "platform/ui/controls/control.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/look/look.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/controls/view.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace ui {
class AnimationController;
class CurvedAnimation;
} // namespace ui

namespace themebox {

// A view around one child, which fills it and gives it its size.
class SingleChildBox : public ui::View
{
public:
    // Takes `child`, laid out to fill the box.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    using View::View;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> _child;
};

// A view that hands its child its own button styles laid over the
// surrounding ones.
class DenseButtonTheme : public SingleChildBox
{
public:
    // The data the buttons below see, for tests.
    [[nodiscard]] ButtonThemeData data() const { return _scope->value(); }

protected:
    explicit DenseButtonTheme(QWidget *parent);
    [[nodiscard]] virtual ButtonThemeData ownData() const = 0;
    // Reads the surrounding theme; call from the end of the constructor.
    void follow();

    void lookChanged() override;

private:
    void refresh();

    ButtonThemeScope *_scope;
    ButtonThemeData _surrounding;
};

} // namespace themebox

class CommonMinFilledButtonTheme final : public themebox::DenseButtonTheme
{
public:
    explicit CommonMinFilledButtonTheme(QWidget *parent = nullptr);

protected:
    [[nodiscard]] ButtonThemeData ownData() const override;
};

class CommonMinIconButtonTheme final : public themebox::DenseButtonTheme
{
public:
    explicit CommonMinIconButtonTheme(QWidget *parent = nullptr);

protected:
    [[nodiscard]] ButtonThemeData ownData() const override;
};

// The scheme for a seed (none: the dynamic colour) in a brightness.
using ColorSchemeGenerator = std::function<colour::ColorScheme(std::optional<colour::Argb>, colour::Brightness)>;

class ColorSchemeGeneratorScope final : public ui::InheritedScope<ColorSchemeGeneratorScope, ColorSchemeGenerator>
{
public:
    using InheritedScope::InheritedScope;
    // Functions do not compare: every new value notifies.
    static bool updateShouldNotify(const ColorSchemeGenerator &, const ColorSchemeGenerator &) { return true; }
};

class PrimaryColorBox final : public themebox::SingleChildBox
{
public:
    explicit PrimaryColorBox(std::optional<colour::Argb> primaryColor = std::nullopt, QWidget *parent = nullptr);

    void setPrimaryColor(std::optional<colour::Argb> primaryColor);
    [[nodiscard]] std::optional<colour::Argb> primaryColor() const { return _primaryColor; }

    // The look the child paints with.
    [[nodiscard]] ui::LookPtr innerLook() const { return _lookScope->value(); }

protected:
    void lookChanged() override;

private:
    void refresh();

    std::optional<colour::Argb> _primaryColor;
    ColorSchemeGenerator _generator;
    ui::LookScope *_lookScope;
};

namespace themebox {
class SwatchDisc;
} // namespace themebox

// A 48 px round swatch previewing the scheme of one seed colour (none: the
// dynamic colour, marked with a pipette badge): the primary on the left
// half, secondary over tertiary on the right. Selected, a 2 px ring in the
// page's primary surrounds the disc, inset by 5 px, and a check badge grows
// in; both run 200 ms.
class ColorSchemeBox final : public ui::Control
{
public:
    explicit ColorSchemeBox(std::optional<colour::Argb> primaryColor = std::nullopt, QWidget *parent = nullptr);
    ~ColorSchemeBox() override;

    // Rings the box and pops the check in over the kit's duration, or at once.
    void setSelected(bool selected, ui::Anim anim = ui::Anim::animated);
    [[nodiscard]] bool isSelected() const { return _selected; }
    void onPressed(std::function<void()> fn) { _onPressed = std::move(fn); }

    // The motion now: the disc's inset (0..5), the check's scale (0..1).
    [[nodiscard]] double inset() const;
    [[nodiscard]] double checkScale() const;
    [[nodiscard]] QColor ringColor() const;
    [[nodiscard]] PrimaryColorBox *schemeBox() const { return _schemeBox; }

    // The pipette on the 24-unit grid.
    [[nodiscard]] static const Glyph &pipetteGlyph();

    [[nodiscard]] QSize sizeHint() const override { return {defaultThemeBox.size, defaultThemeBox.size}; }

protected:
    void activate() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _selected = false;
    std::function<void()> _onPressed;
    std::unique_ptr<ui::AnimationController> _ring;
    std::unique_ptr<ui::CurvedAnimation> _ringCurve;
    std::unique_ptr<ui::AnimationController> _check;
    std::unique_ptr<ui::CurvedAnimation> _checkCurve;
    PrimaryColorBox *_schemeBox;
    themebox::SwatchDisc *_disc;
};
