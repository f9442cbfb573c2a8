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

#include "app/widgets/button_style.h"
#include "platform/ui/view.h"

#include <QPointer>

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
