/*
 * Draws the editor view and the editor page in fixed states and hands each picture to
 * expectLooksLike, under a name made of the state, the window width and the brightness. For the
 * view, sceneOf builds and settles a scene, the test brings it into the state to show, and
 * expect() names and compares it. The page test builds its own navigator, because the page has to
 * be pushed over another route. Changes made after a scene is built are settled before the picture
 * is taken, or it could show a state in between.
 */
#include "app/editor/editor_page.h"
#include "app/editor/editor_styles.h"
#include "app/providers/app_state_cells.h"

#include "tests/editor/editor_test_support.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLineEdit>

#include <functional>

namespace editorscreenstest {

using editortest::ViewScene;

// Each picture in a 1000 px and a 400 px window (the narrow layout), light
// and dark.
void forEachLook(const std::function<void(int width, colour::Brightness brightness)> &fn)
{
    // Calls fn four times: 1000 light, 1000 dark, 400 light, 400 dark.
    for (const int width : {1000, 400})
        for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark})
            fn(width, brightness);
}

std::unique_ptr<ViewScene> sceneOf(EditorViewOptions options, int width, colour::Brightness brightness,
                                   bool loadLibrary = true)
{
    auto scene = std::make_unique<ViewScene>(std::move(options), QSize(width, 640), brightness, loadLibrary);
    // The narrow layout is chosen by hand from the width: 400 is within the limit of 600, 1000 is
    // not.
    scene->view->setSettings({.isMobile = width <= 600});
    scene->settle();
    return scene;
}

void expect(ViewScene &scene, const QString &name)
{
    // Width and brightness are read back from the scene, so "yaml" in a dark window 400 wide
    // becomes "yaml-400-dark".
    const bool dark = scene.scene.look().isDark();
    scene.scene.expectLooksLike(QStringLiteral("%1-%2-%3")
                                    .arg(name, QString::number(scene.scene.window().width()),
                                         dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

TEST(EditorScreens, DocumentsOfTheThreeLanguages)
{
    struct Case
    {
        const char *name;
        Language language;
        QString text;
    };
    const QList<Case> cases{
        {"yaml", Language::yaml, editortest::yamlDocument()},
        {"json", Language::json, editortest::jsonDocument()},
        {"javascript", Language::javaScript, editortest::scriptDocument()},
    };
    forEachLook([&](int width, colour::Brightness brightness) {
        for (const Case &c : cases) {
            auto scene = sceneOf({.content = c.text, .language = c.language}, width, brightness);
            // An ASSERT returns only from the lambda it stands in, so a failure here skips the
            // remaining languages of this look but not the other looks.
            ASSERT_TRUE(scene->view->hasEditor());
            expect(*scene, QString::fromLatin1(c.name));
        }
    });
}

TEST(EditorScreens, WordWrapAndTheLargestSize)
{
    // Only the narrow width is drawn, where the long lines of the script have to wrap at the
    // largest size.
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        auto scene = sceneOf({.content = editortest::scriptDocument(), .language = Language::javaScript}, 400,
                             brightness);
        // This is a whole new settings value, so the isMobile that sceneOf set has to be given
        // again.
        scene->view->setSettings({.fontSize = EditorFontSize::extraLarge, .lineWrap = true, .isMobile = true});
        scene->settle();
        expect(*scene, QStringLiteral("wrap-extra-large"));
    }
}

TEST(EditorScreens, TheFindPanelPlainAndReplacing)
{
    forEachLook([](int width, colour::Brightness brightness) {
        for (const bool replace : {false, true}) {
            auto scene = sceneOf({.content = editortest::yamlDocument()}, width, brightness);
            scene->view->search(replace);
            scene->settle();
            QLineEdit *field = scene->view->findPanel()->findField();
            editortest::typeText(field, QStringLiteral("name"));
            if (replace) {
                // The replacing picture also has case sensitivity switched on, so the toggle is
                // drawn in both of its states across the two pictures.
                scene->view->findController()->toggleCaseSensitive();
                editortest::typeText(scene->view->findPanel()->replaceField(), QStringLiteral("title"));
            }
            // "name" stands in the document twice, once in the proxy and once in the group, so
            // there is a match to move to.
            scene->view->findController()->next();
            scene->settle();
            expect(*scene, replace ? QStringLiteral("find-replace") : QStringLiteral("find"));
        }
    });
}

TEST(EditorScreens, TheContextMenuAtThePointer)
{
    forEachLook([](int width, colour::Brightness brightness) {
        auto scene = sceneOf({.content = editortest::yamlDocument()}, width, brightness);
        QsciScintilla *editor = scene->editor();
        // The first line takes 19 bytes with its break, so 20 to 30 lies in the second line and
        // selects "ixed-port:". The selection brings Cut and Copy into the menu.
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 20, 30);
        const QPoint at(120, 90);
        ASSERT_NE(scene->view->showContextMenu(editor->viewport()->mapToGlobal(at)), nullptr);
        scene->settle();
        expect(*scene, QStringLiteral("context-menu"));
    });
}

TEST(EditorScreens, TheLoadingCover)
{
    forEachLook([](int width, colour::Brightness brightness) {
        // Without content the view goes on loading even after the route has settled, so the cover
        // stays for the picture.
        auto scene = sceneOf({}, width, brightness);
        ASSERT_TRUE(scene->view->isLoading());
        expect(*scene, QStringLiteral("loading"));
    });
}

TEST(EditorScreens, EditorUnavailable)
{
    // The library must not have been loaded by an earlier test, hence the fresh process and the
    // false passed to sceneOf.
    if (!tenlowtest::inFreshProcess())
        return tenlowtest::runInFreshProcess();
    forEachLook([](int width, colour::Brightness brightness) {
        auto scene = sceneOf({.content = editortest::yamlDocument()}, width, brightness, false);
        ASSERT_TRUE(scene->view->error().has_value());
        expect(*scene, QStringLiteral("unavailable"));
    });
}

} // namespace editorscreenstest

namespace editorscreenstest {

TEST(EditorScreens, ThePageWithItsBar)
{
    forEachLook([](int width, colour::Brightness brightness) {
        // No ViewScene does it here, so the library is loaded by hand before the page is built.
        tenlowtest::ensureInitialised();
        // The same limit as in sceneOf, but the page gets it through the provider override.
        const bool narrow = width <= 600;
        ScreenScene scene(QStringLiteral("editor"),
                          {.overrides = {isMobileViewProvider.overrideWithValue(narrow)}, .brightness = brightness});
        auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(width, 640));
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        // The save callback is not called here; it makes the page writable, which
        // handleSearch(true) needs to show the replace row.
        auto *page = makeScreen<EditorPage>(
            EditorPageParams{.title = QStringLiteral("Tokyo profile"),
                             .content = editortest::yamlDocument(),
                             .titleEditable = true,
                             .onSave = [](QWidget *, const QString &, const QString &) -> std::optional<QCoro::Task<>> {
                                 return std::nullopt;
                             }},
            &scene.window());
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
        scene.settle();
        ASSERT_TRUE(page->view()->hasEditor());
        const QString look = QStringLiteral("%1-%2").arg(width).arg(
            brightness == colour::Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"));
        scene.expectLooksLike(QStringLiteral("page-") + look);
        page->handleSearch(true);
        scene.settle();
        scene.expectLooksLike(QStringLiteral("page-find-") + look);
    });
}

} // namespace editorscreenstest
