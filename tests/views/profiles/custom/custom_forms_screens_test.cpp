// Golden images of the custom-profile editor's shared form pieces, light
// and dark, on a narrow and a wide window: the dialer screen with its
// subtitles and a problem tip, its empty state and its sheet; the
// share-link dialog with a failure under its field; the value list with
// rows and while rows are selected.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/actions/custom_proxy_form_action.h"
#include "app/providers/editor_cells.h"
#include "app/models/clash_config/proxy_field_schema.h"
#include "app/views/profiles/custom/dialer_proxies_view.h"
#include "app/views/profiles/custom/proxy_dialer_item.h"
#include "app/views/profiles/custom/proxy_values_view.h"
#include "app/views/profiles/custom/share_link_dialog.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"

#include <coroutine>

namespace customformsscreenstest {

using namespace customprofiletest;

// Every pass of a test opens its scene at one width, 400 and then 1000, waits for the content to
// settle, hands expectBoth an image name that carries the width, and closes the scene again. The
// profile is stored once before the passes, so both widths show the same data. The dialer screen
// goes through openDialers, which registers its route and pushes the page; the dialog and the
// value list are opened straight from their tests. An assertion on the state shown, where there is
// one, comes before the image, so a wrong state fails by itself.
constexpr qint64 kProfile = 101;

class CustomFormsScreensTest : public CustomProfileTest
{
protected:
    // The suffix keeps the passes apart: "dialers" becomes "dialers-400" in the narrow window and
    // "dialers-1000" in the wide one. The width is read from the open window, so a scene must
    // exist.
    [[nodiscard]] QString named(const QString &what) const
    {
        return what + u'-' + QString::number(scene->window().width());
    }
    // The three proxies and both dialers are stored either way; `listed` only decides whether
    // group "Out" names the proxies or just DIRECT. The empty state therefore comes from what the
    // groups use, not from a lack of proxies. Proxy 3 dials through "Gone", which is neither a
    // stored group nor a stored proxy, and this gives its row the problem tip.
    void storeDialers(bool listed)
    {
        CustomParts parts{
            .groups = {selectGroup(10, QStringLiteral("Out"),
                                   listed ? QList<QString>{QStringLiteral("hop-a"), QStringLiteral("hop-b"),
                                                           QStringLiteral("hop-c")}
                                          : QList<QString>{QStringLiteral("DIRECT")}),
                       selectGroup(11, QStringLiteral("Backup"), {QStringLiteral("DIRECT")})},
            .proxies = {httpProxy(1, QStringLiteral("hop-a"), 8001, QStringLiteral("a0")),
                        httpProxy(2, QStringLiteral("hop-b"), 8002, QStringLiteral("a1")),
                        httpProxy(3, QStringLiteral("hop-c"), 8003, QStringLiteral("a2"))},
            .dialers = {{1, QStringLiteral("hop-b")}, {3, QStringLiteral("Gone")}}};
        storeCustom(customProfile(kProfile, QStringLiteral("Dial")), parts);
    }
    CustomProxyDialersView *openDialers(int width)
    {
        // The route table has to hold the dialer routes before the page is pushed. The slot stays
        // unset until the switcher has chosen what to show, so it is awaited first and the
        // remaining layout is settled after it.
        openScene(QSize(width, 720), [](Routes &table) { fillDialerProxiesRoute(table); });
        auto *page = makeScreen<CustomProxyDialersView>(kProfile, navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
        settleUntil([&] { return page->switcher()->slot().has_value(); });
        settle();
        return page;
    }
};

TEST_F(CustomFormsScreensTest, TheDialerScreenAndItsSheet)
{
    storeDialers(true);
    for (const int width : {400, 1000}) {
        CustomProxyDialersView *page = openDialers(width);
        ASSERT_TRUE(page->rowOf(3)->issueButton()->isVisible());
        expectBoth(named(QStringLiteral("dialers")));

        // Spawned rather than awaited, so that the test can go on and take the image while the
        // sheet is still open.
        cells::spawn(page->select(2), QStringLiteral("dialer sheet"));
        settleUntil([&] { return descendantOf<form::SelectionSheet<QString>>(&scene->window()) != nullptr; });
        settle();
        expectBoth(named(QStringLiteral("dialer-sheet")));
        closeScene();
    }
}

TEST_F(CustomFormsScreensTest, TheDialerScreenWithoutLocalProxies)
{
    storeDialers(false);
    for (const int width : {400, 1000}) {
        CustomProxyDialersView *page = openDialers(width);
        ASSERT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
        expectBoth(named(QStringLiteral("dialers-empty")));
        closeScene();
    }
}

// A decode that fails at once with the message of an unreadable link.
QCoro::Task<JsonMap> refuse(const QString &)
{
    throw MessageException(QStringLiteral("No proxy could be read from the links"));
    // Never reached, but the co_return makes this function a coroutine: the exception is kept in
    // the task and surfaces where the task is awaited. Without it the throw would leave the call
    // itself, before there is a task.
    co_return JsonMap();
}

TEST_F(CustomFormsScreensTest, TheShareLinkDialogWithAFailure)
{
    storeCustom(customProfile(kProfile, QStringLiteral("Links")));
    for (const int width : {400, 1000}) {
        openScene(QSize(width, 720));
        QPointer<ShareLinkDialog> dialog =
            new ShareLinkDialog(QStringLiteral("vless://5c1f@edge.example:443?security=tls&type=ws#edge"), &refuse);
        // The lambda takes its values as parameters, which are copied into the coroutine's frame.
        // Captures would live in the temporary lambda, which is gone at the end of this statement
        // while the dialog is still open.
        cells::spawn(
            [](QPointer<QWidget> context, ShareLinkDialog *d) -> QCoro::Task<> {
                (void)co_await showCommonDialog<JsonMap>(d, context);
            }(home, dialog),
            QStringLiteral("share link dialog"));
        settle();
        dialog->field()->setText(QStringLiteral("vless://nothing"));
        cells::spawn(dialog->submit(), QStringLiteral("confirm"));
        settle();
        ASSERT_FALSE(dialog->errorText().isEmpty());
        expectBoth(named(QStringLiteral("share-link-failure")));
        closeScene();
    }
}

TEST_F(CustomFormsScreensTest, TheValueList)
{
    storeCustom(customProfile(kProfile, QStringLiteral("Values")));
    // The values are stored under "peers", the same key the view is given below; the two must
    // match for the three rows to appear.
    CustomProxy proxy = httpProxy(1, QStringLiteral("wg"));
    proxy = CustomProxyExt::withValue(proxy, QStringLiteral("peers"),
                                      Json::array({"10.0.0.2:51820", "peer.example:51820", "[fd00::2]:51820"}));
    for (const int width : {400, 1000}) {
        openScene(QSize(width, 720));
        QPointer<ProxyValuesView> page;
        openFormSheet<CustomProxy>(
            kProfile, [](cells::Ref &ref) { return ref.watch(customProxyProvider); },
            [&page](QWidget *parent, ScrollController *) {
                auto *made = makeScreen<ProxyValuesView>(QStringLiteral("Peers"), QStringLiteral("peers"), 64, parent);
                page = made;
                return made;
            },
            customProxyFormScope(proxy));
        // The page is made inside the sheet's builder, so the pointer may still be null here and
        // is tested before the slot.
        settleUntil([&] { return page && page->switcher()->slot().has_value(); });
        settle();
        expectBoth(named(QStringLiteral("values")));

        // Selects one of the three rows, so the image shows selected and unselected rows side by
        // side.
        page->toggle(QStringLiteral("peer.example:51820"));
        settle();
        expectBoth(named(QStringLiteral("values-selecting")));
        closeScene();
    }
}

} // namespace customformsscreenstest
