#pragma once

// The editor's side of completion: it asks the source after each typed
// character (and after Backspace while the list is open), keeps the list's
// selection and keys, and inserts the chosen suggestion. It builds the
// request from QScintilla's lines, the edit counter, a bounded log of the
// lines each edit changed, and the document's words.

#include "app/editor_schema/completion_types.h"
#include "app/editor/editor_completion_popup.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QsciScintilla;
class QWidget;

// Snippet text made plain: escapes resolved, each line break followed by
// `indent`, each tab one `step`; `caret` is where "$0" stood (or the end), in
// UTF-16 units.
struct ExpandedSnippet
{
    QString text;
    int caret = 0;
    friend bool operator==(const ExpandedSnippet &, const ExpandedSnippet &) = default;
};
[[nodiscard]] ExpandedSnippet expandSnippet(const QString &snippet, const QString &indent, const QString &step);

// The edits after `since` merged into one line range; none when `log` does
// not reach back to it. Each entry is the version an edit made and its range.
struct CompletionEdit
{
    qint64 version = 0;
    CompletionChange change;
};
[[nodiscard]] std::optional<CompletionChange> mergeEdits(const std::deque<CompletionEdit> &log, qint64 since,
                                                         qint64 current);

class EditorCompletionController final : public QObject
{
public:
    struct Hooks
    {
        // The document's edit counter.
        std::function<qint64()> version;
        // Asks the document's words again (answered through setWords).
        std::function<void()> collectWords;
        // The popup's area and where it may go: the host widget, its top inset.
        QWidget *host = nullptr;
        std::function<int()> topInset;
        std::function<QFont()> font;
    };

    static constexpr int kWordsDelayMs = 500;
    static constexpr size_t kLogSize = 64;
    static constexpr const char *kIndentStep = "  ";

    EditorCompletionController(QsciScintilla *editor, std::shared_ptr<EditorCompletionSource> source, Hooks hooks);
    ~EditorCompletionController() override;

    // From the view's SCN_MODIFIED, after the counter moved: the line the
    // edit started on and the lines it added (negative when removed).
    void edited(int startLine, int linesAdded);
    // The content was replaced: no older version can be told apart.
    void reloaded();
    void setWords(QStringList words) { _words = std::move(words); }

    // A key for the editor: true when the open list took it.
    bool keyPressed(QKeyEvent *event);
    // After the editor handled a key the list did not take.
    void keyHandled(QKeyEvent *event);
    // Whether the open list wants the key before the window's shortcuts.
    [[nodiscard]] bool overridesShortcut(const QKeyEvent *event) const;
    void charAdded();
    void close();

    [[nodiscard]] bool isOpen() const { return _result.has_value(); }
    [[nodiscard]] const std::optional<CompletionResult> &result() const { return _result; }
    [[nodiscard]] int selected() const { return _selected; }
    [[nodiscard]] EditorCompletionPopup *popup() const { return _popup; }
    // What the source was last asked.
    [[nodiscard]] std::optional<CompletionChange> changedSince(qint64 version) const;
    [[nodiscard]] CompletionRequest request() const;
    void accept(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Lines;

    void ask();
    void show();
    void place();

    QsciScintilla *_editor;
    std::shared_ptr<EditorCompletionSource> _source;
    Hooks _hooks;
    std::unique_ptr<Lines> _lines;
    std::deque<CompletionEdit> _log;
    QStringList _words;
    QTimer _wordsTimer;
    std::optional<CompletionResult> _result;
    int _selected = 0;
    QPointer<EditorCompletionPopup> _popup;
};
