/*
 * Checks the editor's colours and fonts without building an editor. The highlight theme is
 * compared with the published theme it starts from, so most expectations name a scope to borrow
 * from and not a colour. The table from lexer styles to scopes is checked for doubles and unknown
 * names, and the text and gutter fonts for their family and size.
 */
#include "app/editor/editor_styles.h"

#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QSet>

namespace editorstylestest {

using editorstyles::highlightTheme;
using editorstyles::publishedTheme;

TEST(EditorStyles, TheEditorsRemappingsOverThePublishedThemes)
{
    struct Case
    {
        const char *scope;
        // The published scope whose style must turn up under scope: in YAML, attr has to look like
        // the published name.
        const char *takesFrom;
        Language language;
    };
    const QList<Case> cases{
        {"attr", "name", Language::yaml},
        {"property", "name", Language::javaScript},
        {"title.function", "title", Language::javaScript},
        {"title.class", "title.class_", Language::javaScript},
        {"title.class.inherited", "title.class_", Language::javaScript},
        {"variable.language", "built_in", Language::javaScript},
        {"keyword", "literal", Language::json},
    };
    for (const colour::Brightness brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        const bool dark = brightness == colour::Brightness::dark;
        const colour::ColorScheme scheme = ScreenScene::themeOf(ScreenScene::kSeed, brightness).colorScheme;
        const editorstyles::HighlightTheme published = publishedTheme(dark);
        for (const Case &c : cases) {
            const editorstyles::HighlightTheme theme = highlightTheme(scheme, dark, c.language);
            EXPECT_EQ(theme.of(QString::fromLatin1(c.scope)), published.of(QString::fromLatin1(c.takesFrom)))
                << c.scope << (dark ? " dark" : " light");
        }
        // Keywords stay keywords outside JSON, and the attribute colour is
        // no longer the published one.
        const editorstyles::HighlightTheme yaml = highlightTheme(scheme, dark, Language::yaml);
        EXPECT_EQ(yaml.of(QStringLiteral("keyword")), published.of(QStringLiteral("keyword")));
        EXPECT_NE(yaml.of(QStringLiteral("attr")), published.of(QStringLiteral("attr")));
        // Plain text and the background come from the app's colour scheme and not from the
        // published theme, so the editor matches the surface around it.
        EXPECT_EQ(yaml.of(QStringLiteral("root")).color, QColor::fromRgba(scheme.onSurface));
        EXPECT_EQ(yaml.background, QColor::fromRgba(scheme.surface));
        EXPECT_TRUE(yaml.of(QStringLiteral("comment")).italic);
    }
    // If publishedTheme ignored its flag, the comparisons above could still pass for both
    // brightnesses; this one would not.
    EXPECT_NE(publishedTheme(true).of(QStringLiteral("keyword")), publishedTheme(false).of(QStringLiteral("keyword")));
}

TEST(EditorStyles, EveryLexerStyleHasOneKnownScope)
{
    const editorstyles::HighlightTheme theme = publishedTheme(false);
    for (const Language language : {Language::yaml, Language::json, Language::javaScript}) {
        // Style numbers met so far for this language. A number listed twice would give one style
        // two scopes.
        QSet<int> seen;
        for (const editorstyles::LexerStyleScope &entry : editorstyles::lexerStyleScopes(language)) {
            EXPECT_FALSE(seen.contains(entry.style)) << int(language) << " style " << entry.style;
            seen.insert(entry.style);
            // A style may have an empty scope, and then there is nothing to look up. title.class
            // is let through by name, since the editor's own remapping fills it from title.class_.
            if (!entry.scope.isEmpty())
                EXPECT_TRUE(theme.scopes.contains(entry.scope) || entry.scope == QStringLiteral("title.class"))
                    << entry.scope.toStdString();
        }
        // Style 0 is the default style of these QScintilla lexers, so a table without it would
        // leave plain text with no scope.
        EXPECT_TRUE(seen.contains(0)) << int(language);
    }
}

TEST(EditorStyles, FontSizesBySetting)
{
    struct Case
    {
        EditorFontSize size;
        int pixels;
    };
    for (const Case c : {Case{EditorFontSize::standard, 16}, Case{EditorFontSize::large, 18},
                         Case{EditorFontSize::extraLarge, 20}}) {
        // In points at 96 dpi, as QScintilla sizes its styles.
        const QFont font = editorstyles::textFont(c.size, 96);
        // A point is 1/72 inch, so at 96 dpi a pixel is 72 / 96 = 0.75 points: 16 px gives 12, 18
        // gives 13.5 and 20 gives 15.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), c.pixels * 0.75);
        EXPECT_EQ(font.families(), QStringList({QStringLiteral("JetBrains Mono"), QStringLiteral("monospace")}));
    }
}

TEST(EditorStyles, TheGutterTakesAFaceWhoseDigitsShareOneWidth)
{
    // Scintilla draws the line numbers: a theme family with digits of
    // different widths (Noto Serif CJK among the test fonts) gives way to
    // the editor's face; DejaVu Sans keeps its own.
    struct Case
    {
        QString family;
        QString gutterFamily;
    };
    for (const Case &c : {Case{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Sans")},
                          Case{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("JetBrains Mono")}}) {
        ui::ThemeContext theme = ScreenScene::themeOf(ScreenScene::kSeed, colour::Brightness::light);
        // Only the text family differs between the two cases; the rest of the theme stays as it
        // is.
        theme.textTheme = ui::TextTheme::standard({c.family}, Qt::black);
        const ui::Look look(theme, 1);
        const QFont font = editorstyles::gutterFont(look, 96);
        EXPECT_EQ(font.families().value(0), c.gutterFamily);
        // 9 points at 96 dpi are 12 pixels, below the smallest text size of 16.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 9);
        const QFontMetricsF metrics(font);
        // Compares "111" to "999" with "000". Equal widths keep the line numbers aligned from one
        // line to the next.
        for (char d = '1'; d <= '9'; ++d)
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QString(QChar(d)).repeated(3)),
                             metrics.horizontalAdvance(QStringLiteral("000")))
                << c.family.toStdString() << " " << d;
    }
}

} // namespace editorstylestest
