/*
 * Turns a colour scheme, a language and a font size into what the code view paints with. A fixed
 * palette becomes a hash from scope name to style, highlightTheme() then rewrites some entries and
 * puts the scheme's own colours in as root and background, and lexerStyleScopes() says which scope
 * each lexer style number looks up. The fonts are computed in points from a pixel size and a dpi.
 * Themes and fonts are returned by value and keep no link to the scheme or screen they came from,
 * so a change of either means calling again.
 */
#include "app/editor/editor_styles.h"

#include "platform/ui/look/figures.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/look/look.h"

#include <QLineEdit>

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexeryaml.h>

namespace editorstyles {

namespace {

// The colours of one published theme, by the groups of scopes it colours
// alike.
struct Palette
{
    // Both palettes below fill these fields by position, so a new or moved field must be matched
    // in each of them or the colours shift without a compile error.
    const char *root;
    const char *background;
    const char *comment;
    const char *keyword;
    const char *name;
    const char *literal;
    const char *string;
    // Colours the "attr" group with variables, types and numbers; the scope named "attribute"
    // takes the string colour instead.
    const char *attribute;
    const char *title;
    const char *builtIn;
};

constexpr Palette kOneDark{"#abb2bf", "#282c34", "#5c6370", "#c678dd", "#e06c75",
                           "#56b6c2", "#98c379", "#d19a66", "#61aeee", "#e6c07b"};
constexpr Palette kOneLight{"#383a42", "#fafafa", "#a0a1a7", "#a626a4", "#e45649",
                            "#0184bb", "#50a14f", "#986801", "#4078f2", "#c18401"};

} // namespace

// Looks the whole name up, without falling back from a dotted name to its first part:
// "title.function" in the published theme gives the root style, not that of "title". With no root
// entry either, the result is a default style whose colour is invalid.
ScopeStyle HighlightTheme::of(const QString &scope) const
{
    return scopes.value(scope, scopes.value(QStringLiteral("root")));
}

HighlightTheme publishedTheme(bool dark)
{
    const Palette &p = dark ? kOneDark : kOneLight;
    HighlightTheme theme;
    theme.background = QColor(QString::fromLatin1(p.background));
    // Inserting replaces an earlier entry, so a scope named in two groups would keep the style of
    // the later call.
    auto set = [&theme](std::initializer_list<const char *> names, const char *color, bool italic = false) {
        for (const char *name : names)
            theme.scopes.insert(QString::fromLatin1(name), ScopeStyle{.color = QColor(QString::fromLatin1(color)),
                                                                      .italic = italic});
    };
    set({"root"}, p.root);
    set({"comment", "quote"}, p.comment, true);
    set({"doctag", "keyword", "formula"}, p.keyword);
    set({"section", "name", "selector-tag", "deletion", "subst"}, p.name);
    set({"literal"}, p.literal);
    set({"string", "regexp", "addition", "attribute", "meta string"}, p.string);
    set({"attr", "variable", "template-variable", "type", "selector-class", "selector-attr", "selector-pseudo",
         "number"},
        p.attribute);
    set({"symbol", "bullet", "link", "meta", "selector-id", "title"}, p.title);
    set({"built_in", "title.class_"}, p.builtIn);
    // These two carry only slant or weight. Their colour stays invalid, so hasColor() is false and
    // the caller has to use the root's text colour.
    theme.scopes[QStringLiteral("emphasis")] = ScopeStyle{.italic = true};
    theme.scopes[QStringLiteral("strong")] = ScopeStyle{.bold = true};
    return theme;
}

// Starts from the published theme and overrides it step by step; the copies read the published
// entries, so they run before the root is replaced.
HighlightTheme highlightTheme(const colour::ColorScheme &scheme, bool dark, Language language)
{
    HighlightTheme theme = publishedTheme(dark);
    auto copy = [&theme](const char *from, std::initializer_list<const char *> to) {
        // A source name missing from the theme would copy the root's style, since of() falls back
        // to it.
        const ScopeStyle style = theme.of(QString::fromLatin1(from));
        for (const char *name : to)
            theme.scopes.insert(QString::fromLatin1(name), style);
    };
    // The lexer tables give YAML identifiers and JSON properties the scope "attr", so this line
    // decides the colour of keys: in the dark theme #e06c75 in place of #d19a66.
    copy("name", {"attr", "property"});
    copy("title", {"title.function"});
    // The JavaScript table asks for "title.class", which the published theme has no entry for;
    // without the copy global classes would be plain text.
    copy("title.class_", {"title.class", "title.class.inherited"});
    copy("built_in", {"variable.language"});
    if (language == Language::json)
        copy("literal", {"keyword"});
    // From here on, text without a scope and scopes without an entry follow the app's colour
    // scheme, not the published theme.
    theme.background = QColor::fromRgba(scheme.surface);
    theme.scopes[QStringLiteral("root")] = ScopeStyle{.color = QColor::fromRgba(scheme.onSurface)};
    return theme;
}

// The tables are built once, on the first call, and the returned reference stays valid for the
// rest of the program.
const QList<LexerStyleScope> &lexerStyleScopes(Language language)
{
    // Unquoted YAML values carry the lexer's default style, which is why Default is coloured as a
    // string here while the other two languages leave it as root text.
    static const QList<LexerStyleScope> yaml{
        {QsciLexerYAML::Default, QStringLiteral("string")},
        {QsciLexerYAML::Comment, QStringLiteral("comment")},
        {QsciLexerYAML::Identifier, QStringLiteral("attr")},
        {QsciLexerYAML::Keyword, QStringLiteral("literal")},
        {QsciLexerYAML::Number, QStringLiteral("number")},
        {QsciLexerYAML::Reference, QStringLiteral("type")},
        {QsciLexerYAML::DocumentDelimiter, QStringLiteral("meta")},
        {QsciLexerYAML::TextBlockMarker, QStringLiteral("meta")},
        {QsciLexerYAML::SyntaxErrorMarker, QStringLiteral("deletion")},
        {QsciLexerYAML::Operator, QString()},
    };
    static const QList<LexerStyleScope> json{
        {QsciLexerJSON::Default, QString()},
        {QsciLexerJSON::Number, QStringLiteral("number")},
        {QsciLexerJSON::String, QStringLiteral("string")},
        {QsciLexerJSON::UnclosedString, QStringLiteral("string")},
        {QsciLexerJSON::Property, QStringLiteral("attr")},
        {QsciLexerJSON::EscapeSequence, QStringLiteral("string")},
        {QsciLexerJSON::CommentLine, QStringLiteral("comment")},
        {QsciLexerJSON::CommentBlock, QStringLiteral("comment")},
        {QsciLexerJSON::Operator, QString()},
        {QsciLexerJSON::IRI, QStringLiteral("link")},
        {QsciLexerJSON::IRICompact, QStringLiteral("link")},
        {QsciLexerJSON::Keyword, QStringLiteral("keyword")},
        {QsciLexerJSON::KeywordLD, QStringLiteral("keyword")},
        {QsciLexerJSON::Error, QStringLiteral("deletion")},
    };
    static const QList<LexerStyleScope> javaScript = [] {
        const QList<LexerStyleScope> active{
            {QsciLexerCPP::Default, QString()},
            {QsciLexerCPP::Comment, QStringLiteral("comment")},
            {QsciLexerCPP::CommentLine, QStringLiteral("comment")},
            {QsciLexerCPP::CommentDoc, QStringLiteral("comment")},
            {QsciLexerCPP::CommentLineDoc, QStringLiteral("comment")},
            {QsciLexerCPP::CommentDocKeyword, QStringLiteral("doctag")},
            {QsciLexerCPP::CommentDocKeywordError, QStringLiteral("doctag")},
            {QsciLexerCPP::TaskMarker, QStringLiteral("comment")},
            {QsciLexerCPP::Number, QStringLiteral("number")},
            {QsciLexerCPP::Keyword, QStringLiteral("keyword")},
            {QsciLexerCPP::KeywordSet2, QStringLiteral("built_in")},
            {QsciLexerCPP::GlobalClass, QStringLiteral("title.class")},
            {QsciLexerCPP::DoubleQuotedString, QStringLiteral("string")},
            {QsciLexerCPP::SingleQuotedString, QStringLiteral("string")},
            {QsciLexerCPP::UnclosedString, QStringLiteral("string")},
            {QsciLexerCPP::VerbatimString, QStringLiteral("string")},
            {QsciLexerCPP::RawString, QStringLiteral("string")},
            {QsciLexerCPP::TripleQuotedVerbatimString, QStringLiteral("string")},
            {QsciLexerCPP::HashQuotedString, QStringLiteral("string")},
            {QsciLexerCPP::EscapeSequence, QStringLiteral("string")},
            {QsciLexerCPP::Regex, QStringLiteral("regexp")},
            {QsciLexerCPP::UUID, QStringLiteral("literal")},
            {QsciLexerCPP::UserLiteral, QStringLiteral("literal")},
            {QsciLexerCPP::PreProcessor, QStringLiteral("meta")},
            {QsciLexerCPP::PreProcessorComment, QStringLiteral("comment")},
            {QsciLexerCPP::PreProcessorCommentLineDoc, QStringLiteral("comment")},
            {QsciLexerCPP::Operator, QString()},
            {QsciLexerCPP::Identifier, QString()},
        };
        // The lexer's inactive copies (64 above) look the same.
        QList<LexerStyleScope> all = active;
        // Reads from `active` and appends to `all`, because growing the list under its own loop
        // would invalidate the iterators. Keyword, style 5, gets a second entry as style 69.
        for (const LexerStyleScope &entry : active)
            all.append({entry.style + 64, entry.scope});
        return all;
    }();
    switch (language) {
    case Language::yaml:
        return yaml;
    case Language::json:
        return json;
    case Language::javaScript:
        break;
    }
    // Placed after the switch so that every path returns a table, JavaScript being the fallback as
    // well.
    return javaScript;
}

QFont textFont(EditorFontSize size, double dpi)
{
    QFont font;
    // Qt tries the families in order, so the second is used only where the first is not installed.
    font.setFamilies({QString::fromLatin1(kFamily), QString::fromLatin1(kFallbackFamily)});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // A point is 1/72 inch: 14 pixels at 96 dpi become 14 * 72 / 96 = 10.5 points, and at 72 dpi
    // the number stays the same.
    font.setPointSizeF(fontSize(size) * 72 / dpi);
    return font;
}

QFont gutterFont(const ui::Look &look, double dpi)
{
    ui::TextStyle style = look.textTheme().bodySmall;
    style.fontSize = kGutterFontSize;
    // Drops the extra spacing of the body style, leaving the digits at the face's own advance.
    style.letterSpacing.reset();
    QFont font = style.font();
    // Scintilla draws the numbers itself, so the kit cannot set their digits
    // in cells: a family whose digits differ in width gives way to the
    // editor's monospace face.
    if (!ui::hasEvenFigures(font)) {
        font.setFamilies({QString::fromLatin1(kFamily), QString::fromLatin1(kFallbackFamily)});
        font.setStyleHint(QFont::Monospace);
    }
    // Set last, so it holds for either family and replaces the size that the text style gave: 12
    // pixels at 96 dpi are 9 points.
    font.setPointSizeF(kGutterFontSize * 72 / dpi);
    return font;
}

// Changes only some roles of the widget's own palette, so the others keep their values; it must be
// called again when the look changes.
void styleLineEdit(QLineEdit *line, const ui::Look &look, const ui::TextStyle &style)
{
    line->setFont(style.font(look.textScale()));
    QPalette palette = line->palette();
    // Lets whatever lies behind the field show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, look.color(&colour::ColorScheme::onSurface));
    palette.setColor(QPalette::PlaceholderText, look.color(&colour::ColorScheme::onSurfaceVariant));
    QColor highlight = look.color(&colour::ColorScheme::primary);
    highlight.setAlphaF(0.38F);
    palette.setColor(QPalette::Highlight, highlight);
    // The highlight is translucent and the surface still shows beneath it, so selected text keeps
    // its normal colour.
    palette.setColor(QPalette::HighlightedText, look.color(&colour::ColorScheme::onSurface));
    line->setPalette(palette);
}

} // namespace editorstyles
