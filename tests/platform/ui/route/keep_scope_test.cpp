/*
 * Tests a page view that builds pages when they are first shown and either keeps them out of view
 * or destroys them. PagesScene hands the view a list of keys, keep flags and builders, and counts
 * the builds by key. A page's typed text and scroll position reveal whether it is the same page or
 * a new one. The last test counts the notices that pages get before the view destroys them.
 * Changes reach the view only through setPages, so editing the list has no effect until it is
 * applied.
 */
#include "platform/ui/route/keep_scope.h"

#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"

#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace {

// A page with a field and a long scrolled list.
class FormPage final : public QWidget
{
public:
    FormPage()
        : field(new QLineEdit(this))
        , scroll(new QScrollArea(this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(field);
        auto *content = new QWidget;
        // The height far exceeds the 300-pixel view, so the scroll position 640 used later is
        // within range and is not clamped.
        content->setMinimumHeight(2000);
        scroll->setWidget(content);
        layout->addWidget(scroll);
    }

    QLineEdit *field;
    QScrollArea *scroll;
};

// Three pages over a lazy page view; each builder counts its builds.
struct PagesScene
{
    PagesScene()
    {
        window.resize(400, 300);
        view->resize(400, 300);
        pages = {{.key = QStringLiteral("Dashboard"), .keep = true},
                 {.key = QStringLiteral("Proxies"), .keep = false},
                 {.key = QStringLiteral("Logs"), .keep = false}};
        apply();
        window.show();
    }

    void apply()
    {
        // The builders go into a copy, which leaves the stored list as plain keys and flags that a
        // test can edit and apply again.
        auto withBuilders = pages;
        for (LazyPageEntry &request : withBuilders)
            request.build = [this, key = request.key] {
                ++builds[key];
                return new FormPage;
            };
        view->setPages(withBuilders);
    }
    // The result is null for a page that is not built, so use may be called only for a page that
    // has been shown.
    [[nodiscard]] FormPage *page(int index) const { return static_cast<FormPage *>(view->pageAt(index)); }
    // Types into the page and scrolls it down.
    void use(int index)
    {
        page(index)->field->setText(QStringLiteral("typed"));
        page(index)->scroll->verticalScrollBar()->setValue(640);
    }
    // A missing page counts as not kept, and so does a rebuilt one, whose field is empty.
    [[nodiscard]] bool keptItsState(int index) const
    {
        return page(index) && page(index)->field->text() == QStringLiteral("typed")
               && page(index)->scroll->verticalScrollBar()->value() == 640;
    }

    using LazyPageEntry = ui::LazyPage;
    QWidget window;
    ui::LazyPageView *view = new ui::LazyPageView(&window);
    std::vector<ui::LazyPage> pages;
    std::map<QString, int> builds;
};

TEST(KeepScope, AKeptPageKeepsItsStateAndAnUnkeptOneIsBuiltAnew)
{
    PagesScene scene;
    ASSERT_EQ(scene.view->currentIndex(), 0);
    EXPECT_EQ(scene.builds[QStringLiteral("Dashboard")], 1);
    EXPECT_EQ(scene.view->pageAt(1), nullptr) << "a page is built when it is shown";
    scene.use(0);

    scene.view->setCurrentIndex(1);
    scene.use(1);
    // The kept page still exists but is hidden and inactive, so widgets in it can tell that they
    // are out of view.
    ASSERT_NE(scene.page(0), nullptr);
    EXPECT_FALSE(scene.page(0)->isVisible());
    EXPECT_FALSE(ui::PageActivityScope::isActiveOf(scene.page(0)->field)) << "a kept page out of view is inactive";
    EXPECT_TRUE(ui::PageActivityScope::isActiveOf(scene.page(1)->field));

    scene.view->setCurrentIndex(2);
    // An unkept page is destroyed as soon as another is shown, without waiting for the event loop.
    EXPECT_EQ(scene.view->pageAt(1), nullptr) << "an unkept page is let go";
    scene.view->setCurrentIndex(0);
    EXPECT_TRUE(scene.keptItsState(0));
    EXPECT_TRUE(ui::PageActivityScope::isActiveOf(scene.page(0)->field));
    EXPECT_EQ(scene.builds[QStringLiteral("Dashboard")], 1);

    scene.view->setCurrentIndex(1);
    EXPECT_FALSE(scene.keptItsState(1));
    // The second build shows that the page was made anew and did not merely lose its text.
    EXPECT_EQ(scene.builds[QStringLiteral("Proxies")], 2);
}

TEST(KeepScope, TheFlagIsReadWhenThePageBuildsAndAKeyChangeBuildsAnew)
{
    PagesScene scene;
    scene.view->setCurrentIndex(2);
    scene.use(2);
    // The flag changes while the page is on screen, and the next switch away already respects it,
    // with no rebuild.
    scene.pages[2].keep = true;
    scene.apply();
    scene.view->setCurrentIndex(1);
    scene.view->setCurrentIndex(2);
    EXPECT_TRUE(scene.keptItsState(2)) << "a flag set on a shown page keeps it from then on";
    EXPECT_EQ(scene.builds[QStringLiteral("Logs")], 1);

    // Keeping works one way: once a page is kept, clearing the flag does not release it. Only a
    // changed key or leaving the list does.
    scene.pages[2].keep = false;
    scene.apply();
    scene.view->setCurrentIndex(0);
    scene.view->setCurrentIndex(2);
    EXPECT_TRUE(scene.keptItsState(2)) << "clearing the flag does not let a kept page go";

    scene.view->setCurrentIndex(0);
    scene.use(0);
    scene.pages[0].key = QStringLiteral("Overview");
    scene.apply();
    EXPECT_FALSE(scene.keptItsState(0)) << "a new key builds anew, kept or not";
    EXPECT_EQ(scene.builds[QStringLiteral("Overview")], 1);

    // The QPointer turns null when the page is deleted, which shows the deletion without asking
    // the view.
    QPointer<FormPage> logs = scene.page(2);
    ASSERT_TRUE(logs) << "still kept out of view";
    scene.pages.pop_back();
    scene.apply();
    EXPECT_FALSE(logs) << "a page that leaves the list goes with its state";
}

// A page counting the leaves it hears, by key, in counts that outlive it.
class LeavingPage final : public QWidget, public ui::LeavingPart
{
public:
    LeavingPage(std::map<QString, int> &left, QString key)
        : _left(left)
        , _key(std::move(key))
    {
    }
    void pageLeft() override { ++_left[_key]; }

private:
    // The counts are held by reference, so the map must outlive the pages. The test declares it
    // before the window for that reason.
    std::map<QString, int> &_left;
    QString _key;
};

// A page the view destroys while it lives is left first: one let go out of
// view, one whose key changed, one gone from the list. A kept page out of
// view is not, nor is any page at the view's own end.
TEST(KeepScope, APageDestroyedWhileTheViewLivesIsLeft)
{
    std::map<QString, int> left;
    QWidget window;
    window.resize(400, 300);
    auto *view = new ui::LazyPageView(&window);
    view->resize(400, 300);
    window.show();
    // Applies a list whose builders make counting pages. The key is copied into each builder, so a
    // page reports the key it was built under, even after its place in the list gets a new one.
    const auto leaving = [&](std::vector<ui::LazyPage> pages) {
        for (ui::LazyPage &page : pages)
            page.build = [&left, key = page.key] { return new LeavingPage(left, key); };
        view->setPages(std::move(pages));
    };
    leaving({{.key = QStringLiteral("Dashboard"), .keep = true},
             {.key = QStringLiteral("Proxies"), .keep = false},
             {.key = QStringLiteral("Logs"), .keep = false}});
    view->setCurrentIndex(1);
    view->setCurrentIndex(2);
    // Reading a key that was never counted inserts it as 0, so the checks for zero below are valid
    // too.
    EXPECT_EQ(left[QStringLiteral("Proxies")], 1) << "let go out of view";
    view->setCurrentIndex(0);
    EXPECT_EQ(left[QStringLiteral("Logs")], 1);
    view->setCurrentIndex(2);
    view->setCurrentIndex(0);
    EXPECT_EQ(left[QStringLiteral("Dashboard")], 0) << "kept out of view";
    // Each visit to an unkept page builds a new one, so each departure counts again.
    EXPECT_EQ(left[QStringLiteral("Logs")], 2);

    // The first place changes its key while it is shown. The old page is left although it was
    // kept, because a key change replaces it.
    leaving({{.key = QStringLiteral("Overview"), .keep = true},
             {.key = QStringLiteral("Logs"), .keep = false}});
    EXPECT_EQ(left[QStringLiteral("Dashboard")], 1) << "its key changed";
    view->setCurrentIndex(1);
    EXPECT_EQ(left[QStringLiteral("Overview")], 0);
    leaving({{.key = QStringLiteral("Overview"), .keep = true}});
    // This page was on screen when its entry vanished, unlike the earlier ones, which left by a
    // switch.
    EXPECT_EQ(left[QStringLiteral("Logs")], 3) << "gone from the list";

    // Deleting the view also takes it out of the window's children, so the window does not delete
    // it again.
    delete view;
    EXPECT_EQ(left[QStringLiteral("Overview")], 0) << "the view's end leaves nothing";
}

} // namespace
