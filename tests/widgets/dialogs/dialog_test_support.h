#pragma once

// A window with a page in a navigator for the dialog tests, on the screen
// scene's clock, and the way a test opens a dialog and reads its answer.

#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"
#include "tests/widgets/sheets/sheet_test_support.h"

#include <QTest>

#include <memory>
#include <optional>

namespace dialogtest {

struct DialogScene
{
    explicit DialogScene(QSize size = QSize(1000, 800), QString area = QStringLiteral("dialogs"))
        : scene(std::move(area))
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = new TestRows(nullptr, 12, QStringLiteral("Page row"), 56, true);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        scene.settle();
    }

    ~DialogScene() { close(); }

    // Opens `dialog` over the page; its answer lands in `answer` once it
    // closes.
    template <class T>
    void open(QWidget *dialog, std::optional<std::optional<T>> &answer, bool dismissible = true)
    {
        storeResult(showCommonDialog<T>(dialog, page, dismissible), answer);
        scene.settle();
    }

    [[nodiscard]] int routeCount() const { return navigator ? int(navigator->routes().size()) : 0; }

    // Ends every route, so that the tasks awaiting them finish before they go.
    void close()
    {
        if (!navigator)
            return;
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    void expectBoth(const QString &name)
    {
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(name + QStringLiteral("-light"));
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(name + QStringLiteral("-dark"));
        scene.setBrightness(colour::Brightness::light);
    }

    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    QWidget *page = nullptr;
    std::unique_ptr<ui::RootNavigatorScope> root;
};

inline void press(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// Types `text` into a field as a user would, so that its input rules run.
inline void typeInto(TextFormField *field, const QString &text)
{
    QTest::keyClicks(field->editor(), text);
}

} // namespace dialogtest
