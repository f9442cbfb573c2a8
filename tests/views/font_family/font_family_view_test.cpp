/*
 * Checks the font family page's choices, its stored value and the gradual reveal of its font
 * labels. FontScene installs a test reader in the global slot, clears the remembered families and
 * opens the page in a navigator; a test then advances or settles the scene and reads the page's
 * sheet. The sheet exists only after the families are read, so a test has to get that far before
 * using it. Picks go through the sheet into the theme settings, and the marked item is read back
 * from the sheet.
 */
#include "app/views/font_family/font_family_view.h"

#include "app/common/system/system_fonts.h"
#include "app/l10n/l10n.h"
#include "app/models/appearance_props.h"
#include "app/providers/settings_cells.h"
#include "app/views/font_family/font_label.h"
#include "platform/ui/route/navigator.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QPointer>
#include <QStackedLayout>

#include <chrono>
#include <stdexcept>

namespace fontfamilyviewtest {

using namespace std::chrono_literals;

// Numbers are padded to three digits, 7 giving "Family 007", so up to 1000 names sort
// alphabetically in the order they are listed.
QStringList familiesNamed(int count)
{
    QStringList families;
    for (int i = 0; i < count; ++i)
        families.append(QStringLiteral("Family %1").arg(i, 3, 10, QChar(u'0')));
    return families;
}

// The font family page in a navigator, with the installed families given by
// the test's reader.
struct FontScene
{
    explicit FontScene(FontFamiliesReader reader, QSize size = {400, 800})
        : previous(std::exchange(systemFontFamiliesReader(), std::move(reader)))
        , scene(QStringLiteral("font_family"))
    {
        // The remembered families are shared by all scenes, so they are cleared before the page
        // can build its labels.
        FontLabel::resetShownFamilies();
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        open();
    }

    ~FontScene()
    {
        // Deleted while the scene and the test's reader are still there, since the page uses both;
        // the reader is put back only after the scene has settled.
        delete navigator.data();
        scene.settle();
        systemFontFamiliesReader() = std::move(previous);
    }

    // Also used to open the page a second time; page then points to the new one.
    void open()
    {
        page = makeScreen<FontFamilyView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
    }

    [[nodiscard]] std::optional<QString> stored() { return scene.container().read(themeSettingProvider).fontFamily; }
    // Writes the setting directly, past the sheet, so a test can store a family the sheet does not
    // offer.
    void store(std::optional<QString> family)
    {
        scene.container().notifier(themeSettingProvider).update([&family](const ThemeProps &p) {
            return p.copyWith([&family](ThemeProps &next) { next.fontFamily = family; });
        });
    }

    // The labels marked as the current value.
    [[nodiscard]] QStringList marked() const
    {
        QStringList labels;
        // Goes through every section without stopping at the first hit, so two marks at once would
        // show up in the comparison.
        for (const auto &section : page->sheet()->sections()) {
            for (const auto &item : section.items) {
                if (item.current)
                    labels.append(item.label);
            }
        }
        return labels;
    }

    // Members are initialised in this order, so the test's reader is in place before the scene is
    // built.
    FontFamiliesReader previous;
    ScreenScene scene;
    QPointer<ui::Navigator> navigator;
    QPointer<FontFamilyView> page;
};

// The coroutine has no await in it, so the task is finished as soon as the reader is called.
FontFamiliesReader readerOf(QStringList families)
{
    return [families]() -> QCoro::Task<QStringList> { co_return families; };
}

TEST(FontFamilyView, ShowsTheEmptyStateUntilTheFamiliesAreRead)
{
    const struct
    {
        const char *name;
        FontFamiliesReader reader;
        QList<QStringList> sections;
    } cases[] = {
        {"installed", readerOf({"DejaVu Sans", "DejaVu Serif"}), {{"Default"}, {"DejaVu Sans", "DejaVu Serif"}}},
        {"none installed", readerOf({}), {{"Default"}}},
        {"failing reader",
         []() -> QCoro::Task<QStringList> {
             // The co_return after the throw is never reached, but it makes the lambda a
             // coroutine: the exception is then kept in the task and reaches whoever awaits it,
             // instead of leaving the call itself.
             throw std::runtime_error("fontconfig could not list the fonts");
             co_return QStringList();
         },
         {{"Default"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FontScene s(c.reader);
        // The window is shown at mount, the route settles in the first frames.
        if (s.page->sheet() == nullptr) {
            auto *stack = dynamic_cast<QStackedLayout *>(s.page->layout());
            ASSERT_NE(stack, nullptr);
            EXPECT_EQ(stack->currentWidget(), s.page->loadingView());
        }
        s.scene.settle();
        ASSERT_NE(s.page->sheet(), nullptr);
        QList<QStringList> sections;
        for (const auto &section : s.page->sheet()->sections()) {
            QStringList labels;
            for (const auto &item : section.items)
                labels.append(item.label);
            sections.append(labels);
        }
        EXPECT_EQ(sections, c.sections);
        // Only the case with installed families has a second section; at(1) would be out of range
        // in the others.
        if (c.sections.size() > 1)
            EXPECT_EQ(s.page->sheet()->sections().at(1).title, QStringLiteral("Installed fonts"));
    }
}

TEST(FontFamilyView, PicksStoreTheFamilyAndTheMarkFollows)
{
    FontScene s(readerOf({"DejaVu Sans", "DejaVu Serif"}));
    // A stored family that is not in the list leaves nothing marked, not even Default.
    s.store(QStringLiteral("Not Installed"));
    s.scene.settle();
    EXPECT_TRUE(s.marked().isEmpty());

    s.page->sheet()->take(QStringLiteral("DejaVu Serif"));
    s.scene.settle();
    EXPECT_EQ(s.stored(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(s.scene.container().read(themeSettingProvider).toJson()["systemFontFamily"], "DejaVu Serif");
    EXPECT_EQ(s.marked(), QStringList{"DejaVu Serif"});
    // A pick leaves the page open, so another can follow.
    ASSERT_FALSE(s.page.isNull());
    EXPECT_TRUE(s.page->isVisible());

    s.page->sheet()->take(QStringLiteral("Default"));
    s.scene.settle();
    EXPECT_EQ(s.stored(), std::nullopt);
    const Json json = s.scene.container().read(themeSettingProvider).toJson();
    // The object is const, where operator[] must not be given a missing key, so contains is asked
    // first.
    EXPECT_TRUE(!json.contains("systemFontFamily") || json["systemFontFamily"].is_null());
    EXPECT_EQ(s.marked(), QStringList{"Default"});
}

TEST(FontFamilyView, SearchIsOfferedFromTenChoices)
{
    // Default counts as a choice: 8 families make 9 and no search, 9 make 10 and search is
    // offered.
    for (const auto &[count, offered] : {std::pair{8, false}, std::pair{9, true}}) {
        FontScene s(readerOf(familiesNamed(count)));
        s.scene.settle();
        EXPECT_EQ(s.page->sheet()->content().offerSearch, offered) << count;
    }
}

TEST(FontLabel, RevealsOneNewFamilyPerFrameTopRowsFirstAndRemembersThem)
{
    const QStringList families = familiesNamed(300);
    // Not settled here: the clock is stepped at most 100 times, 1.6 s in all, and stops once the
    // sheet exists, so that the reveals are counted from near their start.
    FontScene s(readerOf(families));
    // Up to the list: the route settles and the families are read.
    for (int i = 0; i < 100 && s.page->sheet() == nullptr; ++i)
        s.scene.clock().advance(16ms);
    ASSERT_NE(s.page->sheet(), nullptr);

    const auto shownNow = [&families] {
        QStringList now;
        for (const QString &family : families) {
            if (FontLabel::isFamilyShown(family))
                now.append(family);
        }
        return now;
    };
    // Some families may already be shown by now, so the count starts from these and not from zero.
    QStringList revealed = shownNow();
    for (int frame = 0; frame < 60; ++frame) {
        s.scene.clock().advance(17ms);
        const QStringList now = shownNow();
        // An upper bound only: after 5 shown families the next frame may have 5 or 6, but not 7.
        EXPECT_LE(now.size(), revealed.size() + 1) << "frame " << frame;
        revealed = now;
    }
    ASSERT_FALSE(revealed.isEmpty());
    // The rows on screen, from the top, and none below the fold.
    EXPECT_EQ(revealed, families.mid(0, revealed.size()));
    // 60 frames would be enough for more than 40 reveals, so staying below that shows the
    // revealing stopped at the visible rows and did not just run out of time.
    EXPECT_LT(revealed.size(), 40);

    // Opened again: the revealed families draw at once.
    s.navigator->pop();
    s.scene.settle();
    s.open();
    s.scene.settle();
    int again = 0;
    for (QWidget *widget : s.page->sheet()->findChildren<QWidget *>()) {
        auto *label = dynamic_cast<FontLabel *>(widget);
        // Only rows revealed before are checked; the others may still be waiting for their turn.
        if (label && revealed.contains(label->family())) {
            EXPECT_TRUE(label->isRevealed()) << label->family().toStdString();
            ++again;
        }
    }
    // Without this the loop would pass even if it had found no such label.
    EXPECT_GT(again, 0);
}

} // namespace fontfamilyviewtest
