#pragma once

// The manager layer that fills the window's look (ui::LookScope, and
// ui::Look::current() for code without a widget) from the theme cells: the
// colour scheme of the current brightness, the text theme, the loaded
// locale and the text scale, with a new text measurer and theme object
// whenever the theme or the scale changes. It also answers the view-mode
// question for code outside a window (`ui::setMobileViewSource`), reports
// every size of the window's content to `ThemeAction::updateViewSize` and
// hands the window's insets down with an oversized top inset replaced. It
// shows its one child unchanged.

#include "app/models/appearance_props.h"

#include "platform/ui/look/look.h"

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

// The text scale of the application: the user's scale when enabled, else
// the platform's factor, clamped to 0.8 .. 1.4.
[[nodiscard]] double appTextScaleFactor(const TextScale &setting, double platformFactor);

// A top inset above 30 % of the view's height becomes 20; others stay.
[[nodiscard]] double mediaTopInset(double top, double viewHeight);

class ThemeManager : public QWidget
{
public:
    // The platform's text scale factor. Without one the manager follows
    // `systemTextScaleProvider`, which the desktop's text-scale reader keeps.
    using PlatformTextScale = std::function<double()>;

    // The look goes on `window` (the main window), whose scopes it makes
    // unless they exist; `container` must outlive the manager.
    ThemeManager(cells::ProviderContainer &container, QWidget *window, QWidget *child,
                 PlatformTextScale platformTextScale = {}, QWidget *parent = nullptr);
    ~ThemeManager() override;

    // Runs just before the window's look changes, while it still shows the
    // old one (the root's cross-fade takes its snapshot there).
    void setBeforeLookChange(std::function<void()> hook);

    // The window's insets as the platform gives them.
    void setSafeArea(QMarginsF insets);

    [[nodiscard]] ui::WindowScopes &scopes() const { return *_scopes; }

private:
    void publishSafeArea();

    cells::ProviderContainer &_container;
    QPointer<ui::WindowScopes> _scopes;
    PlatformTextScale _platformTextScale;
    QMarginsF _safeArea;
    std::function<void()> _beforeLookChange;
    std::unique_ptr<cells::Subscription> _look;
    std::unique_ptr<cells::Subscription> _windowControls;
};
