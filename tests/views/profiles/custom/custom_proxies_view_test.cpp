// The custom proxies page over a real store and the stand-in core: its
// body, the selection with Back, a row's tap, deleting with the users'
// question, and the re-apply when the page is left after a change.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/providers/action/clash_providers_action.h"
#include "app/providers/custom_proxies.h"
#include "app/views/profiles/custom/custom_proxies_view.h"
#include "app/views/profiles/custom/custom_proxy_item.h"
#include "app/widgets/feedback/null_status.h"

namespace customproxiesviewtest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

constexpr qint64 kProfile = 81;

// Records the names each re-apply is asked for.
class RecordingProvidersAction final : public ClashProvidersAction
{
public:
    using ClashProvidersAction::ClashProvidersAction;
    QCoro::Task<> applyIfProxiesNamed(QSet<QString> names) override
    {
        asked.append(names);
        co_return;
    }
    QList<QSet<QString>> asked;
};

class CustomProxiesViewTest : public CustomProfileTest
{
protected:
    void open(const QList<CustomProxy> &proxies, const QList<ProxyGroup> &groups = {})
    {
        storeCustom(customProfile(kProfile, u"Mine"_s), CustomParts{.groups = groups, .proxies = proxies});
        extraOverrides = {clashProvidersActionProvider.overrideWith([this](cells::Ref &ref) {
            auto made = std::make_shared<RecordingProvidersAction>(ref.container());
            providers = made.get();
            return std::shared_ptr<ClashProvidersAction>(made);
        })};
        openScene(QSize(400, 800), [this](Routes &table) {
            table.customProfile.customProxyForm = [this](QWidget *, std::optional<CustomProxy> proxy) -> QCoro::Task<> {
                opened.append(proxy);
                co_return;
            };
        });
        page = makeScreen<CustomProxiesView>(navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        settleUntil([&] { return page->content().loaded; });
        settle();
    }
    void leave()
    {
        navigator->maybePop();
        settleUntil([&] { return !page; });
        settle();
    }
    [[nodiscard]] QList<CustomProxy> stored() { return awaitTask(scene->container().future(customProxiesProvider)); }

    QPointer<CustomProxiesView> page;
    RecordingProvidersAction *providers = nullptr;
    QList<std::optional<CustomProxy>> opened;
};

TEST_F(CustomProxiesViewTest, NoProxiesShowTheEmptyStateAndAnUnnamedOneShowsADash)
{
    open({});
    EXPECT_EQ(page->content().body, customproxies::Body::empty);
    ASSERT_NE(page->switcher(), nullptr);
    leave();

    open({httpProxy(4, QString(), 8080, u"a0"_s)});
    ASSERT_EQ(page->content().body, customproxies::Body::rows);
    CustomProxyItem *row = page->rowOf(4);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->content().name, u"-"_s);
    EXPECT_EQ(row->content().type, u"http"_s);
}

TEST_F(CustomProxiesViewTest, ATapOpensTheFormUnlessRowsAreSelectedAndBackClearsThemFirst)
{
    open({httpProxy(1, u"HK"_s, 8001, u"a0"_s), httpProxy(2, u"US"_s, 8002, u"a1"_s)});
    page->rowOf(1)->tap();
    settle();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first()->id, 1);

    page->toggle(1);
    settle();
    ASSERT_TRUE(page->content().selecting);
    EXPECT_TRUE(page->rowOf(2)->content().selecting);
    page->rowOf(2)->tap();
    settle();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(page->selectedIds(), (QSet<qint64>{1, 2}));

    navigator->maybePop();
    settle();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->selectedIds().isEmpty());
    leave();
    EXPECT_FALSE(page);
}

TEST_F(CustomProxiesViewTest, DeletingWhileSearchingTakesOnlyTheShownOnesAndNamesTheirUsers)
{
    open({httpProxy(1, u"HK"_s, 8001, u"a0"_s), httpProxy(2, u"US"_s, 8002, u"a1"_s),
          httpProxy(3, u"JP"_s, 8003, u"a2"_s)},
         {selectGroup(10, u"Out"_s, {u"HK"_s, u"US"_s})});
    page->toggle(1);
    page->toggle(2);
    page->toggle(3);
    page->setQuery(u"JP"_s);
    EXPECT_TRUE(page->content().deleteEnabled);
    // Select all over the search: every shown one is selected, so none.
    page->selectAll();
    EXPECT_TRUE(page->selectedIds().isEmpty());
    page->selectAll();
    EXPECT_EQ(page->selectedIds(), QSet<qint64>{3});

    page->setQuery(QString());
    page->toggle(1);
    page->toggle(2);
    page->setQuery(u"HK"_s);
    recordingDialogs->messageAnswers = {true};
    cells::spawn(page->deleteSelected(), u"delete"_s);
    settleUntil([&] { return !recordingDialogs->messages().isEmpty(); });
    settle();
    ASSERT_EQ(recordingDialogs->messages().size(), 1);
    EXPECT_EQ(recordingDialogs->messages().first().text,
              u"HK is still used by Mine, which will not work properly once it is deleted. Are you sure you want to "
              u"delete it?"_s);
    drain();
    QStringList names;
    for (const CustomProxy &proxy : stored())
        names.append(proxy.name());
    EXPECT_EQ(names, (QStringList{u"US"_s, u"JP"_s}));
    // The hidden ones stay selected; with only hidden ones Delete is off.
    EXPECT_EQ(page->selectedIds(), (QSet<qint64>{2, 3}));
    EXPECT_FALSE(page->content().deleteEnabled);
}

TEST_F(CustomProxiesViewTest, LeavingReappliesOnlyAfterARealChange)
{
    struct Case
    {
        const char *what;
        std::function<void()> change;
        int reapplies;
    };
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"only open empty options",
         [this] {
             CustomProxy proxy = httpProxy(1, u"up"_s, 8001, u"a0"_s);
             proxy.emptyOptions.insert(ProxyField::interfaceName);
             scene->container().notifier(customProxiesProvider).put(proxy);
         },
         0},
        {"a rename",
         [this] {
             scene->container().notifier(customProxiesProvider).put(httpProxy(1, u"up2"_s, 8001, u"a0"_s));
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open({httpProxy(1, u"up"_s, 8001, u"a0"_s)}, {selectGroup(10, u"Out"_s, {u"up"_s})});
        c.change();
        settle();
        leave();
        ASSERT_NE(providers, nullptr);
        ASSERT_EQ(providers->asked.size(), c.reapplies);
        if (c.reapplies)
            EXPECT_EQ(providers->asked.first(), (QSet<QString>{u"up"_s, u"up2"_s}));
        closeScene();
    }
}

} // namespace customproxiesviewtest
