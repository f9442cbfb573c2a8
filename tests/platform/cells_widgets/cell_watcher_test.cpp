#include "platform/cells_widgets/cell_watcher.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using cells::ProviderContainer;
using cells::Ref;

template <class T>
class Settable : public cells::Notifier<T>
{
public:
    T build(Ref &) override { return T(); }
};

template <class T>
using SettableProvider = cells::NotifierProvider<Settable<T>>;

// A card with a title and a count, each its own part.
class Card : public QWidget
{
public:
    Card(QWidget *parent, const SettableProvider<QString> &title, const SettableProvider<int> &count)
        : QWidget(parent)
        , _title(new QLabel(this))
        , _count(new QLabel(this))
    {
        auto *watch = new cells::CellWatcher(this);
        watch->part([this, &title](Ref &ref) {
            ++titleRuns;
            _title->setText(ref.watch(title));
        });
        watch->bind(count, [this](int n) {
            ++countRuns;
            _count->setText(QString::number(n));
        });
    }

    [[nodiscard]] QString text() const { return _title->text() + u'|' + _count->text(); }

    int titleRuns = 0;
    int countRuns = 0;

private:
    QLabel *_title;
    QLabel *_count;
};

// A window given the root container, and the two cells a card shows.
struct WindowScene
{
    WindowScene() { cells::provideContainer(&window, container); }

    const SettableProvider<QString> title{"title"};
    const SettableProvider<int> count{"count"};
    ProviderContainer container;
    QWidget window;
};

TEST(CellWatcher, OnlyThePartThatWatchedAChangedCellRuns)
{
    WindowScene scene;
    Card card(&scene.window, scene.title, scene.count);
    EXPECT_EQ(card.text(), "|0");

    scene.container.notifier(scene.count).setValue(3);
    scene.container.notifier(scene.count).setValue(3);
    EXPECT_EQ(card.text(), "|3");
    EXPECT_EQ(card.titleRuns, 1);
    EXPECT_EQ(card.countRuns, 2);

    scene.container.notifier(scene.title).setValue("Proxies");
    EXPECT_EQ(card.text(), "Proxies|3");
    EXPECT_EQ(card.titleRuns, 2);
    EXPECT_EQ(card.countRuns, 2);
}

TEST(CellWatcher, EverythingItWatchesIsReleasedWithTheWidget)
{
    WindowScene scene;
    delete new Card(&scene.window, scene.title, scene.count);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(scene.container.exists(scene.title));
    EXPECT_FALSE(scene.container.exists(scene.count));
}

// A sheet holds its own scope: widgets inside it see the scope's override,
// the rest of the window the root's cell; the opener reads the result from
// the scope before the sheet goes.
TEST(CellWatcher, WidgetsUseTheNearestContainerAboveThem)
{
    WindowScene scene;
    auto &root = scene.container;
    Card outside(&scene.window, scene.title, scene.count);

    QPointer<QWidget> sheet = new QWidget(&scene.window);
    auto *scope = new cells::ScopedContainer(sheet, {scene.title.overrideWithValue("Edit group")});
    auto *inside = new Card(sheet, scene.title, scene.count);

    EXPECT_EQ(outside.text(), "|0");
    EXPECT_EQ(inside->text(), "Edit group|0");

    scope->container().notifier(scene.title).setValue("Edit group 2");
    root.notifier(scene.count).setValue(1);
    EXPECT_EQ(outside.text(), "|1");
    EXPECT_EQ(inside->text(), "Edit group 2|1");
    EXPECT_EQ(scope->container().read(scene.title), "Edit group 2");

    delete sheet;
    root.notifier(scene.title).setValue("Dashboard");
    EXPECT_EQ(outside.text(), "Dashboard|1");
}

// The container is looked up at the first part, so a widget can be placed
// after its watcher is made; without one above it, that fails clearly.
TEST(CellWatcher, FindsItsContainerWhenItFirstWatches)
{
    WindowScene scene;
    auto *label = new QLabel;
    auto *watch = new cells::CellWatcher(label);
    try {
        watch->bind(scene.count, [](int) {});
        FAIL() << "expected a failure";
    } catch (const cells::StateError &e) {
        EXPECT_EQ(e.message(), "no state container is provided above the widget QLabel");
    }
    label->setParent(&scene.window);
    watch->bind(scene.count, [label](int n) { label->setNum(n); });
    scene.container.notifier(scene.count).setValue(2);
    EXPECT_EQ(label->text(), "2");
}

} // namespace
