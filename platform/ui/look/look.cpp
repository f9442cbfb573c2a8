/*
 * Builds looks and hands them out along two paths: a LookScope for widgets and a single current
 * slot for code without one. WindowScopes feeds both, so a new theme becomes a fresh Look, then
 * the current one, then the scope's value. Readers fall back from scope to slot to a default look.
 * Window resizes travel separately, through an event filter into the view size scope.
 */
#include "platform/ui/look/look.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/common_theme.h"
#include "platform/ui/look/measure.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace ui {

namespace {

// The seed of the look outside any window with one of its own.
constexpr colour::Argb kDefaultSeed = 0xFF6750A4;

ThemeContext defaultTheme()
{
    ThemeContext theme;
    theme.colorScheme = colour::ColorScheme::fromSeed(kDefaultSeed, colour::Brightness::light,
                                                      colour::SchemeVariant::tonalSpot);
    theme.textTheme = TextTheme::standard({}, toQColor(theme.colorScheme.onSurface));
    theme.locale = QLocale();
    return theme;
}

LookPtr &currentSlot()
{
    static LookPtr slot;
    return slot;
}

// Built on the first request rather than at program start, then shared by later callers.
const LookPtr &defaultLook()
{
    static const LookPtr look = std::make_shared<const Look>();
    return look;
}

} // namespace

Look::Look()
    : Look(defaultTheme(), 1)
{
}

// The caches are built from `_theme`, since the parameter has been moved from by then. This relies
// on `_theme` being declared before them.
Look::Look(ThemeContext theme, double textScale)
    : _theme(std::move(theme))
    , _textScale(textScale)
    , _measure(std::make_unique<Measure>(Measure::of(_theme, textScale)))
    , _common(std::make_unique<CommonTheme>(_theme, textScale))
{
}

// Defined here, where Measure and CommonTheme are complete types, as their unique_ptr members
// need.
Look::~Look() = default;

QColor Look::color(ColorRole role) const
{
    return toQColor(_theme.colorScheme.*role);
}

double Look::ap(double value) const
{
    // At text scale 1.4 a value of 10 gives 12, at 0.8 it gives 9; mAp turns these into 10 and 9.
    return value * (1 + (_textScale - 1) * 0.5);
}

double Look::mAp(double value) const
{
    return std::min(ap(value), value);
}

LookPtr Look::current()
{
    const LookPtr &published = currentSlot();
    return published ? published : defaultLook();
}

void Look::setCurrent(LookPtr look)
{
    currentSlot() = std::move(look);
}

double Look::clampTextScale(double scale)
{
    // NaN counts as the plain scale.
    if (!(scale == scale))
        return 1;
    return std::clamp(scale, kMinTextScale, kMaxTextScale);
}

LookPtr LookScope::of(QWidget *reader)
{
    // A scope holding a null look counts as absent, though the reader has still been registered
    // with it.
    if (LookScope *scope = dependOn(reader); scope && scope->value())
        return scope->value();
    return Look::current();
}

QSizeF ViewSizeScope::of(QWidget *reader)
{
    const ViewSizeScope *scope = dependOn(reader);
    return scope ? scope->value() : QSizeF();
}

WindowScopes::WindowScopes(QWidget *window, LookPtr look)
    : QObject(window)
    , _window(window)
    , _look(new LookScope(window, look))
    , _viewSize(new ViewSizeScope(window, QSizeF(window->size())))
    , _safeArea(new SafeAreaScope(window, QMarginsF()))
{
    setObjectName(QStringLiteral("WindowScopes"));
    Look::setCurrent(std::move(look));
    window->installEventFilter(this);
}

// Reads `_look`, so the scope must still be alive here. A look published later by another window
// is a different pointer and stays current.
WindowScopes::~WindowScopes()
{
    // The look stays current only while its window carries it.
    if (Look::current() == _look->value())
        Look::setCurrent(nullptr);
}

const LookPtr &WindowScopes::look() const
{
    return _look->value();
}

void WindowScopes::setLook(LookPtr look)
{
    // Set before the scope, so a reader notified by the scope already finds the new look through
    // Look::current().
    Look::setCurrent(look);
    _look->setValue(std::move(look));
}

void WindowScopes::setTheme(ThemeContext theme, double textScale)
{
    setLook(std::make_shared<const Look>(std::move(theme), Look::clampTextScale(textScale)));
}

void WindowScopes::setSafeArea(QMarginsF insets)
{
    _safeArea->setValue(insets);
}

void WindowScopes::onViewSize(std::function<void(QSizeF)> fn)
{
    _onViewSize = std::move(fn);
}

WindowScopes *WindowScopes::of(const QWidget *window)
{
    // The class has no Q_OBJECT, so the type argument cannot tell it from other QObjects; the name
    // must be unique among the window's direct children.
    return window ? window->findChild<WindowScopes *>(QStringLiteral("WindowScopes"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool WindowScopes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize) {
        const QSizeF size(_window->size());
        // Updated before the callback runs, so code called from there reads the new size from the
        // scope too.
        _viewSize->setValue(size);
        if (_onViewSize)
            _onViewSize(size);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
