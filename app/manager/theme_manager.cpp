#include "app/manager/theme_manager.h"

#include "app/screen_support/font_fallback.h"
#include "app/manager/manager_layer.h"
#include "app/actions/theme_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/theme_state.h"
#include "app/providers/state/system_text_scale.h"
#include "app/widgets/scaffold/window_controls.h"

#include "platform/cells/cells.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"
#include "platform/ui/route/ui_navigation.h"


namespace theme_manager_detail {

// The manager whose hooks are installed: a rebuilt root makes its new
// manager before the old one goes, and the old one must not clear them.
ThemeManager *hooksOwner = nullptr;

} // namespace theme_manager_detail

double appTextScaleFactor(const TextScale &setting, double platformFactor)
{
    return ui::Look::clampTextScale(setting.enable ? setting.scale : platformFactor);
}

double mediaTopInset(double top, double viewHeight)
{
    return top > viewHeight * 0.3 ? 20.0 : top;
}

ThemeManager::ThemeManager(cells::ProviderContainer &container, QWidget *window, QWidget *child,
                           PlatformTextScale platformTextScale, QWidget *parent)
    : QWidget(parent)
    , _container(container)
    , _scopes(ui::WindowScopes::of(window))
    , _platformTextScale(std::move(platformTextScale))
{
    showChildOnly(this, child);
    if (!_scopes)
        _scopes = new ui::WindowScopes(window, ui::Look::current());
    _scopes->onViewSize([this](QSizeF size) {
        _container.read(themeActionProvider)->updateViewSize(ViewSize{.width = size.width(), .height = size.height()});
        publishSafeArea();
    });
    ui::setMobileViewSource([this](const QWidget *) { return _container.read(isMobileViewProvider); });
    theme_manager_detail::hooksOwner = this;
    _look = std::make_unique<cells::Subscription>(container.effect(
        [this](cells::Ref &ref) {
            ui::ThemeContext theme;
            theme.colorScheme =
                ref.watch(genColorSchemeProvider(ColorSchemeKey{.brightness = ref.watch(currentBrightnessProvider)}));
            const ThemeProps props = ref.watch(themeSettingProvider);
            theme.locale = ref.watch(loadedLocaleProvider).value_or(QLocale());
            // A chosen family (else the kit's UI family) falls back on the
            // system font and the Han font of the chosen locale, then of
            // the platform's locales.
            QStringList tags{theme.locale.bcp47Name()};
            tags.append(QLocale::system().uiLanguages());
            const QStringList families = appFontFamilies(props.fontFamily, tags);
            theme.textTheme = ui::TextTheme::standard(families, ui::toQColor(theme.colorScheme.onSurface));
            const double platform =
                _platformTextScale ? _platformTextScale() : ref.watch(systemTextScaleProvider);
            const double scale = appTextScaleFactor(props.textScale, platform);
            // An equal theme at an equal scale keeps its measurer and caches.
            if (!_scopes)
                return;
            const ui::LookPtr &now = _scopes->look();
            if (now && now->theme() == theme && now->textScale() == scale)
                return;
            if (now && _beforeLookChange)
                _beforeLookChange();
            _scopes->setTheme(std::move(theme), scale);
        },
        QStringLiteral("window look")));
    // The app bar keeps clear of the window's traffic-light controls from
    // the OS major version on; a rebuilt root reuses the window's scope.
    WindowControlsScope *controls = WindowControlsScope::nearest(child);
    if (!controls || controls->host() != window)
        controls = new WindowControlsScope(window, 0);
    _windowControls = std::make_unique<cells::Subscription>(container.effect(
        [controls = QPointer<WindowControlsScope>(controls)](cells::Ref &ref) {
            const int version = int(ref.watch(versionProvider));
            if (controls)
                controls->setValue(version);
        },
        QStringLiteral("window controls")));
}

ThemeManager::~ThemeManager()
{
    _windowControls.reset();
    _look.reset();
    if (theme_manager_detail::hooksOwner != this)
        return;
    theme_manager_detail::hooksOwner = nullptr;
    ui::setMobileViewSource({});
    if (_scopes)
        _scopes->onViewSize({});
}

void ThemeManager::setBeforeLookChange(std::function<void()> hook)
{
    _beforeLookChange = std::move(hook);
}

void ThemeManager::setSafeArea(QMarginsF insets)
{
    _safeArea = insets;
    publishSafeArea();
}

void ThemeManager::publishSafeArea()
{
    if (!_scopes)
        return;
    QMarginsF insets = _safeArea;
    insets.setTop(mediaTopInset(insets.top(), _scopes->window()->height()));
    _scopes->setSafeArea(insets);
}
