// Golden images of the scripts page, light and dark, at 400 px (the mobile
// layout) and 1000 px: a local row, a remote row and one syncing; the empty
// state; a remote script's row menu; the name dialog with its hint.

#include "tests/views/config/scripts/scripts_test_support.h"

#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/popups/context_menu.h"

#include <Qsci/qsciscintilla.h>

namespace scriptsscreenstest {

using namespace scriptstest;

namespace {

// Each pass builds the container and page anew for its width and takes them down at the end, while
// stored scripts stay in the database from one width to the next.
class ScriptsScreensTest : public ScriptsPageTest
{
protected:
    // The layout flag is an override fixed when the container is made, so a new width needs new
    // cells before the page is mounted: 400 gives the mobile layout, 1000 the other.
    void show(int width)
    {
        makeCells(width < 600);
        mount(width, 640);
    }
    // The width becomes part of the image name, as in "scripts-400" and "scripts-400-dark". Light
    // is restored at the end so that the next steps don't start in dark.
    void expectBoth(const QString &name, int width)
    {
        const QString sized = name + QStringLiteral("-%1").arg(width);
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(sized);
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(sized + QStringLiteral("-dark"));
        scene.setBrightness(colour::Brightness::light);
    }
    // The page itself is the last route left, so popping stops at one.
    void popToPage()
    {
        while (routeCount() > 1) {
            navigator->pop();
            settle();
        }
    }
};

} // namespace

TEST_F(ScriptsScreensTest, EmptyState)
{
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        show(width);
        expectBoth(QStringLiteral("scripts-empty"), width);
        unmount();
    }
}

TEST_F(ScriptsScreensTest, RowsMenuAndNameDialog)
{
    const Script remoteScript = remote(QStringLiteral("rewrite"), QStringLiteral("/rewrite.js"));
    const Script localScript = local(QStringLiteral("local tweaks"));
    const Script syncing = remote(QStringLiteral("syncing"), QStringLiteral("/syncing.js"));
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        show(width);
        // Marked as the resources page marks a running download.
        const qint64 token = cells().notifier(updatingKeysProvider).start(syncing.updatingKey());
        // The size is tested first, so the row is looked up only once all three scripts are
        // listed.
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return page->list()->content().rows.size() == 3 && rowOf(syncing.id)->updating;
        }));
        expectBoth(QStringLiteral("scripts"), width);

        // Row 0 must not be the syncing script, whose row has no menu while it downloads.
        ASSERT_NE(page->list()->rowMenu(0), nullptr);
        ASSERT_NE(page->list()->rowMenu(0)->openAtRow(), nullptr);
        settle();
        expectBoth(QStringLiteral("scripts-row-menu"), width);
        popToPage();

        page->add(QStringLiteral("scratch"));
        EditorPage *editor = editorShown();
        ASSERT_NE(editor, nullptr);
        editor->view()->editor()->setText(QString::fromUtf8(kScript));
        settle();
        // Saving a new script asks for its name first, which brings up the dialog pictured next.
        editor->handleSave();
        settle();
        ASSERT_NE(top<InputDialog>(), nullptr);
        expectBoth(QStringLiteral("scripts-name-dialog"), width);
        // The dialog is closed without a name being entered: the next width again waits for
        // exactly three rows, so a stored fourth would make it fail.
        popDialog(top<InputDialog>());
        settle();
        popToPage();
        // Ends the run with the token its start returned, while the container that holds it still
        // exists.
        cells().notifier(updatingKeysProvider).stop(syncing.updatingKey(), token);
        unmount();
    }
    (void)remoteScript;
    (void)localScript;
}

} // namespace scriptsscreenstest
