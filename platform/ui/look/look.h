#pragma once

// The look a widget paints itself from, handed down the widget tree: the
// colour scheme, the type scale, the text scale, the locale, the text
// measurer and the cache of derived colours of one theme.
//
// A window carries one LookScope (filled by the theme publishing of the
// window, or by a test); every ui::View finds the nearest one. Colours are
// read by role at paint time, so a new theme (a brightness switch) is one
// repaint of the tree and rebuilds nothing:
//
//   void paintEvent(QPaintEvent *) override
//   {
//       QPainter p(this);
//       p.fillRect(rect(), look().color(&colour::ColorScheme::surfaceContainer));
//       p.setFont(look().textTheme().bodyMedium.font(look().textScale()));
//   }
//
// A look is immutable apart from its caches (measurer, derived colours),
// which belong to it alone: a new theme is a new Look with empty caches.
// Code without a widget reads the look published last (`Look::current()`).

#include "platform/ui/scope/scope.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/look/theme_context.h"

#include <QColor>
#include <QSizeF>

#include <functional>
#include <memory>

class CommonTheme;
class Measure;

namespace ui {

// A colour role of the scheme: `&colour::ColorScheme::primary`.
using ColorRole = colour::Argb colour::ColorScheme::*;

class Look final
{
public:
    // The lowest and highest text scale the application uses.
    static constexpr double kMinTextScale = 0.8;
    static constexpr double kMaxTextScale = 1.4;

    // A light look from a fixed seed in the default font, text scale 1: what
    // a widget outside any window with a look paints with.
    Look();
    // `textScale` is used as given (the theme publishing clamps it).
    Look(ThemeContext theme, double textScale);
    ~Look();
    Look(const Look &) = delete;
    Look &operator=(const Look &) = delete;

    [[nodiscard]] const ThemeContext &theme() const { return _theme; }
    [[nodiscard]] const colour::ColorScheme &scheme() const { return _theme.colorScheme; }
    [[nodiscard]] const TextTheme &textTheme() const { return _theme.textTheme; }
    [[nodiscard]] const QLocale &locale() const { return _theme.locale; }
    [[nodiscard]] colour::Brightness brightness() const { return _theme.brightness(); }
    [[nodiscard]] bool isDark() const { return brightness() == colour::Brightness::dark; }
    [[nodiscard]] double textScale() const { return _textScale; }

    [[nodiscard]] QColor color(ColorRole role) const;

    // The measurer and the derived colours of this look; caches, so not
    // const in what they give.
    [[nodiscard]] Measure &measure() const { return *_measure; }
    [[nodiscard]] CommonTheme &common() const { return *_common; }

    // Sizes that follow the text scale: `ap` grows half as fast as the
    // text, `mAp` the same but never above the value.
    [[nodiscard]] double ap(double value) const;
    [[nodiscard]] double mAp(double value) const;

    // The look published last, else the default one.
    [[nodiscard]] static std::shared_ptr<const Look> current();
    // Makes `look` the current one (null: back to the default).
    static void setCurrent(std::shared_ptr<const Look> look);

    [[nodiscard]] static double clampTextScale(double scale);

private:
    ThemeContext _theme;
    double _textScale;
    std::unique_ptr<Measure> _measure;
    std::unique_ptr<CommonTheme> _common;
};

using LookPtr = std::shared_ptr<const Look>;

// The look of the widgets below its host. A new look notifies its readers
// (an equal pointer does not).
class LookScope final : public InheritedScope<LookScope, LookPtr>
{
public:
    using InheritedScope::InheritedScope;

    static bool updateShouldNotify(const LookPtr &old, const LookPtr &now) { return old != now; }

    // The nearest look above `reader` with `reader` registered, else the
    // current one.
    [[nodiscard]] static LookPtr of(QWidget *reader);
};

// The size of the window's content area, as the window's layout gives it.
class ViewSizeScope final : public InheritedScope<ViewSizeScope, QSizeF>
{
public:
    using InheritedScope::InheritedScope;
    // Empty without a scope.
    [[nodiscard]] static QSizeF of(QWidget *reader);
};

// What a window's theme publishing does: hands a look and the view size
// down from the window, and keeps the view size in step with the window.
//
//   auto *scopes = new WindowScopes(&window, look);
//   scopes->onViewSize([](QSizeF size) { themeAction->updateViewSize(size); });
//   scopes->setLook(makeLook(theme, settings.textScale));   // one repaint below
class WindowScopes final : public QObject
{
public:
    // Makes the window's LookScope, ViewSizeScope and SafeAreaScope and
    // publishes `look` as the current one.
    WindowScopes(QWidget *window, LookPtr look);
    ~WindowScopes() override;

    [[nodiscard]] QWidget *window() const { return _window; }
    [[nodiscard]] const LookPtr &look() const;

    // A new look for the whole window (and the current one).
    void setLook(LookPtr look);
    // The theme at `textScale`, clamped, as a new look.
    void setTheme(ThemeContext theme, double textScale);
    void setSafeArea(QMarginsF insets);
    // Called after each change of the window's size, with the new size.
    void onViewSize(std::function<void(QSizeF)> fn);

    [[nodiscard]] static WindowScopes *of(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_window;
    LookScope *_look;
    ViewSizeScope *_viewSize;
    SafeAreaScope *_safeArea;
    std::function<void(QSizeF)> _onViewSize;
};

} // namespace ui
