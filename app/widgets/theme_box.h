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

#include "app/widgets/button_style.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/look.h"
#include "platform/ui/scopes.h"
#include "platform/ui/view.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace themebox {

// A view that hands its child its own button styles laid over the
// surrounding ones.
class DenseButtonTheme : public ui::View
{
public:
    // Takes `child`, laid out to fill the theme.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    // The data the buttons below see, for tests.
    [[nodiscard]] ButtonThemeData data() const { return _scope->value(); }

protected:
    explicit DenseButtonTheme(QWidget *parent);
    [[nodiscard]] virtual ButtonThemeData ownData() const = 0;
    // Reads the surrounding theme; call from the end of the constructor.
    void follow();

    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    ButtonThemeScope *_scope;
    ButtonThemeData _surrounding;
    QPointer<QWidget> _child;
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

class PrimaryColorBox final : public ui::View
{
public:
    explicit PrimaryColorBox(std::optional<colour::Argb> primaryColor = std::nullopt, QWidget *parent = nullptr);

    void setPrimaryColor(std::optional<colour::Argb> primaryColor);
    [[nodiscard]] std::optional<colour::Argb> primaryColor() const { return _primaryColor; }
    // Takes `child`, laid out to fill the box.
    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return _child; }

    // The look the child paints with.
    [[nodiscard]] ui::LookPtr innerLook() const { return _lookScope->value(); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    std::optional<colour::Argb> _primaryColor;
    ColorSchemeGenerator _generator;
    ui::LookScope *_lookScope;
    QPointer<QWidget> _child;
};
