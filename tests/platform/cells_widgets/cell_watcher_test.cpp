#include "platform/cells_widgets/cell_watcher.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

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
    {
        _watch.part([this, &title](Ref &ref) {
            ++titleRuns;
            _title->setText(ref.watch(title));
        });
        _watch.bind(count, [this](int n) {
            ++countRuns;
            _count->setText(QString::number(n));
        });
    }

    [[nodiscard]] QString text() const { return _title->text() + u'|' + _count->text(); }

    int titleRuns = 0;
    int countRuns = 0;

private:
    QLabel *_title = new QLabel(this);
    QLabel *_count = new QLabel(this);
    // Last member: destroyed first, so no part runs once ~Card has begun.
    cells::CellWatcher _watch{this};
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
    cells::CellWatcher watch(label);
    try {
        watch.bind(scene.count, [](int) {});
        FAIL() << "expected a failure";
    } catch (const cells::StateError &e) {
        EXPECT_EQ(e.message(), "no state container is provided above the widget QLabel");
    }
    label->setParent(&scene.window);
    watch.bind(scene.count, [label](int n) { label->setNum(n); });
    scene.container.notifier(scene.count).setValue(2);
    EXPECT_EQ(label->text(), "2");
}

// A child that hands over its last change when it goes, as a form field does
// when its sheet closes.
class CommittingField : public QWidget
{
public:
    CommittingField(QWidget *parent, std::function<void()> commit)
        : QWidget(parent)
        , _commit(std::move(commit))
    {
    }
    ~CommittingField() override { _commit(); }

private:
    std::function<void()> _commit;
};

// Shows a count; its child changes that count while Qt deletes it, and
// its own destructor may change it too, after closing its watcher.
class CountPanel : public QWidget
{
public:
    CountPanel(QWidget *parent, ProviderContainer &container, const SettableProvider<int> &count, QStringList &log,
               bool changesInDestructor)
        : QWidget(parent)
        , _container(container)
        , _countCell(count)
        , _log(log)
        , _changesInDestructor(changesInDestructor)
    {
        new CommittingField(this, [&container, &count] { container.notifier(count).update([](int n) { return n + 10; }); });
        _watch.bind(count, [this](int n) {
            _count->setNum(n);
            _log.append(QStringLiteral("shows %1").arg(n));
        });
    }
    ~CountPanel() override
    {
        _log.append(QStringLiteral("~CountPanel"));
        if (_changesInDestructor) {
            _watch.close();
            _container.notifier(_countCell).setValue(-2);
        }
    }

private:
    ProviderContainer &_container;
    const SettableProvider<int> &_countCell;
    QStringList &_log;
    const bool _changesInDestructor;
    QLabel *_count = new QLabel(this);
    cells::CellWatcher _watch{this};
};

// Once the widget's destructor has begun, no binding of it runs, not even
// when its children change cells as Qt deletes them (the label it would
// write to is gone by then).
TEST(CellWatcher, NothingRunsOnceItsWidgetsDestructorHasBegun)
{
    struct Case
    {
        const char *name;
        bool changesInDestructor;
        int finalCount;
    };
    const Case cases[] = {
        {"a child changes the cell as it is deleted", false, 13},
        {"the destructor changes it too, after closing", true, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowScene scene;
        QStringList log;
        auto *panel = new CountPanel(&scene.window, scene.container, scene.count, log, c.changesInDestructor);
        scene.container.notifier(scene.count).setValue(3);
        delete panel;
        EXPECT_EQ(log, (QStringList{"shows 0", "shows 3", "~CountPanel"}));
        EXPECT_EQ(scene.container.read(scene.count), c.finalCount);
    }
}

// A later part may rely on what an earlier one set up, so it ends first.
TEST(CellWatcher, ItsPartsEndLastMadeFirst)
{
    WindowScene scene;
    QStringList ended;
    {
        cells::CellWatcher watch(scene.container);
        for (const QString name : {"first", "second", "third"}) {
            watch.part([&scene, &ended, name](Ref &ref) {
                (void)ref.watch(scene.count);
                ref.onDispose([&ended, name] { ended.append(name); });
            });
        }
    }
    EXPECT_EQ(ended, (QStringList{"third", "second", "first"}));
}

} // namespace
