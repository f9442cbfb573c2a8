// Golden images of the custom proxy form, light and dark, in the bottom
// sheet (400 px) and the side sheet (1000 px): a new ss proxy, vless with
// its WebSocket rows and options, easytier with its Network section, the
// banner with the core's verdict, the add-setting sheet, the type picker, a
// revealed secret and the Delete row.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/common/tasks/timer_source.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/views/profiles/custom/edit_custom_proxy_view.h"
#include "app/views/profiles/custom/proxy_form_row_view.h"
#include "app/views/profiles/custom/proxy_values_view.h"

#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"

#include <QScrollBar>

namespace editcustomproxyscreenstest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

constexpr qint64 kProfile = 81;

// The order key is the same for each proxy, which does no harm here because a scene of this suite
// stores at most one.
CustomProxy proxyOf(qint64 id, Json definition)
{
    return CustomProxy{.id = id, .definition = JsonMap(std::move(definition)), .order = u"a0"_s};
}

// Each picture follows the same path: open() stores the profile, shows the form through its route
// and waits, the test brings the form into the wanted state, expectBoth() compares, and
// closeScene() ends the pass. A page pointer belongs to its scene, so it has to be fetched again
// after the next open().
class EditCustomProxyScreensTest : public CustomProfileTest
{
protected:
    void SetUp() override
    {
        CustomProfileTest::SetUp();
        sceneArea = u"custom_proxies"_s;
    }
    // With a proxy, the form edits a stored record: the proxy is both put in the store and handed
    // to the route. With std::nullopt nothing but the profile is stored and the form starts a new
    // proxy.
    EditCustomProxyView *open(std::optional<CustomProxy> proxy, int width, int height = 720)
    {
        CustomParts parts;
        if (proxy)
            parts.proxies = {*proxy};
        storeCustom(customProfile(kProfile, u"Mine"_s), parts);
        openScene(QSize(width, height), [](Routes &table) {
            fillCustomProxyFormRoute(table);
            fillProxyValuesRoute(table);
        });
        // Spawned and not awaited, because the test must go on while the form is open. The proxy
        // is moved from here, so the copy into `parts` has to come first.
        cells::spawn(routeTable().customProfile.customProxyForm(home, std::move(proxy)), u"proxy form"_s);
        settleUntil([&] { return form() != nullptr; });
        settle();
        return form();
    }
    // Searches the window's widgets on each call, so it gives nullptr until the route has built
    // the form; open() uses that as its waiting condition.
    [[nodiscard]] EditCustomProxyView *form() const { return descendantOf<EditCustomProxyView>(&scene->window()); }
    // Adds the window's width to the picture's name, so the two layouts keep separate images:
    // "easytier" becomes "easytier-400" and "easytier-1000".
    [[nodiscard]] QString named(const QString &what) const
    {
        return what + u'-' + QString::number(scene->window().width());
    }
};

TEST_F(EditCustomProxyScreensTest, TheFormsOfEachKind)
{
    // The "ws" network brings in the WebSocket rows, and the "tfo" and "interface-name" values
    // make their option rows visible without a visit to the add-setting sheet.
    const CustomProxy vless = proxyOf(
        5, {{"name", "edge"}, {"type", "vless"}, {"server", "edge.example"}, {"port", 443}, {"uuid", "5c1f"},
            {"network", "ws"}, {"ws-opts", {{"path", "/ray"}}}, {"tfo", true}, {"interface-name", "eth0"}});
    const CustomProxy easytier =
        proxyOf(6, {{"name", "mesh"}, {"type", "easytier"}, {"network-name", "home"}, {"network-secret", "s3"}});
    struct Case
    {
        QString name;
        std::optional<CustomProxy> proxy;
    };
    const Case cases[] = {{u"new-ss"_s, std::nullopt}, {u"vless-ws"_s, vless}, {u"easytier"_s, easytier}};
    for (const int width : {400, 1000}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            // The forms as they open: the core's check waits for its quiet
            // time on a clock that does not move, so no verdict comes in
            // however long the pictures take.
            SteppedTimerSource timers;
            // Installed before open(), so the form's quiet time is counted on this clock from the
            // start. closeScene() runs before both locals end, so the form does not outlive the
            // clock it uses.
            ScopedTimerSource useTimers(timers);
            ASSERT_NE(open(c.proxy, width), nullptr);
            expectBoth(named(c.name));
            closeScene();
        }
    }
}

TEST_F(EditCustomProxyScreensTest, TheCoresVerdictInTheBanner)
{
    // There is no "server" key, and that is what the core refuses. The remaining keys are filled
    // in.
    const CustomProxy broken = proxyOf(7, {{"name", "HK"}, {"type", "ss"}, {"port", 8388}, {"cipher", "aes-128-gcm"},
                                           {"password", "p"}});
    for (const int width : {400, 1000}) {
        SteppedTimerSource timers;
        ScopedTimerSource useTimers(timers);
        EditCustomProxyView *page = open(broken, width);
        // The stepped clock moves by hand alone. Advancing it by the full quiet time of 400 ms
        // starts the check; without this the wait below would have nothing to wait for.
        timers.advance(400ms);
        // The check is asynchronous, so its issues arrive some time after the timer has fired.
        settleUntil([&] { return !page->content().issues.isEmpty(); });
        settle();
        expectBoth(named(u"core-verdict"_s));
        closeScene();
    }
}

TEST_F(EditCustomProxyScreensTest, TheAddSettingSheetAndTheTypePicker)
{
    const CustomProxy vless =
        proxyOf(5, {{"name", "edge"}, {"type", "vless"}, {"server", "edge.example"}, {"port", 443}, {"uuid", "5c1f"}});
    for (const int width : {400, 1000}) {
        EditCustomProxyView *page = open(vless, width);
        cells::spawn(page->addSettings(), u"add"_s);
        // The template argument tells the two sheets apart: the add-setting sheet selects a
        // ProxyField, the type picker a QString.
        settleUntil([&] { return descendantOf<form::SelectionSheet<ProxyField>>(&scene->window()) != nullptr; });
        settle();
        expectBoth(named(u"add-setting"_s));
        closeScene();

        // A new scene for the second sheet, so the add-setting sheet is not in its picture. The
        // old `page` went with the closed scene and is replaced here.
        page = open(vless, width);
        cells::spawn(page->selectType(), u"type"_s);
        settleUntil([&] { return descendantOf<form::SelectionSheet<QString>>(&scene->window()) != nullptr; });
        settle();
        expectBoth(named(u"type-picker"_s));
        closeScene();
    }
}

TEST_F(EditCustomProxyScreensTest, ARevealedSecretAndTheDeleteRow)
{
    const CustomProxy trojan =
        proxyOf(8, {{"name", "T"}, {"type", "trojan"}, {"server", "t.example"}, {"port", 443}, {"password", "hunter2"}});
    for (const int width : {400, 1000}) {
        EditCustomProxyView *page = open(trojan, width);
        ProxyFormRowView *password = page->rowOf(u"password"_s);
        ASSERT_NE(password, nullptr);
        password->onReveal();
        settle();
        expectBoth(named(u"revealed-secret"_s));
        closeScene();

        // A short form, the bottom sheet pulled up to its top stop.
        page = open(proxyOf(9, {{"name", "out"}, {"type", "direct"}}), width);
        ScrollView *scroll = page->findChild<ScrollView *>();
        // The cast gives null when the scroll view is not driven by a snap sheet, and the pull-up
        // is then skipped.
        if (auto *sheet = dynamic_cast<SnapSheetScrollController *>(scroll->controller())) {
            sheet->extent()->settleTowards(1);
            settle();
        }
        // Scrolled after the sheet has settled, since the bar's maximum depends on the height the
        // sheet ends up with.
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        ASSERT_NE(page->deleteRow(), nullptr);
        expectBoth(named(u"delete-row"_s));
        closeScene();
    }
}

} // namespace editcustomproxyscreenstest
