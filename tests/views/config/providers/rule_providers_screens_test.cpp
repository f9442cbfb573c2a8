// Golden images of the rule providers page, light and dark, at 400 px (the
// mobile layout) and 1000 px: a remote, a local and a compiled row; sort
// mode; the empty state; the Add menu; a row menu; the options dialog with
// an error; the name dialog over the editor; the delete question naming
// two profiles.

#include "tests/views/config/providers/rule_providers_test_support.h"

#include "app/ui_services/dialog_service.h"
#include "app/providers/profiles.h"
#include "app/views/config/providers/rule_provider_dialog.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/scaffold/scaffold.h"

#include <Qsci/qsciscintilla.h>

#include <QTest>

using namespace ruleproviderstest;

namespace {

class RuleProvidersScreensTest : public RuleProvidersPageTest
{
protected:
    void show(int width, qsizetype profiles = 0)
    {
        makeCells(width < 600);
        // The delete question names the profiles as the new container
        // holds them.
        ASSERT_TRUE(spinUntil([&] { return cells().read(profilesProvider).size() == profiles; }));
        mount(width, 640);
        ASSERT_TRUE(spinUntil([&] {
            settle();
            const QList<ResourceListRow> &rows = page->list()->content().rows;
            return std::all_of(rows.begin(), rows.end(), [](const ResourceListRow &row) { return row.lastUpdate; });
        }));
    }
    void hide()
    {
        root.reset();
        delete host;
        host = nullptr;
        settle();
    }
    void expectBoth(const QString &name, int width)
    {
        const QString sized = name + QStringLiteral("-%1").arg(width);
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(sized);
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(sized + QStringLiteral("-dark"));
        scene.setBrightness(colour::Brightness::light);
    }
    // Back to the page alone.
    void popToPage()
    {
        while (routeCount() > 1) {
            navigator->pop();
            settle();
        }
    }
};

} // namespace

TEST_F(RuleProvidersScreensTest, EmptyState)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        show(width);
        expectBoth(QStringLiteral("rule-providers-empty"), width);
        hide();
    }
}

TEST_F(RuleProvidersScreensTest, RowsMenusAndDialogs)
{
    const ClashProvider ads = remote(QStringLiteral("ads"), QStringLiteral("/ads.yaml"));
    const ClashProvider lan = local(QStringLiteral("lan"), "10.0.0.0/8\n192.168.0.0/16\n");
    const ClashProvider compiled = compiledRecord(QStringLiteral("streaming"), kClassicalText);
    profileUsing(QStringLiteral("Home"), ads);
    profileUsing(QStringLiteral("Office"), ads);
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        show(width, 2);
        expectBoth(QStringLiteral("rule-providers"), width);

        page->list()->scaffold()->toggleSorting();
        settle();
        expectBoth(QStringLiteral("rule-providers-sorting"), width);
        page->list()->scaffold()->toggleSorting();
        settle();

        page->list()->openAddMenu();
        settle();
        expectBoth(QStringLiteral("rule-providers-add-menu"), width);
        popToPage();

        ASSERT_NE(page->list()->rowMenu(0), nullptr);
        ASSERT_NE(page->list()->rowMenu(0)->openAtRow(), nullptr);
        settle();
        expectBoth(QStringLiteral("rule-providers-row-menu"), width);
        popToPage();

        // A local one: a remote one's URL holds the server's changing port.
        cells::spawn(RuleProviderKind::editOptions(*page, lan), QStringLiteral("options"));
        settle();
        auto *options = top<ruleproviders::RuleProviderDialog>();
        ASSERT_NE(options, nullptr);
        options->nameField()->setText(QStringLiteral("ads"));
        options->confirm();
        settle();
        expectBoth(QStringLiteral("rule-providers-options-error"), width);
        popDialog(options);
        settle();

        page->add(QStringLiteral("scratch"));
        EditorPage *editor = editorShown();
        ASSERT_NE(editor, nullptr);
        editor->view()->editor()->setText(QString::fromUtf8(kClassicalText));
        settle();
        editor->handleSave();
        settle();
        ASSERT_NE(top<InputDialog>(), nullptr);
        expectBoth(QStringLiteral("rule-providers-name-dialog"), width);
        popDialog(top<InputDialog>());
        settle();
        popToPage();

        // The real message dialog, dismissed afterwards: nothing is deleted.
        const std::shared_ptr<Dialogs> scripted = installDialogs(std::make_shared<DialogService>());
        cells::spawn(page->remove(ads), QStringLiteral("delete"));
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return routeCount() == 2;
        }));
        expectBoth(QStringLiteral("rule-providers-delete"), width);
        QTest::keyClick(navigator->currentRoute()->page(), Qt::Key_Escape);
        settle();
        (void)installDialogs(scripted);
        EXPECT_EQ(routeCount(), 1);
        EXPECT_TRUE(held(ads.id).has_value());
        hide();
    }
    (void)compiled;
}
