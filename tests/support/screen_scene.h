#pragma once

// A window for golden-image tests of screens and kit widgets: a fixed look
// (one seed colour, DejaVu Sans, en_US), device pixel ratio 1, a manual frame
// clock with motion reduced, and a root cell container with the test's
// overrides, all handed down from the window through its scopes.
//
//   TEST(BootstrapScreen, FirstStart)
//   {
//       ScreenScene scene("bootstrap", {.overrides = {profilesProvider.overrideWithValue({})}});
//       scene.mount(new BootstrapScreen(&scene.window()), QSize(680, 580));
//       scene.expectLooksLike("first-start");          // tests/screens/golden/bootstrap/first-start.png
//       scene.setBrightness(colour::Brightness::dark);
//       scene.expectLooksLike("first-start-dark");
//   }
//
// A render that differs from its golden fails the test and leaves
// `<name>.actual.png` and `<name>.diff.png` (differing pixels in red) in
// `<build>/screens/<area>/`. With UPDATE_GOLDENS=1 in the environment the
// render becomes the golden instead; a golden it matches is left alone.
// The fonts are pinned by the GUI test main (a fontconfig file listing only
// the test fonts, the application font DejaVu Sans with light hinting).

#include "platform/cells/container.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"
#include "platform/ui/motion/motion.h"
#include "tests/support/golden_check.h"
#include "tests/support/image_diff.h"

#include <QImage>
#include <QList>
#include <QLocale>
#include <QMarginsF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class ScreenScene final
{
public:
    // The seed of the look unless a test asks for another.
    static constexpr colour::Argb kSeed = 0xFF6750A4;

    struct Options
    {
        QList<cells::Override> overrides;
        colour::Brightness brightness = colour::Brightness::light;
        colour::Argb seed = kSeed;
        double textScale = 1;
        QMarginsF safeArea;
        // The clock of the cell container; the system clock when null. It
        // must outlive the scene.
        cells::Clock *cellClock = nullptr;
        GoldenMode goldens = GoldenMode::fromEnvironment;
        // Where mismatches are written; `<build>/screens/<area>` when empty.
        QString outputDir;
    };

    // `area` names the folder of the goldens: tests/screens/golden/<area>/.
    explicit ScreenScene(QString area);
    ScreenScene(QString area, Options options);
    ~ScreenScene();
    ScreenScene(const ScreenScene &) = delete;
    ScreenScene &operator=(const ScreenScene &) = delete;

    // The theme every look of the scenes is made from.
    [[nodiscard]] static ui::ThemeContext themeOf(colour::Argb seed, colour::Brightness brightness);

    // Puts `widget` into the window (which takes it, replacing the widget
    // mounted before), sizes both to `size`, shows the window and settles.
    // A widget that watches cells from its constructor is made with the
    // window as its parent, so that it finds the container.
    template <class W>
    W *mount(W *widget, QSize size)
    {
        mountWidget(widget, size);
        return widget;
    }
    // A new size for the window and the mounted widget.
    void resize(QSize size);

    // A new look for the window: one repaint below, nothing rebuilt.
    void setBrightness(colour::Brightness brightness);
    void setSeed(colour::Argb seed);
    void setTextScale(double scale);
    void setSafeArea(QMarginsF insets);
    // A new look in `locale`, as the window's theme gives it after a
    // language change (the messages are the test's to load).
    void setLocale(QLocale locale);

    // Runs what waits: frames until nothing moves, posted events and late
    // deletions. Delays on the clock wait for `clock().advance(…)`.
    void settle();
    // Takes the platform's queued window events, settles and paints what
    // waits at once, as the window's next update would.
    void paintNow();
    // Settles and grabs the window at device pixel ratio 1 as ARGB32.
    [[nodiscard]] QImage render();
    // Settles, renders and compares with the golden `name` of the area;
    // adds a test failure (at the caller's line) when it differs. True when
    // it passed.
    bool expectLooksLike(const QString &name, const char *file = __builtin_FILE(), int line = __builtin_LINE());

    [[nodiscard]] GoldenFiles filesOf(const QString &name) const;

    [[nodiscard]] QWidget &window() { return *_window; }
    [[nodiscard]] QWidget *mounted() const { return _mounted; }
    [[nodiscard]] cells::ProviderContainer &container() { return *_container; }
    [[nodiscard]] ui::ManualFrameClock &clock() { return _clock; }
    [[nodiscard]] ui::FrameTicker &frames() { return _frames; }
    [[nodiscard]] ui::WindowScopes &scopes() { return *_scopes; }
    [[nodiscard]] const ui::Look &look() const { return *_scopes->look(); }

private:
    void mountWidget(QWidget *widget, QSize size);
    void applyLook();

    QString _area;
    Options _options;
    QLocale _previousLocale;
    QLocale _locale{QLocale::English, QLocale::UnitedStates};
    ui::MotionScope _motion{true};
    ui::ManualFrameClock _clock;
    ui::FrameTicker _frames{_clock};
    std::unique_ptr<cells::ProviderContainer> _container;
    // Declared last: the window and every widget in it go before the
    // container, the ticker and the clock they use.
    std::unique_ptr<QWidget> _window;
    ui::WindowScopes *_scopes = nullptr;
    QPointer<QWidget> _mounted;
};
