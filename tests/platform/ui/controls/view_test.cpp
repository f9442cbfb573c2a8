#include "platform/ui/look/colors.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/look/look.h"
#include "platform/ui/scope/scopes.h"
#include "platform/ui/controls/view.h"

#include "platform/cells/cells.h"
#include "tests/platform/cells/cells_test_support.h"
#include "tests/platform/ui/ui_test_support.h"

#include <QApplication>
#include <QChildEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace viewtest {

const SettableProvider<int> counterProvider{"counterProvider"};

ui::LookPtr lookOf(colour::Brightness brightness, double textScale = 1)
{
    ui::ThemeContext theme;
    theme.colorScheme = colour::ColorScheme::fromSeed(0xFF00696B, brightness, colour::SchemeVariant::tonalSpot);
    theme.textTheme = ui::TextTheme::standard({QStringLiteral("DejaVu Sans")}, Qt::black);
    return std::make_shared<const ui::Look>(theme, textScale);
}

// Counts its look changes and keeps the look it saw last.
class LookCounter final : public ui::View
{
public:
    using View::View;
    int changes = 0;
    ui::LookPtr seen;

protected:
    void lookChanged() override
    {
        ++changes;
        seen = lookPtr();
    }
};

// A child that writes a cell as it goes, as a widget holding a sheet or a
// pending edit may do.
class WritesOnDestruction final : public QWidget
{
public:
    WritesOnDestruction(QWidget *parent, cells::ProviderContainer &container)
        : QWidget(parent)
        , _container(container)
    {
    }
    ~WritesOnDestruction() override { _container.notifier(counterProvider).setValue(99); }

private:
    cells::ProviderContainer &_container;
};

// Shows the counter in a label; the label is its first child, so Qt deletes
// it before the child that writes the counter.
class CounterView final : public ui::View
{
public:
    CounterView(cells::ProviderContainer &container)
    {
        _label = new QLabel(this);
        new WritesOnDestruction(this, container);
        auto subscription = container.listen(counterProvider, [this](int value) { _label->setNum(value); },
                                             cells::ListenOptions{.fireImmediately = true});
        lifetime().add([subscription = std::make_shared<cells::Subscription>(std::move(subscription))] {
            subscription->close();
        });
    }

    QLabel *label() const { return _label; }

private:
    QLabel *_label;
};

TEST(View, SubscriptionsEndBeforeTheChildrenGo)
{
    // With a plain QWidget the label is deleted first and the write of the
    // second child then reaches it (a use after free under ASan).
    cells::ProviderContainer container;
    auto view = std::make_unique<CounterView>(container);
    container.notifier(counterProvider).setValue(5);
    EXPECT_EQ(view->label()->text(), QStringLiteral("5"));
    view.reset();
    EXPECT_EQ(container.read(counterProvider), 99);
}

TEST(View, CleanUpsRunLastInFirstOutOnceAndMayAddMore)
{
    std::vector<int> order;
    {
        ui::View view;
        view.lifetime().add([&] { order.push_back(1); });
        view.lifetime().add([&, &lifetime = view.lifetime()] {
            order.push_back(2);
            lifetime.add([&] { order.push_back(3); });
        });
        view.lifetime().add([&] { order.push_back(4); });
        auto held = std::make_unique<int>(7);
        int &kept = view.lifetime().hold(std::move(held));
        EXPECT_EQ(kept, 7);
    }
    EXPECT_EQ(order, (std::vector<int>{4, 2, 3, 1}));
}

class ViewScopeReader final : public ui::View
{
public:
    explicit ViewScopeReader(QWidget *parent = nullptr)
        : View(parent)
    {
        onScope<ui::BottomInsetScope>([this](const double &inset) { seen.push_back(inset); }, -1.0);
    }
    std::vector<double> seen;
};

TEST(View, ScopedValuesReachAViewBuiltBeforeItsTree)
{
    QWidget window;
    auto *scope = new ui::BottomInsetScope(&window, 80);
    auto *reader = new ViewScopeReader;
    EXPECT_EQ(reader->seen, std::vector<double>{-1});

    // Placed in the tree: the scope's value; a change: the new one.
    reader->setParent(&window);
    scope->setValue(96);
    scope->setValue(96);
    EXPECT_EQ(reader->seen, (std::vector<double>{-1, 80, 96}));

    // A child built with its parent finds the scope at once.
    auto *child = new ViewScopeReader(reader);
    EXPECT_EQ(child->seen, std::vector<double>{96});
}

TEST(View, AChildBuiltOutsideTheTreeFindsItsLookWhenShown)
{
    QWidget window;
    const ui::LookPtr dark = lookOf(colour::Brightness::dark);
    new ui::LookScope(&window, dark);
    auto *page = new ui::View;
    auto *child = new ui::View(page);
    EXPECT_NE(child->lookPtr(), dark);
    page->setParent(&window);
    window.show();
    EXPECT_EQ(child->lookPtr(), dark);
    EXPECT_EQ(&page->look(), dark.get());
}

// A view that styles a child of its own from the look, as a label's palette.
class StylesFromTheLook final : public ui::View
{
public:
    using View::View;
    ui::LookPtr styledWith;
    int restyles = 0;

protected:
    void lookChanged() override
    {
        styledWith = lookPtr();
        ++restyles;
    }
};

TEST(View, AViewPolishedBeforeItsTreeRestylesFromTheTreesLookWhenShownAndOnLaterChanges)
{
    QWidget window;
    const ui::LookPtr dark = lookOf(colour::Brightness::dark);
    auto *scope = new ui::LookScope(&window, dark);
    auto *dialog = new ui::View;
    auto *text = new StylesFromTheLook(dialog);
    // Measured before it is placed: polished with the fallback look.
    text->ensurePolished();
    ASSERT_NE(text->styledWith, dark);
    dialog->setParent(&window);
    window.show();
    EXPECT_EQ(text->styledWith, dark) << "restyled at its first show";

    const ui::LookPtr light = lookOf(colour::Brightness::light);
    const int before = text->restyles;
    scope->setValue(light);
    EXPECT_EQ(text->styledWith, light) << "a dependant of the tree's look now";
    EXPECT_EQ(text->restyles, before + 1);
}

// Polished outside the tree (its size asked early) a child found no look
// scope then; once shown in the tree it takes the tree's look, hears of it
// and of later changes.
TEST(View, AChildPolishedOutsideTheTreeHearsOfTheTreesLook)
{
    QWidget window;
    const ui::LookPtr dark = lookOf(colour::Brightness::dark);
    const ui::LookPtr light = lookOf(colour::Brightness::light);
    auto *scope = new ui::LookScope(&window, dark);
    auto *page = new QWidget;
    auto *child = new LookCounter(page);
    page->ensurePolished();
    const int early = child->changes;
    page->setParent(&window);
    window.show();
    EXPECT_GT(child->changes, early);
    EXPECT_EQ(child->seen, dark);

    scope->setValue(light);
    EXPECT_EQ(child->seen, light);
}

// As the application's first page: polished in a window that has no look
// yet, the window's look comes next and is read (a size asked) while the
// view is still hidden, and no notice comes since the view registered after
// the change. Shown, it is styled from the look it paints with.
TEST(View, AViewPolishedBeforeTheWindowsLookAndReadSinceRestylesWhenShown)
{
    QWidget window;
    auto *dock = new QWidget(&window);
    auto *text = new StylesFromTheLook(dock);
    dock->hide();
    window.show();
    ASSERT_TRUE(text->testAttribute(Qt::WA_WState_Polished));
    const ui::LookPtr early = text->styledWith;

    const ui::LookPtr dark = lookOf(colour::Brightness::dark);
    new ui::LookScope(&window, dark);
    ASSERT_EQ(&text->look(), dark.get());
    ASSERT_EQ(text->styledWith, early);
    dock->show();
    EXPECT_EQ(text->styledWith, dark) << "restyled at its show";

    // Shown again with the same look: nothing to restyle.
    const int restyles = text->restyles;
    dock->hide();
    dock->show();
    EXPECT_EQ(text->restyles, restyles);
}

TEST(View, HeightForWidthSizesTheView)
{
    class Paragraph final : public ui::View
    {
    public:
        int heightForWidth(int width) const override { return 2000 / width; }
    } paragraph;
    paragraph.resizeToWidth(100);
    EXPECT_EQ(paragraph.size(), QSize(100, 20));
    paragraph.resizeToWidth(400);
    EXPECT_EQ(paragraph.size(), QSize(400, 5));
}

TEST(View, ShowHideAndToggleInstantWhenMotionIsReduced)
{
    QWidget window;
    auto *view = new ui::View(&window);
    window.show();
    view->hideAnimated();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(view->isFading());
    view->toggle(true, ui::Anim::instant);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isShownTarget());
}

TEST(View, AnimatedHideFadesASnapshotOverTheFrames)
{
    MotionScene scene;
    auto *view = new ui::View(&scene.window);
    view->setGeometry(10, 10, 100, 40);
    scene.window.show();
    const int children = int(scene.window.findChildren<QWidget *>().size());
    view->hideAnimated(ui::Anim::animated);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(view->isFading());
    scene.advance(100ms);
    EXPECT_TRUE(view->isFading());
    scene.advance(200ms);
    runPosted();
    EXPECT_FALSE(view->isFading());
    EXPECT_EQ(int(scene.window.findChildren<QWidget *>().size()), children);
}

// A control that counts its paints.
class CountingControl final : public ui::Control
{
public:
    using Control::Control;
    int paints = 0;
    QColor lastFill;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        lastFill = look().color(&colour::ColorScheme::secondaryContainer);
        painter.fillRect(rect(), lastFill);
    }
};

// Counts the widgets made below a window.
class ChildCounter final : public QObject
{
public:
    int added = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            ++added;
        return QObject::eventFilter(watched, event);
    }
};

// An opaque page surface, as every screen paints one under its controls.
class Surface final : public ui::View
{
public:
    using View::View;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), look().color(&colour::ColorScheme::surface));
    }
};

TEST(View, ABrightnessSwitchRepaintsEachControlOnceAndBuildsNothing)
{
    QWidget window;
    window.resize(800, 600);
    auto *scopes = new ui::WindowScopes(&window, lookOf(colour::Brightness::light));
    auto *surface = new Surface(&window);
    surface->setAttribute(Qt::WA_OpaquePaintEvent);
    (new QVBoxLayout(&window))->addWidget(surface);
    auto *grid = new QGridLayout(surface);
    std::vector<CountingControl *> controls;
    for (int i = 0; i < 200; ++i) {
        auto *control = new CountingControl(surface);
        control->setMinimumSize(30, 20);
        grid->addWidget(control, i / 20, i % 20);
        controls.push_back(control);
    }
    window.show();
    // The pointer leaves the window: a control under it (where an earlier
    // test left it) would repaint for its hover as well.
    QTest::mouseMove(window.windowHandle(), QPoint(-10, -10));
    window.repaint();
    runPosted();

    ChildCounter counter;
    for (QWidget *w : window.findChildren<QWidget *>())
        w->installEventFilter(&counter);
    window.installEventFilter(&counter);

    // Twice: the second switch is the one where a parent told before its
    // children would paint them again.
    for (const colour::Brightness brightness : {colour::Brightness::dark, colour::Brightness::light}) {
        for (CountingControl *control : controls)
            control->paints = 0;
        scopes->setLook(lookOf(brightness));
        QApplication::processEvents();
        runPosted();

        const QColor fill = ui::toQColor(scopes->look()->scheme().secondaryContainer);
        for (CountingControl *control : controls) {
            ASSERT_EQ(control->paints, 1);
            EXPECT_EQ(control->lastFill, fill);
        }
    }
    EXPECT_EQ(counter.added, 0);
    EXPECT_EQ(ui::Look::current(), scopes->look());
}

TEST(Look, TextScaleIsClampedAndViewSizeFollowsTheWindow)
{
    struct Case
    {
        double given;
        double used;
    };
    for (const Case c : {Case{2.0, 1.4}, Case{0.5, 0.8}, Case{1.1, 1.1}, Case{std::nan(""), 1.0}})
        EXPECT_DOUBLE_EQ(ui::Look::clampTextScale(c.given), c.used) << c.given;

    QWidget window;
    auto *scopes = new ui::WindowScopes(&window, lookOf(colour::Brightness::light));
    scopes->setTheme(lookOf(colour::Brightness::light)->theme(), 3);
    EXPECT_DOUBLE_EQ(scopes->look()->textScale(), 1.4);
    std::vector<QSizeF> sizes;
    scopes->onViewSize([&](QSizeF size) { sizes.push_back(size); });
    auto *child = new QWidget(&window);
    window.resize(500, 300);
    window.show();
    EXPECT_EQ(ui::ViewSizeScope::of(child), QSizeF(500, 300));
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), QSizeF(500, 300));
    delete scopes;
    // A window's look is current only while the window carries it.
    EXPECT_NE(ui::Look::current()->textScale(), 1.4);
}

} // namespace viewtest
