// Golden images of the custom proxies page, light and dark, at 400 and
// 1000 px: selection mode, the empty state, a search without hits, and the
// add menu open over the list with an issue tip.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/features/form/list_editor_page.h"
#include "app/features/form/custom_issue_views.h"
#include "app/views/profiles/custom/custom_proxies_view.h"
#include "app/views/profiles/custom/custom_proxy_item.h"
#include "app/widgets/popups/popup_box.h"

namespace customproxiesscreenstest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

constexpr qint64 kProfile = 91;

class CustomProxiesScreensTest : public CustomProfileTest
{
protected:
    void SetUp() override
    {
        CustomProfileTest::SetUp();
        sceneArea = u"custom_proxies"_s;
    }
    CustomProxiesView *open(const QList<CustomProxy> &proxies, int width)
    {
        storeCustom(customProfile(kProfile, u"Mine"_s), CustomParts{.proxies = proxies});
        openScene(QSize(width, 720));
        page = makeScreen<CustomProxiesView>(navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        settleUntil([&] { return page->content().loaded; });
        settle();
        return page;
    }
    [[nodiscard]] QString named(const QString &what) const
    {
        return u"page-"_s + what + u'-' + QString::number(scene->window().width());
    }

    QPointer<CustomProxiesView> page;
};

TEST_F(CustomProxiesScreensTest, TheStatesOfThePage)
{
    // The unnamed one has an issue.
    const QList<CustomProxy> proxies{httpProxy(1, u"HK 🇭🇰 edge"_s, 8001, u"a0"_s),
                                     httpProxy(2, QString(), 8002, u"a1"_s),
                                     httpProxy(3, u"US west with a rather long name that the row cuts"_s, 8003,
                                               u"a2"_s)};
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        ASSERT_NE(open(proxies, width), nullptr);
        // The rows' issues come a frame after the rows.
        settleUntil([&] { return page->rowOf(2) && page->rowOf(2)->issueButton()->isVisible(); });
        settle();

        page->toggle(1);
        settle();
        expectBoth(named(u"selection"_s));
        page->clearSelection();

        page->setQuery(u"nothing like it"_s);
        settle();
        expectBoth(named(u"no-results"_s));
        page->setQuery(QString());
        settle();

        auto *add = descendantOf<form::ListEditorAddAction>(page.data());
        ASSERT_NE(add, nullptr);
        add->press();
        settle();
        expectBoth(named(u"add-menu"_s));
        closeScene();

        // Delete every proxy first: the empty state.
        (void)awaitTask(db().customStatement(u"DELETE FROM custom_proxies"_s));
        ASSERT_NE(open({}, width), nullptr);
        expectBoth(named(u"empty"_s));
        closeScene();
    }
}

} // namespace customproxiesscreenstest
