/*
 * Drives the network settings page the way a user does: a test taps a row, works in the dialog or
 * edit page that opens, and then reads the stored settings back from the scene's container. Two
 * cells hold the results, patchClashConfigProvider for the TUN, keep-alive and interface values
 * and networkSettingProvider for the proxy and bypass values. Interactions are followed by settle
 * before the outcome is read, because rows and dialogs follow the cells with a delay. The last two
 * tests compare the page and its dialogs with stored images at a narrow and a wide size.
 */
#include "app/views/config/network_view.h"

#include "app/models/clash_config/patch_clash_config.h"
#include "app/models/network_props.h"
#include "app/providers/settings_cells.h"
#include "app/views/config/network_sections.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/entry_dialog.h"
#include "app/widgets/lists/edit_view.h"
#include "app/widgets/lists/super_reorderable_list.h"

#include "tests/views/config/config_scene.h"
#include "tests/widgets/dialogs/dialog_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

namespace networkviewtest {

using configtest::ConfigScene;
using dialogtest::press;

// A ConfigScene whose page is the network list, with helpers that go from a row's title to its
// dialog or its texts. Titles are matched as displayed, so rewording a row breaks the tests that
// look it up.
struct NetworkScene : ConfigScene
{
    explicit NetworkScene(QSize size = {1000, 1600})
        : ConfigScene(size, [](QWidget *parent) { return makeScreen<NetworkListView>(parent); })
    {
    }

    [[nodiscard]] PatchClashConfig patch() { return container().read(patchClashConfigProvider); }
    [[nodiscard]] NetworkProps network() { return container().read(networkSettingProvider); }

    // Changes the stored configuration directly, without going through the page, and settles so
    // that the rows already show the new values when the call returns. Tests use it to prepare a
    // starting state.
    void changePatch(const std::function<void(PatchClashConfig &)> &change)
    {
        container().notifier(patchClashConfigProvider).update([&](PatchClashConfig c) {
            change(c);
            return c;
        });
        settle();
    }

    // Opens the row's dialog of type D.
    template <class D>
    D *open(const QString &title)
    {
        // Two different failures give null: no row has this title, or the route on top after the
        // tap is not a D. Callers assert on the result before using it.
        ListItem *item = row(title);
        if (!item)
            return nullptr;
        item->tap();
        settle();
        return top<D>();
    }

    // The subtitle texts of the row titled `title`.
    [[nodiscard]] QStringList rowTexts(const QString &title) const
    {
        // A missing row gives an empty list and not a failure, so a contains check on the result
        // fails cleanly without a null check first.
        QStringList texts;
        if (ListItem *item = row(title))
            for (QWidget *widget : item->findChildren<QWidget *>())
                if (auto *text = dynamic_cast<RowText *>(widget))
                    texts << text->text();
        return texts;
    }
};

// Takes each number through the whole path: the stored value fills the dialog, Submit checks the
// text, and the row then shows either the new number or the old one.
TEST(NetworkListView, NumberRowsCheckWhileTypingAndStoreOnlyAcceptedNumbers)
{
    struct Case
    {
        const char *row;
        // Stored before the dialog opens. It must appear in the field at first, and still be
        // stored if the entry is refused.
        qint64 before;
        QString entered;
        // Stored after Submit; none: the dialog stays open with `error`.
        std::optional<qint64> stored;
        QString error;
        // The row's second line afterwards.
        QString subtitle;
    };
    const qint64 max = 4294967295LL;
    // The rows sit on the edges of the ranges: 1279 is one below the lowest MTU, 65535 is the
    // highest, and 4294967296 is one above the largest keep-alive value. "9000 " shows that a
    // trailing space is ignored, and submitting the unchanged 1500 counts as accepted and closes
    // the dialog.
    const Case cases[] = {
        {"MTU", 1500, "1279", std::nullopt, "MTU must be between 1280 and 65535", "1500"},
        {"MTU", 1500, "65535", 65535, {}, "65535"},
        {"MTU", 1500, "abc", std::nullopt, "MTU must be a number", "1500"},
        {"MTU", 1500, "9000 ", 9000, {}, "9000"},
        {"MTU", 1500, "1500", 1500, {}, "1500"},
        {"TCP keep-alive idle", 15, "0", 0, {}, "0 seconds"},
        {"TCP keep-alive idle", 15, "4294967295", max, {}, "4294967295 seconds"},
        {"TCP keep-alive idle", 15, "4294967296", std::nullopt,
         "TCP keep-alive idle must be between 0 and 4294967295", "15 seconds"},
        {"TCP keep-alive interval", 30, "-1", std::nullopt,
         "TCP keep-alive interval must be between 0 and 4294967295", "30 seconds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.entered.toStdString());
        NetworkScene s;
        const QString row = QString::fromLatin1(c.row);
        s.changePatch([&](PatchClashConfig &p) {
            if (row == u"MTU")
                p.tun.mtu = c.before;
            else if (row == u"TCP keep-alive idle")
                p.keepAliveIdle = c.before;
            else
                p.keepAliveInterval = c.before;
        });
        // Taken after the starting value is stored, so that a refused entry can be compared with
        // the whole configuration and not just with the edited field.
        const PatchClashConfig before = s.patch();
        auto *dialog = s.open<InputDialog>(row);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->field()->text(), QString::number(c.before));
        dialog->field()->setText(c.entered);
        press(dialog->submitButton());
        s.settle();
        if (c.stored) {
            EXPECT_EQ(s.top<InputDialog>(), nullptr);
            // Picks the field by the row's title, with the interval as the last choice, in the
            // same order as the preparation above. A case for a new row needs a branch in both
            // places, or it would set and read the interval.
            const qint64 now = row == u"MTU" ? s.patch().tun.mtu
                               : row == u"TCP keep-alive idle" ? s.patch().keepAliveIdle
                                                               : s.patch().keepAliveInterval;
            EXPECT_EQ(now, *c.stored);
        } else {
            // The same dialog object must still be on top, so closing it and opening another with
            // the error would not pass.
            EXPECT_EQ(s.top<InputDialog>(), dialog) << "a refused entry keeps the dialog open";
            EXPECT_EQ(dialog->field()->errorText(), c.error);
            EXPECT_EQ(s.patch(), before);
            // A refused dialog is still open and has to be dismissed. Escape goes to the current
            // route's page, and the row's texts are read after it has closed.
            QTest::keyClick(s.navigator->currentRoute()->page(), Qt::Key_Escape);
            s.settle();
        }
        // Checked for both outcomes: after an accepted entry the row shows the new number, after a
        // refused one the old number with its unit.
        EXPECT_TRUE(s.rowTexts(row).contains(c.subtitle)) << s.rowTexts(row).join(u'|').toStdString();
    }
}

// The first button depends on the stored value: Cancel while it equals the default, Reset once it
// differs. Both labels are checked by pressing them and reading what is stored.
TEST(NetworkListView, ANumberDialogOffersResetOnlyAwayFromTheDefaultAndTakesTenCharacters)
{
    NetworkScene s;
    auto *dialog = s.open<InputDialog>(QStringLiteral("TCP keep-alive idle"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->firstButton()->label(), QStringLiteral("Cancel"));
    // The field starts with the stored 15, which would use up two of the ten places. Emptying it
    // first lets the typed text be cut after exactly ten characters.
    dialog->field()->setText(QString());
    dialogtest::typeInto(dialog->field(), QStringLiteral("12345678901"));
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("1234567890")) << "an eleventh character cannot be typed";
    press(dialog->firstButton());
    s.settle();
    EXPECT_EQ(s.patch().keepAliveIdle, 15) << "Cancel stores nothing";

    // 1500 differs from the default MTU of 9000, which is what turns the first button of the next
    // dialog into Reset.
    s.changePatch([](PatchClashConfig &p) { p.tun.mtu = 1500; });
    dialog = s.open<InputDialog>(QStringLiteral("MTU"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->firstButton()->label(), QStringLiteral("Reset"));
    press(dialog->firstButton());
    s.settle();
    EXPECT_EQ(s.patch().tun.mtu, 9000) << "Reset stores the default";
    EXPECT_TRUE(s.rowTexts(QStringLiteral("MTU")).contains(QStringLiteral("9000")));
}

// Enters ranges one after another on a single edit page, then leaves the page and compares the
// stored list with the accepted entries.
TEST(NetworkListView, RouteEntriesMustBeCidrRanges)
{
    struct Case
    {
        QString entry;
        bool accepted;
    };
    const Case cases[] = {
        {"10.0.0.0/8", true},       {"::/0", true},           {"fe80::/10", true},
        {"1.2.3.4/0", true},        {"10.0.0.0", false},      {"10.0.0.0/33", false},
        {"010.0.0.0/8", false},     {"10.0.0.256/24", false}, {"fe80::1%en0/64", false},
        {"2001:db8::/129", false},
    };
    // One scene serves the whole table, so accepted entries pile up on the page. The final check
    // depends on that and on the order of the rows.
    NetworkScene s;
    auto *page = s.open<ListEditView>(QStringLiteral("Route addresses"));
    ASSERT_NE(page, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        page->add();
        s.settle();
        auto *dialog = s.top<EntryDialogBase>();
        ASSERT_NE(dialog, nullptr);
        dialog->valueField()->setText(c.entry);
        dialog->submit();
        s.settle();
        if (c.accepted) {
            EXPECT_EQ(s.top<EntryDialogBase>(), nullptr);
            EXPECT_TRUE(page->entries().keys().contains(c.entry));
        } else {
            EXPECT_EQ(dialog->valueField()->errorText(),
                      QStringLiteral("Enter an IP range in CIDR form such as 192.168.0.0/16"));
            // A refused entry leaves its dialog open. It must be closed here, or the next round
            // would add an entry with the old dialog still there.
            QTest::keyClick(s.navigator->currentRoute()->page(), Qt::Key_Escape);
            s.settle();
        }
    }
    page->back();
    s.settle();
    EXPECT_EQ(s.patch().tun.routeAddress,
              (QStringList{"10.0.0.0/8", "::/0", "fe80::/10", "1.2.3.4/0"}));
}

TEST(NetworkListView, BypassDomainsTakeAnyTextUpTo512CharactersAndKeepTheirOrder)
{
    NetworkScene s;
    s.container().notifier(networkSettingProvider).update([](NetworkProps p) {
        p.bypassDomain = {"a.test", "b.test", "c.test"};
        return p;
    });
    s.settle();
    auto *page = s.open<ListEditView>(QStringLiteral("Bypass domains"));
    ASSERT_NE(page, nullptr);
    page->add();
    s.settle();
    auto *dialog = s.top<EntryDialogBase>();
    ASSERT_NE(dialog, nullptr);
    dialog->valueField()->setText(QString(513, u'x'));
    // The limit also applies to text set from code: 513 characters go in and 512 remain, with no
    // error needed.
    EXPECT_EQ(dialog->valueField()->text().size(), 512) << "the 513th character is not taken";
    dialog->valueField()->setText(QStringLiteral("*.not a domain"));
    dialog->submit();
    s.settle();
    EXPECT_EQ(s.top<EntryDialogBase>(), nullptr) << "no format check";
    // The index is the final position. The list is a, b, c and the new entry; taking "a" out and
    // inserting it at 2 gives b, c, a and the new entry, the order expected in the stored list.
    page->list()->reorderItem(0, 2);
    s.settle();
    page->back();
    s.settle();
    EXPECT_EQ(s.network().bypassDomain, (QStringList{"b.test", "c.test", "a.test", "*.not a domain"}));
}

// A row that another choice hides must come back with its value. The test hides and shows the
// congestion control row through the stack, then the interface name row through the mode.
TEST(NetworkListView, TheStackAndTheInterfaceModeShowTheirRowsAndKeepHiddenValues)
{
    NetworkScene s;
    const QString controller = QStringLiteral("TCP congestion control");
    const QString name = QStringLiteral("Interface name");
    const QString nameLine = QStringLiteral("Interface name is the network interface outbound connections use.");
    s.changePatch([](PatchClashConfig &p) { p.tun.congestionController = QStringLiteral("bbr"); });
    // The stack has not been touched yet and starts as mips, one of the stacks that shows this
    // row. That is why the row can be read before any choice is made.
    EXPECT_TRUE(s.rowTexts(controller).contains(QStringLiteral("bbr")));
    EXPECT_EQ(s.row(name), nullptr);

    // Picked in the options dialogs, as a user does.
    auto *stack = s.open<OptionsDialogBase>(QStringLiteral("Stack mode"));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->currentIndex(), 3) << "gvisor, system, mixed, mips";
    // Options are chosen by position, so index 1 means system only as long as the dialog lists
    // gvisor, system, mixed, mips in that order.
    stack->select(1);
    s.settle();
    EXPECT_EQ(s.patch().tun.stack, TunStack::system);
    EXPECT_EQ(s.row(controller), nullptr);
    // Hiding the row must not clear its value. When mips is set again just below, the row has to
    // show the same bbr without anything being entered.
    EXPECT_EQ(s.patch().tun.congestionController, QStringLiteral("bbr"));
    s.changePatch([](PatchClashConfig &p) { p.tun.stack = TunStack::mips; });
    EXPECT_TRUE(s.rowTexts(controller).contains(QStringLiteral("bbr")));

    auto *mode = s.open<OptionsDialogBase>(QStringLiteral("Outbound interface"));
    ASSERT_NE(mode, nullptr);
    mode->select(2);
    s.settle();
    EXPECT_EQ(s.patch().interfaceNameMode, InterfaceNameMode::custom);
    ASSERT_NE(s.row(name), nullptr);
    // The section's footer gains a second line together with the name row, so the two sentences
    // are expected as one text joined by a line break.
    EXPECT_TRUE(s.shows(QStringLiteral("TUN works only in administrator mode.\n") + nameLine));
    auto *dialog = s.open<InputDialog>(name);
    ASSERT_NE(dialog, nullptr);
    // Blanks around the name are dropped before it is checked. Three spaces therefore count as
    // empty and are refused, while "  eth0 " in the same dialog is stored as "eth0".
    dialog->field()->setText(QStringLiteral("   "));
    press(dialog->submitButton());
    s.settle();
    EXPECT_EQ(dialog->field()->errorText(), QStringLiteral("Interface name cannot be empty"));
    dialog->field()->setText(QStringLiteral("  eth0 "));
    press(dialog->submitButton());
    s.settle();
    EXPECT_EQ(s.patch().interfaceName, QStringLiteral("eth0"));

    // Both other modes hide the name row and its footer line. The name entered earlier must
    // survive each change, as the congestion controller did.
    for (const InterfaceNameMode hidden : {InterfaceNameMode::clear, InterfaceNameMode::follow}) {
        s.changePatch([hidden](PatchClashConfig &p) { p.interfaceNameMode = hidden; });
        EXPECT_EQ(s.row(name), nullptr);
        EXPECT_TRUE(s.shows(QStringLiteral("TUN works only in administrator mode.")));
        EXPECT_EQ(s.patch().interfaceName, QStringLiteral("eth0")) << "the hidden name is kept";
    }
}

// Taps each switch twice. The first tap must flip its field, and the second must bring both
// settings objects back to exactly what they were.
TEST(NetworkListView, SwitchRowsStoreOneFieldEach)
{
    struct Case
    {
        const char *title;
        std::function<bool(NetworkScene &)> read;
    };
    const Case cases[] = {
        {"System proxy", [](NetworkScene &s) { return s.network().systemProxy; }},
        {"TUN", [](NetworkScene &s) { return s.patch().tun.enable; }},
        {"Auto-set system DNS", [](NetworkScene &s) { return s.network().autoSetSystemDns; }},
        {"Bypass private addresses", [](NetworkScene &s) { return s.network().bypassPrivateRoute; }},
        {"Disable TCP keep-alive", [](NetworkScene &s) { return s.patch().disableKeepAlive; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        NetworkScene s;
        const bool before = c.read(s);
        // Whole copies of both objects, because a row writes to just one of them. Comparing both
        // at the end also reveals a tap that leaves a change in the other.
        const PatchClashConfig patch = s.patch();
        const NetworkProps network = s.network();
        ListItem *item = s.row(QString::fromLatin1(c.title));
        ASSERT_NE(item, nullptr);
        item->tap();
        s.settle();
        EXPECT_EQ(c.read(s), !before);
        // Everything else stays as it was.
        item = s.row(QString::fromLatin1(c.title));
        // The row is looked up again after the first tap, so the test does not depend on the old
        // widget surviving the update.
        item->tap();
        s.settle();
        EXPECT_EQ(s.patch(), patch);
        EXPECT_EQ(s.network(), network);
    }
}

// Photographs the page in its initial state and with the system stack and a custom interface,
// which hides the congestion control row and shows the interface name row.
TEST(NetworkListView, Looks)
{
    struct Case
    {
        const char *name;
        std::function<void(NetworkScene &)> setUp;
    };
    const Case cases[] = {
        {"network", [](NetworkScene &) {}},
        {"network-custom-system",
         [](NetworkScene &s) {
             s.changePatch([](PatchClashConfig &p) {
                 p.tun.stack = TunStack::system;
                 p.interfaceNameMode = InterfaceNameMode::custom;
                 p.interfaceName = QStringLiteral("eth0");
             });
         }},
    };
    for (const Case &c : cases) {
        for (const int width : {400, 1000}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width));
            // The height belongs to the image as much as the width does: 1300 for the narrow page
            // and 1250 for the wide one. Changing either means new stored images.
            NetworkScene s({width, width < 600 ? 1300 : 1250});
            c.setUp(s);
            s.expectBoth(QStringLiteral("%1-%2").arg(QString::fromLatin1(c.name)).arg(width));
        }
    }
}

TEST(NetworkListView, DialogsLook)
{
    // Each block has its own scene, which is destroyed at the closing brace, so the route page
    // starts without the MTU dialog from the first block.
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        {
            NetworkScene s({width, 900});
            // 1500 is not the default, so the first image shows the dialog with its Reset button.
            // Submitting 1279, one below the lowest MTU, then gives the error image.
            s.changePatch([](PatchClashConfig &p) { p.tun.mtu = 1500; });
            ASSERT_NE(s.open<InputDialog>(QStringLiteral("MTU")), nullptr);
            s.expectBoth(QStringLiteral("mtu-dialog-reset-%1").arg(width));
            auto *dialog = s.top<InputDialog>();
            dialog->field()->setText(QStringLiteral("1279"));
            press(dialog->submitButton());
            s.expectBoth(QStringLiteral("mtu-dialog-error-%1").arg(width));
        }
        {
            NetworkScene s({width, 900});
            auto *page = s.open<ListEditView>(QStringLiteral("Route addresses"));
            ASSERT_NE(page, nullptr);
            page->add();
            s.settle();
            auto *dialog = s.top<EntryDialogBase>();
            ASSERT_NE(dialog, nullptr);
            // An address without a prefix is refused, which keeps the dialog open with its error
            // text for the image.
            dialog->valueField()->setText(QStringLiteral("10.0.0.0"));
            dialog->submit();
            s.expectBoth(QStringLiteral("route-cidr-error-%1").arg(width));
        }
    }
}

} // namespace networkviewtest
