/*
 * Takes the font family page through three states and compares each with its stored look, twelve
 * looks in all. The page gets its families from a global reader, which each pass swaps for a
 * coroutine that waits on a Gate, so the loading state holds until the test releases it. The pass
 * ends by taking the page down and putting the previous reader back.
 */
#include "app/views/font_family/font_family_view.h"

#include "app/common/system/system_fonts.h"
#include "app/providers/settings_cells.h"
#include "app/views/font_family/font_label.h"
#include "platform/ui/route/navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <coroutine>
#include <memory>

namespace fontfamilyscreenstest {

const char *suffixOf(colour::Brightness brightness)
{
    return brightness == colour::Brightness::dark ? "-dark" : "";
}

const QStringList families{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Noto Sans CJK SC", "Noto Serif CJK SC"};

// Holds a waiting reader until it is opened.
struct Gate
{
    // Room for one waiter only: a second await before the release would overwrite the first
    // handle, and that reader would never resume.
    std::coroutine_handle<> waiter;
    bool open = false;

    // Once open, a reader that arrives late goes straight through without suspending.
    [[nodiscard]] bool await_ready() const { return open; }
    void await_suspend(std::coroutine_handle<> handle) { waiter = handle; }
    void await_resume() const {}
    void release()
    {
        // Opened before resuming, so an await made by the resumed code passes too. The handle is
        // cleared first, so a second release finds nothing to resume.
        open = true;
        if (const auto handle = std::exchange(waiter, {}))
            handle.resume();
    }
};

// The page while the families are still being read, once read, and after a
// pick, at both widths in both looks.
TEST(FontFamilyScreens, LoadingListedAndPicked)
{
    for (const int width : {400, 1200})
        for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            SCOPED_TRACE(width);
            // The reader answers once the gate goes.
            auto gate = std::make_shared<Gate>();
            FontFamiliesReader previous =
                std::exchange(systemFontFamiliesReader(), [gate]() -> QCoro::Task<QStringList> {
                    co_await *gate;
                    co_return families;
                });
            // Revealed families are remembered beyond one page, so without this a later pass would
            // start with those of an earlier one.
            FontLabel::resetShownFamilies();
            ScreenScene scene(QStringLiteral("font_family"), {.brightness = brightness});
            const cells::Subscription theme = scene.container().listen(themeSettingProvider, [](const auto &) {});
            auto *navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(width, 700));
            QPointer<FontFamilyView> page = makeScreen<FontFamilyView>(navigator);
            navigator->add(std::make_unique<ui::PageRoute>(page.data()));
            // Width 1200 in dark gives "1200-dark" and in light plain "1200", so the first look is
            // "loading-1200-dark" or "loading-1200".
            const QString suffix = QStringLiteral("%1%2").arg(width).arg(QLatin1String(suffixOf(brightness)));
            scene.expectLooksLike(QStringLiteral("loading-") + suffix);

            gate->release();
            scene.settle();
            ASSERT_NE(page->sheet(), nullptr);
            scene.expectLooksLike(QStringLiteral("listed-") + suffix);

            page->sheet()->take(QStringLiteral("DejaVu Serif"));
            scene.expectLooksLike(QStringLiteral("picked-") + suffix);

            // The page goes first and its remaining work is run while the test's reader is still
            // installed.
            delete navigator;
            scene.settle();
            runPosted();
            systemFontFamiliesReader() = std::move(previous);
        }
}

} // namespace fontfamilyscreenstest
