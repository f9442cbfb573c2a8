/*
 * Hosts one widget in a window with its own look, frame clock and cell container, and compares the
 * rendered window with stored images. The setters keep their value in the scene and push a new
 * theme or safe area through the window's scopes; painting waits for a later paint or render.
 * Settling alternates posted events with clock frames until no frame is wanted, and mounting,
 * painting and rendering go through it, so that an image shows a state at rest.
 */
#include "tests/support/screen_scene.h"

#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/scope/scopes.h"

#include <QCoreApplication>
#include <QPixmap>

#include <gtest/gtest.h>

ScreenScene::ScreenScene(QString area)
    : ScreenScene(std::move(area), Options{})
{
}

ScreenScene::ScreenScene(QString area, Options options)
    : _area(std::move(area))
    , _options(std::move(options))
    , _container(std::make_unique<cells::ProviderContainer>(_options.overrides, _options.cellClock))
    , _window(std::make_unique<QWidget>())
{
    // This default is process-wide. `_previousLocale` was default-constructed before this body
    // ran, so it holds the earlier default, which the destructor puts back.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    new ui::FrameTickerScope(_window.get(), &_frames);
    cells::provideContainer(_window.get(), *_container);
    _scopes = new ui::WindowScopes(
        _window.get(), std::make_shared<const ui::Look>(themeOf(_options.seed, _options.brightness),
                                                        ui::Look::clampTextScale(_options.textScale)));
    _scopes->setSafeArea(_options.safeArea);
}

ScreenScene::~ScreenScene()
{
    // The widgets go while the look is still set; only then is the current look cleared.
    _window.reset();
    ui::Look::setCurrent(nullptr);
    QLocale::setDefault(_previousLocale);
}

ui::ThemeContext ScreenScene::themeOf(colour::Argb seed, colour::Brightness brightness)
{
    ui::ThemeContext theme;
    // The colour scheme comes first because the text theme takes its colour from `onSurface`.
    theme.colorScheme = colour::ColorScheme::fromSeed(seed, brightness, colour::SchemeVariant::tonalSpot);
    theme.textTheme =
        ui::TextTheme::standard({QStringLiteral("DejaVu Sans")}, ui::toQColor(theme.colorScheme.onSurface));
    theme.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return theme;
}

void ScreenScene::mountWidget(QWidget *widget, QSize size)
{
    // Mounting the same widget again keeps it. A different one is deleted at once, not by a posted
    // deletion.
    if (_mounted && _mounted != widget)
        delete _mounted.data();
    _mounted = widget;
    widget->setParent(_window.get());
    // Changing the parent hides a widget, so it is shown again explicitly.
    widget->show();
    resize(size);
    _window->show();
    settle();
}

void ScreenScene::resize(QSize size)
{
    // This does not settle; mounting does so afterwards, and a test that resizes gets it with the
    // next settle or render.
    if (_mounted)
        _mounted->setGeometry(QRect(QPoint(0, 0), size));
    _window->resize(size);
}

void ScreenScene::setBrightness(colour::Brightness brightness)
{
    _options.brightness = brightness;
    applyLook();
}

void ScreenScene::setSeed(colour::Argb seed)
{
    _options.seed = seed;
    applyLook();
}

void ScreenScene::setTextScale(double scale)
{
    _options.textScale = scale;
    applyLook();
}

void ScreenScene::setSafeArea(QMarginsF insets)
{
    _options.safeArea = insets;
    _scopes->setSafeArea(insets);
}

void ScreenScene::setLocale(QLocale locale)
{
    _locale = std::move(locale);
    applyLook();
}

void ScreenScene::applyLook()
{
    // The whole theme is rebuilt from the stored values, so that one setter keeps what the others
    // set. `themeOf` gives en_US, which the scene's own locale then replaces.
    ui::ThemeContext theme = themeOf(_options.seed, _options.brightness);
    theme.locale = _locale;
    _scopes->setTheme(std::move(theme), _options.textScale);
}

void ScreenScene::settle()
{
    // Posted events may start motion and the end of motion may post events
    // (a layout request, a late deletion), so both run until neither has
    // anything left; the bound keeps an endless animation from hanging.
    for (int round = 0; round < 16; ++round) {
        QCoreApplication::sendPostedEvents();
        // Deletions requested at this same loop level are left queued by the general call, so they
        // are asked for by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!_clock.framesWanted())
            break;
        _clock.settle();
    }
}

void ScreenScene::paintNow()
{
    // The platform queues the window's exposure and activation for the event
    // loop; until they are delivered, no paint reaches the window.
    QCoreApplication::processEvents();
    settle();
    // Sent directly, so that the painting happens within this call and not on a later turn of the
    // event loop.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(_window.get(), &request);
}

QImage ScreenScene::render()
{
    settle();
    if (_window->devicePixelRatioF() != 1.0)
        ADD_FAILURE() << "the window renders at device pixel ratio " << _window->devicePixelRatioF()
                      << "; goldens are at 1";
    QImage image = _window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    return image;
}

GoldenFiles ScreenScene::filesOf(const QString &name) const
{
    // A given output folder is used as it stands, without the area. Otherwise area "a" and name
    // "b" give "a/b.actual.png" and "a/b.diff.png" under the output folder, beside the golden
    // "a/b.png" in its own.
    const QString output = _options.outputDir.isEmpty()
                               ? QStringLiteral(LARKMOOR_SCREEN_OUTPUT_DIR "/") + _area
                               : _options.outputDir;
    return GoldenFiles{
        .golden = QStringLiteral(LARKMOOR_GOLDEN_DIR "/") + _area + QLatin1Char('/') + name + QStringLiteral(".png"),
        .actual = output + QLatin1Char('/') + name + QStringLiteral(".actual.png"),
        .diff = output + QLatin1Char('/') + name + QStringLiteral(".diff.png"),
    };
}

bool ScreenScene::expectLooksLike(const QString &name, const char *file, int line)
{
    const GoldenCheck check = checkGolden(render(), filesOf(name), _options.goldens);
    // The failure is not fatal: the test goes on and can compare its further images.
    if (!check.passed)
        ADD_FAILURE_AT(file, line)
            << "screen " << _area.toStdString() << '/' << name.toStdString() << ": " << check.message.toStdString();
    return check.passed;
}
