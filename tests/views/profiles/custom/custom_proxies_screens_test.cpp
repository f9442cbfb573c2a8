// Golden images of the custom proxies page, light and dark, at 400 and
// 1000 px: the list with an issue tip, selection mode, the empty state, a
// search without hits, the add menu open over the list, and the question
// before a share-link apply replaces a proxy.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/views/shared/form/list_editor_page.h"
#include "app/views/shared/form/custom_issue_views.h"
#include "app/editor/editor_page.h"
#include "app/editor/editor_view.h"
#include "app/ui_services/dialog_service.h"
#include "app/views/profiles/custom/custom_proxies_view.h"
#include "app/views/profiles/custom/custom_proxy_item.h"
#include "app/widgets/popups/popup_box.h"

#include <QTest>

namespace customproxiesscreenstest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

constexpr qint64 kProfile = 91;

// Each scene is built by open() and must be closed before the next width is opened. Both tests
// share the page pointer and the image naming.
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
        // The profile and its proxies are stored before the page is made, so its first load
        // already finds them.
        storeCustom(customProfile(kProfile, u"Mine"_s), CustomParts{.proxies = proxies});
        openScene(QSize(width, 720));
        page = makeScreen<CustomProxiesView>(navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        // Loading finishes some time after the route is pushed, so the page is handed back only
        // once its content is there and the layout has settled.
        settleUntil([&] { return page->content().loaded; });
        settle();
        return page;
    }
    // The window width is part of the name, giving for example "page-list-400", so the two widths
    // don't share an image.
    [[nodiscard]] QString named(const QString &what) const
    {
        return u"page-"_s + what + u'-' + QString::number(scene->window().width());
    }

    // A QPointer turns null when the page is destroyed with its scene, rather than dangling until
    // the next open().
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
        expectBoth(named(u"list"_s));

        // Selecting one row is enough to enter selection mode. It is cleared after the image so
        // that the search image shows no selection.
        page->toggle(1);
        settle();
        expectBoth(named(u"selection"_s));
        page->clearSelection();

        page->setQuery(u"nothing like it"_s);
        settle();
        expectBoth(named(u"no-results"_s));
        // The query is emptied again so that the add menu opens over the full list.
        page->setQuery(QString());
        settle();

        // The add action is looked up in the page's widget tree and pressed directly, so the test
        // doesn't depend on where it sits at either width.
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

TEST_F(CustomProxiesScreensTest, TheReplaceQuestion)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        // Two proxies are stored but only HK is renamed below, so the question has one to delete
        // and one to add while US stays out of it.
        ASSERT_NE(open({httpProxy(1, u"HK"_s, 8001, u"a0"_s), httpProxy(2, u"US"_s, 8002, u"a1"_s)}, width), nullptr);
        // The real message dialog, dismissed afterwards: nothing is applied.
        const std::shared_ptr<Dialogs> recorded = installDialogs(std::make_shared<DialogService>());
        // The quick edit is started without being awaited, because the test itself has to drive
        // the editor it opens.
        cells::spawn(page->quickEdit(), u"quick edit"_s);
        settleUntil([&] { return top<EditorPage>() != nullptr; });
        settle();
        EditorPage *editor = top<EditorPage>();
        ASSERT_NE(editor, nullptr);
        QString text = editor->content();
        // Each line's name follows the '#', so this makes sure the replacement below really
        // changes something. Otherwise the question would never appear and the wait would be in
        // vain.
        ASSERT_TRUE(text.contains(u"#HK\n"_s));
        text.replace(u"#HK\n"_s, u"#HK2\n"_s);
        editor->view()->editor()->setText(text);
        settle();
        // Counted while the editor is on top: the question adds one route, and dismissing it must
        // bring the count back to this number.
        const std::size_t before = navigator->routes().size();
        // Leaving the editor with changed text is what raises the question, so the pop adds a
        // route instead of removing the editor.
        navigator->maybePop();
        settleUntil([&] { return navigator->routes().size() == before + 1; });
        settle();
        expectBoth(named(u"replace-question"_s));
        // Escape goes to the topmost route's page, which is now the question, and counts as a
        // refusal.
        QTest::keyClick(navigator->currentRoute()->page(), Qt::Key_Escape);
        settleUntil([&] { return navigator->routes().size() == before; });
        (void)installDialogs(recorded);
        EXPECT_EQ(top<EditorPage>(), editor) << "the refusal keeps the editor";
        closeScene();
    }
}

} // namespace customproxiesscreenstest
