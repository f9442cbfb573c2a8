// A brightness switch of a window of 200 kit buttons (a new look through
// WindowScopes::setLook, then the whole window rendered into an image of its
// size), against a palette switch of a window of 200 QPushButtons of the same
// size, text and font in Qt's Fusion style, rendered the same way; side by
// side in the same iterations ("ratio_to_plain"; below 1 means the kit is
// faster). Each side alternates between a light and a dark theme prepared
// before timing.
//
// QWidget::render paints every button exactly once (checked before timing).
// On a shown window Qt 6.4's repaint manager paints a child a second time
// when an opaque ancestor (the window, the kit's surface) is invalidated
// before it, which both switches do; BM_KitVsPlainOnScreen measures that
// path (switch, then the update requests) and counts the paints per button.
#include "bench/helpers/gui_bench_main.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/look/look.h"
#include "platform/ui/controls/view.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kButtons = 200;
constexpr int kColumns = 10;
constexpr QSize kButtonSize(96, 40);
constexpr int kGap = 8;

QString labelOf(int index)
{
    static const std::array<QString, 10> labels = {
        QStringLiteral("Connect"), QStringLiteral("Update"), QStringLiteral("Test delay"), QStringLiteral("Import"),
        QStringLiteral("Export"),  QStringLiteral("Edit"),   QStringLiteral("Delete"),     QStringLiteral("Share"),
        QStringLiteral("Select"),  QStringLiteral("Refresh")};
    return labels[size_t(index) % labels.size()];
}

QRect cellOf(int index)
{
    const int column = index % kColumns;
    const int row = index / kColumns;
    return {QPoint(kGap + column * (kButtonSize.width() + kGap), kGap + row * (kButtonSize.height() + kGap)),
            kButtonSize};
}

QSize windowSize()
{
    const int rows = (kButtons + kColumns - 1) / kColumns;
    return {kGap + kColumns * (kButtonSize.width() + kGap), kGap + rows * (kButtonSize.height() + kGap)};
}

ui::LookPtr lookOf(colour::Brightness brightness)
{
    ui::ThemeContext theme;
    theme.colorScheme = colour::ColorScheme::fromSeed(0xFF6750A4, brightness, colour::SchemeVariant::tonalSpot);
    theme.textTheme =
        ui::TextTheme::standard({QStringLiteral("DejaVu Sans")}, ui::toQColor(theme.colorScheme.onSurface));
    return std::make_shared<const ui::Look>(theme, 1);
}

// Turns posted events (the update requests a switch leaves behind on a
// shown window) and platform events, so that nothing piles up between
// iterations.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Counts the paint events of the widgets it watches.
class PaintCounter final : public QObject
{
public:
    std::int64_t paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A filled kit button: a pill in the primary colour with its label in
// labelLarge, every colour and the font read from the look at paint time.
class KitButton final : public ui::Control
{
public:
    KitButton(QWidget *parent, QString label)
        : Control(parent)
        , _label(std::move(label))
    {
        setAccessibleLabel(_label);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ui::Look &look = this->look();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const bool disabled = state().disabled;
        const QColor fill = disabled ? ColorExtension::opacity12(look.color(&colour::ColorScheme::onSurface))
                                     : look.color(&colour::ColorScheme::primary);
        ui::AppShape::all(1000).fill(painter, box, fill);
        painter.setPen(disabled ? ColorExtension::opacity38(look.color(&colour::ColorScheme::onSurface))
                                : look.color(&colour::ColorScheme::onPrimary));
        painter.setFont(look.textTheme().labelLarge.font(look.textScale()));
        painter.drawText(box, Qt::AlignCenter, _label);
    }

private:
    QString _label;
};

// The window's background in the look's surface colour; opaque, so Qt
// paints nothing of the window below it.
class Surface final : public ui::View
{
public:
    explicit Surface(QWidget *parent)
        : View(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), look().color(&colour::ColorScheme::surface));
    }
};

// The window of either side, hidden (rendered into `frame`) or shown
// (painted by Qt into its backing store).
enum class Shown { no, yes };

struct KitWindow
{
    explicit KitWindow(Shown shown)
    {
        window.resize(windowSize());
        scopes = new ui::WindowScopes(&window, looks[0]);
        auto *surface = new Surface(&window);
        surface->setGeometry(QRect(QPoint(), windowSize()));
        for (int i = 0; i < kButtons; ++i) {
            auto *button = new KitButton(surface, labelOf(i));
            button->setGeometry(cellOf(i));
            buttons.push_back(button);
        }
        if (shown == Shown::yes)
            window.show();
        window.render(&frame);
        settle();
    }

    void switchTheme()
    {
        next = 1 - next;
        scopes->setLook(looks[size_t(next)]);
    }

    // The last frame shows the current look: a button's pill (beside its
    // label) in its primary colour.
    [[nodiscard]] bool showsTheTheme() const
    {
        const QPoint pill = cellOf(0).topLeft() + QPoint(8, kButtonSize.height() / 2);
        return frame.pixelColor(pill).rgba() == looks[size_t(next)]->color(&colour::ColorScheme::primary).rgba();
    }

    std::array<ui::LookPtr, 2> looks{lookOf(colour::Brightness::light), lookOf(colour::Brightness::dark)};
    QWidget window;
    QImage frame{windowSize(), QImage::Format_ARGB32_Premultiplied};
    ui::WindowScopes *scopes = nullptr;
    std::vector<QWidget *> buttons;
    int next = 0;
};

QPalette paletteOf(const colour::ColorScheme &scheme)
{
    // The roles Fusion paints a push button and a window from, each set so
    // that the window hands all of them down to its buttons.
    QPalette palette(ui::toQColor(scheme.surfaceContainerHigh), ui::toQColor(scheme.surface));
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        if (r != QPalette::NoRole)
            palette.setColor(r, palette.color(r));
    }
    palette.setColor(QPalette::ButtonText, ui::toQColor(scheme.onSurface));
    palette.setColor(QPalette::WindowText, ui::toQColor(scheme.onSurface));
    palette.setColor(QPalette::Highlight, ui::toQColor(scheme.primary));
    return palette;
}

struct PlainWindow
{
    explicit PlainWindow(Shown shown)
    {
        const ui::LookPtr light = lookOf(colour::Brightness::light);
        const ui::LookPtr dark = lookOf(colour::Brightness::dark);
        palettes = {paletteOf(light->scheme()), paletteOf(dark->scheme())};
        window.resize(windowSize());
        window.setPalette(palettes[0]);
        window.setFont(light->textTheme().labelLarge.font(light->textScale()));
        for (int i = 0; i < kButtons; ++i) {
            auto *button = new QPushButton(labelOf(i), &window);
            button->setGeometry(cellOf(i));
            buttons.push_back(button);
        }
        if (shown == Shown::yes)
            window.show();
        window.render(&frame);
        settle();
    }

    void switchTheme()
    {
        next = 1 - next;
        window.setPalette(palettes[size_t(next)]);
    }

    // The last frame shows the current palette: the window's background.
    [[nodiscard]] bool showsTheTheme() const
    {
        return frame.pixelColor(2, 2).rgba() == palettes[size_t(next)].color(QPalette::Window).rgba();
    }

    std::array<QPalette, 2> palettes;
    QWidget window;
    QImage frame{windowSize(), QImage::Format_ARGB32_Premultiplied};
    std::vector<QWidget *> buttons;
    int next = 0;
};

template <class Window>
void switchAndRender(Window &window)
{
    window.switchTheme();
    window.window.render(&window.frame);
    settle();
}

// On a shown window: Qt paints what the switch invalidated.
template <class Window>
void switchAndPaintOnScreen(Window &window)
{
    window.switchTheme();
    settle();
}

// The paints per button of a few switches after a first one, watched
// before timing.
template <class Window, class Step>
double paintsPerButton(Window &window, Step step)
{
    constexpr int kSwitches = 4;
    step(window);
    PaintCounter counter;
    for (QWidget *button : window.buttons)
        button->installEventFilter(&counter);
    for (int i = 0; i < kSwitches; ++i)
        step(window);
    for (QWidget *button : window.buttons)
        button->removeEventFilter(&counter);
    return double(counter.paints) / (kSwitches * kButtons);
}

// Each switch paints every button once, and the frame shows the new theme:
// else the run measures something else.
template <class Window>
bool rendersEachButtonOnce(Window &window)
{
    return paintsPerButton(window, switchAndRender<Window>) == 1 && window.showsTheTheme();
}

void BM_KitRepaintAfterBrightnessSwitch(benchmark::State &state)
{
    KitWindow kit(Shown::no);
    if (!rendersEachButtonOnce(kit)) {
        state.SkipWithError("a brightness switch did not paint each kit button once in the new look");
        return;
    }
    for (auto _ : state)
        switchAndRender(kit);
}
BENCHMARK(BM_KitRepaintAfterBrightnessSwitch)->Unit(benchmark::kMicrosecond);

void BM_PlainRepaintAfterPaletteSwitch(benchmark::State &state)
{
    PlainWindow plain(Shown::no);
    if (!rendersEachButtonOnce(plain)) {
        state.SkipWithError("a palette switch did not paint each push button once in the new palette");
        return;
    }
    for (auto _ : state)
        switchAndRender(plain);
}
BENCHMARK(BM_PlainRepaintAfterPaletteSwitch)->Unit(benchmark::kMicrosecond);

// Times `kitStep` and `plainStep` side by side in the same iterations.
template <class KitStep, class PlainStep>
void sideBySide(benchmark::State &state, KitWindow &kit, PlainWindow &plain, KitStep kitStep, PlainStep plainStep)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration kitTime{};
    Clock::duration plainTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        kitStep(kit);
        const auto t1 = Clock::now();
        plainStep(plain);
        const auto t2 = Clock::now();
        kitTime += t1 - t0;
        plainTime += t2 - t1;
    }
    const double runs = double(state.iterations());
    state.counters["kit_us"] = std::chrono::duration<double, std::micro>(kitTime).count() / runs;
    state.counters["plain_us"] = std::chrono::duration<double, std::micro>(plainTime).count() / runs;
    state.counters["ratio_to_plain"] = double(kitTime.count()) / double(plainTime.count());
}

void BM_KitVsPlainRepaint(benchmark::State &state)
{
    KitWindow kit(Shown::no);
    PlainWindow plain(Shown::no);
    if (!rendersEachButtonOnce(kit) || !rendersEachButtonOnce(plain)) {
        state.SkipWithError("a switch did not paint each button once in the new theme");
        return;
    }
    sideBySide(state, kit, plain, switchAndRender<KitWindow>, switchAndRender<PlainWindow>);
}
BENCHMARK(BM_KitVsPlainRepaint)->Unit(benchmark::kMicrosecond);

void BM_KitVsPlainOnScreen(benchmark::State &state)
{
    KitWindow kit(Shown::yes);
    PlainWindow plain(Shown::yes);
    const double kitPaints = paintsPerButton(kit, switchAndPaintOnScreen<KitWindow>);
    const double plainPaints = paintsPerButton(plain, switchAndPaintOnScreen<PlainWindow>);
    if (kitPaints < 1 || plainPaints < 1) {
        state.SkipWithError("a switch on screen left a button unpainted");
        return;
    }
    sideBySide(state, kit, plain, switchAndPaintOnScreen<KitWindow>, switchAndPaintOnScreen<PlainWindow>);
    state.counters["kit_paints_per_button"] = kitPaints;
    state.counters["plain_paints_per_button"] = plainPaints;
}
BENCHMARK(BM_KitVsPlainOnScreen)->Unit(benchmark::kMicrosecond);

} // namespace

// The application lives for the whole run and ends before Qt's own statics
// (a static one crashes at exit).
int main(int argc, char **argv)
{
    // Both windows run under Fusion; the kit's controls paint themselves.
    return benchhelpers::runWithApplication(argc, argv, [] { return benchhelpers::useFusion("kit_repaint_bench"); });
}
