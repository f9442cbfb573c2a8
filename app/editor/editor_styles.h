#pragma once

// The code view's look as data: the highlight themes (scope name to colour
// and slant), the table from scope to the styles of QScintilla's YAML, JSON
// and JavaScript lexers, and the editor's fonts. Tested without widgets;
// the view applies them to its lexer whenever the colour scheme changes.

#include "app/enum/settings_enums.h"
#include "app/enum/ui_enums.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

namespace colour {
struct ColorScheme;
}
class QLineEdit;

namespace ui {
class Look;
struct TextStyle;
}

namespace editorstyles {

// The face Debian's fonts-jetbrains-mono installs, and the generic
// monospace alias when it is missing.
inline constexpr const char *kFamily = "JetBrains Mono";
inline constexpr const char *kFallbackFamily = "monospace";
inline constexpr double kGutterFontSize = 12;
inline constexpr double kSelectionOpacity = 0.3;

struct ScopeStyle
{
    QColor color;
    bool italic = false;
    bool bold = false;
    // No colour: the root's text colour.
    [[nodiscard]] bool hasColor() const { return color.isValid(); }
    friend bool operator==(const ScopeStyle &, const ScopeStyle &) = default;
};

// Scope name ("keyword", "title.class_", …) to style; "root" holds the
// text and background of the editor.
struct HighlightTheme
{
    QHash<QString, ScopeStyle> scopes;
    QColor background;

    [[nodiscard]] ScopeStyle of(const QString &scope) const;
};

// The published One Dark or One Light theme, unchanged.
[[nodiscard]] HighlightTheme publishedTheme(bool dark);

// The editor's theme: the published one of the scheme's brightness with the
// editor's remappings (attributes and properties as names, function titles
// as titles, class titles as classes, language variables as built-ins, JSON
// keywords as literals) and its root in on-surface over surface.
[[nodiscard]] HighlightTheme highlightTheme(const colour::ColorScheme &scheme, bool dark, Language language);

// One lexer style and the scope it is coloured as; an empty scope is the
// root's text.
struct LexerStyleScope
{
    int style = 0;
    QString scope;
};

// Every style the lexer of `language` paints, with its scope.
[[nodiscard]] const QList<LexerStyleScope> &lexerStyleScopes(Language language);

// The editor's text font at `size`. QScintilla sizes its styles in points:
// the pixels are turned into points at the screen's `dpi`.
[[nodiscard]] QFont textFont(EditorFontSize size, double dpi = 72);
// The line numbers: the small body style's family at 12 when its digits
// share one width, else the editor's monospace face (Scintilla draws them,
// so the kit's tabular figures do not reach them).
[[nodiscard]] QFont gutterFont(const ui::Look &look, double dpi = 72);

// The one-line fields of the editor (its title, the find and replace
// fields): text in `style` and on-surface on no fill of their own, the
// placeholder in on-surface-variant, the selection in primary at 38 %.
void styleLineEdit(QLineEdit *line, const ui::Look &look, const ui::TextStyle &style);

} // namespace editorstyles
