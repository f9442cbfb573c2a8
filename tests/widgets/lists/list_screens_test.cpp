/*
 * Builds pages of list rows, cards, text fields and toggles and compares their look in both layout
 * directions, light and dark. Each test hands expectPages() an area, a name, a page size and a
 * build function. That function runs once per direction on a new page, so it has to create its
 * widgets anew each time and keep none between runs. It may return a second function, which runs
 * after the page is mounted and sets states that would otherwise need a pointer or focus.
 */
#include "app/icons/glyph_icon.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/cards/setting.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include "app/icons/kit_glyphs.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace listscreens {

using ui::WidgetState;
using ui::WidgetStates;

const Qt::LayoutDirection kDirections[] = {Qt::LeftToRight, Qt::RightToLeft};

// Puts a column on the page that owns what is added to it. The same margin applies on all four
// sides, and spacing is 0 so that rows touch; the text field pages raise it afterwards.
QVBoxLayout *columnOf(QWidget *page, int margin = 0)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(0);
    return column;
}

// Builds the page in each direction and compares it light, then dark.
// `build` fills the page and may give what to do once it is mounted.
void expectPages(const char *area, const char *name, QSize size,
                             const std::function<std::function<void()>(QWidget *page)> &build)
{
    for (const Qt::LayoutDirection direction : kDirections) {
        // A new scene for each direction, so nothing set during the left-to-right pass, such as a
        // forced state, carries over into the right-to-left one.
        ScreenScene scene(area);
        auto *page = kittest::pageIn(direction);
        const std::function<void()> mounted = build(page);
        scene.mount(page, size);
        // A builder that returns {} gives an empty function, and calling an empty std::function
        // would throw.
        if (mounted)
            mounted();
        kittest::expectLightThenDark(scene, name, direction);
    }
}

// Makes a new icon on each call, since a widget has one parent and can't sit in several rows.
QWidget *leadingIcon()
{
    return new GlyphIcon(nullptr, kittest::dotGlyph());
}

TEST(ListScreens, AFlatSection)
{
    // The return type is written out because `return {}` gives a lambda nothing to deduce a type
    // from. The same holds for the other builders.
    expectPages("lists", "flat-section", QSize(360, 340), [&](QWidget *page) -> std::function<void()> {
        QVBoxLayout *column = columnOf(page);
        QList<QWidget *> rows;
        rows.append(new ListTile({.leading = leadingIcon(), .title = RowText::title("Network"),
                                  .subtitle = RowText::subtitle("Proxy ports and the system proxy"),
                                  .onTap = [] {}}));
        rows.append(new ListTile({.leading = leadingIcon(), .title = RowText::title("Appearance"),
                                  .trailing = new CommonSwitch(true, [](bool) {}), .onTap = [] {}}));
        rows.append(new ListTile({.leading = leadingIcon(), .title = RowText::title("About"), .onTap = [] {}}));
        for (QWidget *w : generateSection(rows, "General", true))
            column->addWidget(w);
        for (QWidget *w : generateSection({new ListTile({.title = RowText::title("Logs"), .onTap = [] {}})}, "More"))
            column->addWidget(w);
        column->addStretch(1);
        return {};
    });
}

// Takes the options by value and fills in title, tap handler and, when the text isn't empty,
// subtitle. What a caller sets for those in `options` is overwritten, apart from a subtitle when
// the `subtitle` argument is empty; use it to pass the leading widget and the selected or invalid
// flags.
DecorationListItem *card(const QString &title, const QString &subtitle = {}, DecorationListItemOptions options = {})
{
    options.title = RowText::title(title);
    if (!subtitle.isEmpty())
        options.subtitle = RowText::subtitle(subtitle);
    options.onTap = [] {};
    return new DecorationListItem(options);
}

TEST(ListScreens, GroupedSectionsOfOneAndThreeRows)
{
    expectPages("lists", "grouped-sections", QSize(380, 720), [&](QWidget *page) -> std::function<void()> {
        QVBoxLayout *column = columnOf(page, 16);
        column->addWidget(generateSectionV3({card("Single row", "All four corners rounded")}, QString("One")));
        // Kept in a variable because its state is set later, by the function returned at the end
        // of the builder.
        auto *pressed = card("Pressed", {}, {.leading = leadingIcon()});
        // Three rows are the smallest section with a first, a middle and a last row. Here each
        // shows a different state; the next section repeats the shape with plain rows for
        // comparison.
        column->addWidget(generateSectionV3(
            {pressed, card("Selected", "The selected look", {.leading = leadingIcon(), .selected = true}),
             card("Invalid", "The error look", {.leading = leadingIcon(), .invalid = true})},
            QString("States"), QString("A footer note under the section, in body small, wrapping when it is long.")));
        column->addWidget(generateSectionV3({card("First", {}, {.leading = leadingIcon()}),
                                             card("Second", {}, {.leading = leadingIcon()}),
                                             card("Third", {}, {.leading = leadingIcon()})},
                                            QString("Plain")));
        column->addStretch(1);
        // Captures by value: the local `pressed` is gone once the builder returns, while the
        // widget it points to lives on in the page. Capturing by reference would leave the
        // function with a dangling reference.
        return [=] {
            pressed->states()->update(WidgetState::pressed, true);
        };
    });
}

TEST(ListScreens, SelectedRowsWithCheckBoxes)
{
    expectPages("lists", "selected-rows", QSize(360, 260), [&](QWidget *page) -> std::function<void()> {
        QVBoxLayout *column = columnOf(page, 16);
        QList<QWidget *> rows;
        // All three rows are in selecting mode, but only i == 1 is selected, which is the row
        // titled "Rule 2", so a selected row is seen between two that are not.
        for (int i = 0; i < 3; ++i)
            rows.append(new SelectedDecorationListItem({.selected = i == 1,
                                                        .selecting = true,
                                                        .title = RowText::title(QString("Rule %1").arg(i + 1)),
                                                        .subtitle = RowText::subtitle("DOMAIN-SUFFIX,example.com"),
                                                        .onSelected = [] {},
                                                        .onPressed = [] {}}));
        column->addWidget(generateSectionV3(rows));
        column->addStretch(1);
        return {};
    });
}

TEST(ListScreens, SettingCards)
{
    expectPages("lists", "setting-cards", QSize(360, 160), [&](QWidget *page) -> std::function<void()> {
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setSpacing(8);
        grid->addWidget(new SettingInfoCard(Info{"List", kittest::dotGlyph()}, true, [] {}), 0, 0);
        grid->addWidget(new SettingInfoCard(Info{"Grid", kittest::dotGlyph()}, false, [] {}), 0, 1);
        grid->addWidget(new SettingInfoCard(Info{"No glyph", std::nullopt}, false, [] {}), 0, 2);
        grid->addWidget(new SettingTextCard("Small", true, [] {}), 1, 0);
        grid->addWidget(new SettingTextCard("Standard", false, [] {}), 1, 1);
        // Cards fill rows 0 and 1 and columns 0 to 2. Row 2 and column 3 are empty and take the
        // spare space, so the cards are not stretched over the page.
        grid->setRowStretch(2, 1);
        grid->setColumnStretch(3, 1);
        return {};
    });
}

TEST(ListScreens, TextFields)
{
    expectPages("inputs", "text-fields", QSize(360, 620), [&](QWidget *page) -> std::function<void()> {
        QVBoxLayout *column = columnOf(page, 16);
        column->setSpacing(12);
        column->addWidget(new TextFormField({.label = "Name", .hint = "A profile name"}));
        column->addWidget(new TextFormField({.text = "Office", .label = "Name", .suffixText = "hours"}));
        column->addWidget(new TextFormField({.label = "URL", .helperText = "The subscription link, http or https"}));
        // The validator rejects every text, and validate() is called by hand because nobody edits
        // the field here.
        auto *failing = new TextFormField(
            {.text = "ftp://x", .label = "URL", .validator = [](const QString &) {
                 return std::optional<QString>("URL must be a URL");
             }});
        failing->validate();
        column->addWidget(failing);
        column->addWidget(new TextFormField({.text = "Home-5G", .label = "Wi-Fi name", .maxLength = 32}));
        // Two secret fields with the same line limit, one left as built and one revealed, so both
        // looks stand on one page.
        auto *masked = new SecretTextFormField({.text = "hunter2", .label = "Password", .maxLines = 5});
        auto *revealed = new SecretTextFormField({.text = "AGE-SECRET-KEY-1QQQ", .label = "Age secret key",
                                                  .maxLines = 5});
        revealed->setRevealed(true);
        column->addWidget(masked);
        column->addWidget(revealed);
        column->addStretch(1);
        return {};
    });
}

TEST(ListScreens, TextFieldsWithALeadingGlyph)
{
    expectPages("inputs", "text-fields-leading", QSize(360, 420), [&](QWidget *page) -> std::function<void()> {
        QVBoxLayout *column = columnOf(page, 16);
        column->setSpacing(12);
        // One glyph is passed by pointer to all four fields, unlike the icon widgets above, so it
        // has to outlive them.
        const Glyph *glyph = &kitglyphs::search();
        column->addWidget(new TextFormField({.label = "Address", .helperText = "WebDAV server address",
                                             .leadingGlyph = glyph}));
        // A long address has no spaces to break at; wrapAnywhere lets it continue on further
        // lines, up to five.
        column->addWidget(new TextFormField({.text = "https://dav.example.org/remote.php/dav/files/alice/",
                                             .label = "Address", .maxLength = 2048, .maxLines = 5,
                                             .wrapAnywhere = true, .leadingGlyph = glyph}));
        auto *failing = new TextFormField({.label = "Account", .validator = [](const QString &) {
                                               return std::optional<QString>("Account cannot be empty");
                                           },
                                           .leadingGlyph = glyph});
        failing->validate();
        column->addWidget(failing);
        column->addWidget(new SecretTextFormField({.text = "hunter2", .label = "Password", .leadingGlyph = glyph}));
        column->addStretch(1);
        return {};
    });
}

TEST(ListScreens, SwitchesRadiosAndCheckBoxesInEachState)
{
    const WidgetStates states[] = {{}, {WidgetState::hovered}, {WidgetState::focused}, {WidgetState::pressed}};
    const ToggleKind kinds[] = {ToggleKind::switchToggle, ToggleKind::radio, ToggleKind::checkBox};
    expectPages("inputs", "toggles", QSize(360, 320), [&](QWidget *page) -> std::function<void()> {
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setSpacing(4);
        // Remembers which state each toggle is to show, since the states are applied only after
        // mounting.
        QList<std::pair<CommonToggle *, WidgetStates>> forced;
        int row = 0;
        // Three kinds times two values give six grid rows: 0 and 1 for the switch, 2 and 3 for the
        // radio, 4 and 5 for the check box, off before on.
        for (const ToggleKind kind : kinds) {
            for (const bool value : {false, true}) {
                int col = 0;
                for (const WidgetStates s : states) {
                    auto *toggle = new CommonToggle(kind, value, [](bool) {});
                    grid->addWidget(toggle, row, col++, Qt::AlignCenter);
                    forced.append({toggle, s});
                }
                // `col` is 4 after the four states, so this toggle takes the fifth column. It gets
                // an empty callback instead of one that does nothing, and no forced state.
                grid->addWidget(new CommonToggle(kind, value, {}), row, col, Qt::AlignCenter);
                ++row;
            }
        }
        // `row` is 6 by now, the first unused row, and column 5 is the first unused column; both
        // take the spare space and keep the toggles together.
        grid->setRowStretch(row, 1);
        grid->setColumnStretch(5, 1);
        // Copies the list of pairs into the function, because the local one ends with the builder.
        return [=] {
            for (const auto &[toggle, s] : forced)
                toggle->statesController()->setValue(s);
        };
    });
}

} // namespace listscreens
