#pragma once

// The frame's search fields. SearchField is the docked search bar of
// bottom-sheet pages: a 48 px pill with the search glyph before the text and,
// while there is text, a clear button after it. The title field of search
// mode is a plain line in the app bar. Both take at most searchTextLimit
// characters, typed or pasted, and report the whole text on every edit.
//
//   auto *field = new SearchField(sheet, [state](const QString &text) { state.onSearch(text); });
//   field->setText(shared);      // reports nothing

#include "app/widgets/style/scaffold_style.h"
#include "platform/ui/controls/view.h"

#include <QLineEdit>

#include <functional>

class AppBarActionButton;
class GlyphIcon;

namespace searchfield {

// Styles a frameless, transparent line in `font` and `color`, with the hint
// in `hintColor`.
void styleLine(QLineEdit *editor, const QFont &font, const QColor &color, const QColor &hintColor);

// Keeps the edits of `editor` within searchTextLimit: an edit past it is
// refused, a paste past it is cut; then `onChanged` gets the whole text.
void limitEdits(QLineEdit *editor, std::function<void(const QString &text)> onChanged);

} // namespace searchfield

class SearchField final : public ui::View
{
public:
    SearchField(QWidget *parent, std::function<void(const QString &text)> onChanged);

    [[nodiscard]] QString text() const { return _editor->text(); }
    // Sets the text without reporting it.
    void setText(const QString &text);
    void setOnChanged(std::function<void(const QString &text)> onChanged) { _onChanged = std::move(onChanged); }

    // Focuses the field and selects all of its text.
    void focusAndSelectAll();

    [[nodiscard]] QLineEdit *editor() const { return _editor; }
    // Shown only while the field holds text.
    [[nodiscard]] AppBarActionButton *clearButton() const { return _clear; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int) const override { return defaultSearchField.height; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void lookChanged() override;

private:
    void edited(const QString &text);
    void refreshClear();

    std::function<void(const QString &)> _onChanged;
    GlyphIcon *_glyph;
    QLineEdit *_editor;
    AppBarActionButton *_clear;
};
