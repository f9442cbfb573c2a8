/*
 * Runs completion for one Scintilla editor. A typed character or a Backspace leads to ask, which
 * hands the source a request built from the caret's place and then shows the popup or closes it;
 * accept writes the chosen suggestion into the text. Meanwhile edited logs line changes by
 * document version, so that a source can learn what changed since a version it knows. An open list
 * rests on _result and _selected, which close resets together. keyPressed must see a key before
 * the editor does, and keyHandled after the editor has applied it.
 */
#include "app/editor/editor_completion_controller.h"

#include "app/editor/editor_completion_popup.h"
#include "app/widgets/popups/caret_popup.h"

#include <Qsci/qsciscintilla.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>

// Builds the text to insert and finds the caret in it. With indent and step of two spaces each,
// the snippet "a:", line break, tab, $0 gives "a:", a line break and four spaces, with the caret
// at 7. A backslash makes the next character literal, $0 leaves no text, and without it the caret
// goes to the end.
ExpandedSnippet expandSnippet(const QString &snippet, const QString &indent, const QString &step)
{
    ExpandedSnippet out;
    std::optional<int> caret;
    for (qsizetype i = 0; i < snippet.size(); ++i) {
        const QChar c = snippet.at(i);
        if (c == u'\\' && i + 1 < snippet.size()) {
            out.text += snippet.at(++i);
        } else if (c == u'$' && i + 1 < snippet.size() && snippet.at(i + 1) == u'0') {
            caret = int(out.text.size());
            ++i;
        } else if (c == u'\n') {
            out.text += u'\n';
            out.text += indent;
        } else if (c == u'\t') {
            out.text += step;
        } else {
            out.text += c;
        }
    }
    out.caret = caret.value_or(int(out.text.size()));
    return out;
}

// Folds the edits after since up to current into one change of start, old line count and new line
// count. It returns nothing when the log cannot prove the full span, and the caller then has no
// change to rely on.
std::optional<CompletionChange> mergeEdits(const std::deque<CompletionEdit> &log, qint64 since, qint64 current)
{
    if (since >= current || log.empty() || log.back().version != current)
        return std::nullopt;
    auto first = log.begin();
    while (first != log.end() && first->version <= since)
        ++first;
    // The first edit needed has already been trimmed from the log.
    if (first == log.end() || first->version != since + 1)
        return std::nullopt;
    std::optional<CompletionChange> merged;
    qint64 expected = since + 1;
    for (auto it = first; it != log.end(); ++it, ++expected) {
        // Versions must rise by exactly one per entry; a gap or a repeated version means the log
        // does not describe the whole way.
        if (it->version != expected)
            return std::nullopt;
        const CompletionChange &edit = it->change;
        if (!merged) {
            merged = edit;
            continue;
        }
        // The range before this edit, in the coordinates it was made in:
        // the merged lines so far and every unchanged line between.
        const int start = std::min(merged->start, edit.start);
        const int end = std::max(merged->start + merged->newCount, edit.start + edit.oldCount);
        // Example: merged is {2, 1, 3} and the edit is {6, 1, 2}. The range runs from 2 to 7, so
        // the old count is 7 - 2 - 3 + 1 = 3 and the new count is 7 - 2 + 2 - 1 = 6. The unchanged
        // lines between the two edits count on both sides.
        merged = CompletionChange{start, end - start - merged->newCount + merged->oldCount,
                                  end - start + edit.newCount - edit.oldCount};
    }
    return merged;
}

// The editor's lines, each decoded from UTF-8 without its line break.
class EditorCompletionController::Lines final : public CompletionDocument
{
public:
    explicit Lines(QsciScintilla *editor) : _editor(editor) {}

    [[nodiscard]] int lineCount() const override { return _editor->lines(); }
    [[nodiscard]] QString line(int index) const override
    {
        QString text = _editor->text(index);
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        return text;
    }

private:
    QsciScintilla *_editor;
};

EditorCompletionController::EditorCompletionController(QsciScintilla *editor,
                                                       std::shared_ptr<EditorCompletionSource> source, Hooks hooks)
    : _editor(editor)
    , _source(std::move(source))
    , _hooks(std::move(hooks))
    , _lines(std::make_unique<Lines>(editor))
{
    // Each edit restarts the timer, so words are collected once after a pause and not for each
    // keystroke.
    _wordsTimer.setSingleShot(true);
    _wordsTimer.setInterval(kWordsDelayMs);
    connect(&_wordsTimer, &QTimer::timeout, this, [this] {
        if (_hooks.collectWords)
            _hooks.collectWords();
    });
    connect(_editor, &QsciScintillaBase::SCN_CHARADDED, this, [this](int) { charAdded(); });
    connect(_editor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char *, int, int, int, int, int, int, int) {
                if (type & (QsciScintillaBase::SC_PERFORMED_UNDO | QsciScintillaBase::SC_PERFORMED_REDO))
                    close();
            });
    // Focus changes arrive at the editor itself, mouse presses at its viewport, so both are
    // watched.
    _editor->installEventFilter(this);
    _editor->viewport()->installEventFilter(this);
    _wordsTimer.start();
}

EditorCompletionController::~EditorCompletionController()
{
    delete _popup.data();
}

void EditorCompletionController::edited(int startLine, int linesAdded)
{
    // Two added lines give {start, 1, 3} and two removed lines give {start, 3, 1}; the edited line
    // itself counts on both sides.
    const CompletionChange change = linesAdded >= 0 ? CompletionChange{startLine, 1, 1 + linesAdded}
                                                    : CompletionChange{startLine, 1 - linesAdded, 1};
    // The version must already include this edit and have risen by one, or mergeEdits finds no
    // unbroken chain.
    _log.push_back({_hooks.version(), change});
    while (_log.size() > kLogSize)
        _log.pop_front();
    _wordsTimer.start();
}

void EditorCompletionController::reloaded()
{
    // Line changes from before a reload say nothing about the new text, so older versions can no
    // longer be compared.
    _log.clear();
    close();
    _wordsTimer.start();
}

std::optional<CompletionChange> EditorCompletionController::changedSince(qint64 version) const
{
    return mergeEdits(_log, version, _hooks.version());
}

CompletionRequest EditorCompletionController::request() const
{
    CompletionRequest request;
    request.document = _lines.get();
    request.version = _hooks.version();
    request.changedSince = [this](qint64 older) { return changedSince(older); };
    const long position = _editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line = _editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const long lineStart = _editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    request.caretLine = int(line);
    // The column is found by cutting the line's UTF-8 form at the caret and decoding that part:
    // behind a leading "é" the caret is 2 bytes in, but the column is 1.
    request.lineText = _lines->line(int(line));
    // Scintilla counts UTF-8 bytes; the request counts UTF-16 units.
    request.column = int(QString::fromUtf8(request.lineText.toUtf8().left(position - lineStart)).size());
    request.words = _words;
    return request;
}

void EditorCompletionController::charAdded()
{
    ask();
}

void EditorCompletionController::ask()
{
    std::optional<CompletionResult> result = _source ? _source->complete(request()) : std::nullopt;
    if (!result || result->suggestions.isEmpty()) {
        close();
        return;
    }
    // show reads _result without a check, so it has to be set first. A new answer starts again at
    // the first row.
    _result = std::move(result);
    _selected = 0;
    show();
}

void EditorCompletionController::close()
{
    _result.reset();
    _selected = 0;
    if (_popup)
        _popup->hide();
}

void EditorCompletionController::show()
{
    if (!_popup) {
        _popup = new EditorCompletionPopup([this](int index) { accept(index); }, _hooks.host);
    }
    _popup->setContent({_result->suggestions, _selected, _hooks.font ? _hooks.font() : _editor->font()});
    // Placed after the content is set, because place asks the popup for its preferred size.
    place();
    _popup->show();
    _popup->raise();
}

void EditorCompletionController::place()
{
    QWidget *host = _hooks.host;
    if (!host || !_popup)
        return;
    const long position = _editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line = _editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const int x = int(_editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0L, position));
    const int y = int(_editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0L, position));
    const int lineHeight = int(_editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line));
    const QPoint at = _editor->viewport()->mapTo(host, QPoint(x, y));
    const CaretPopupLayout layout{.caret = QRectF(at, QSizeF(1, lineHeight)),
                                  .insets = QMarginsF(0, _hooks.topInset ? _hooks.topInset() : 0, 0, 0)};
    const QSizeF area = host->size();
    const QSizeF room = layout.maxSize(area);
    // The lambda holds copies of layout and area, so it does not depend on the local variables of
    // this call.
    _popup->placeCard(_popup->preferredSize(int(room.width())),
                      [layout, area](QSize size) { return layout.place(area, size).toAlignedRect(); });
}

void EditorCompletionController::accept(int index)
{
    if (!_result || index < 0 || index >= _result->suggestions.size())
        return;
    // Copied because close resets _result, and index may not be used on it afterwards.
    const CompletionSuggestion suggestion = _result->suggestions.at(index);
    const QString prefix = _result->prefix;
    close();

    const long position = _editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line = _editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    const long lineStart = _editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // Scintilla positions are bytes, so the prefix is measured in UTF-8. The limit keeps the
    // replaced range on the caret's line.
    const long start = std::max(lineStart, position - long(prefix.toUtf8().size()));
    const QString lineText = _lines->line(int(line));
    // The leading blanks of the current line become the indent for the snippet's further lines.
    qsizetype blank = 0;
    while (blank < lineText.size() && (lineText.at(blank) == u' ' || lineText.at(blank) == u'\t'))
        ++blank;
    const ExpandedSnippet insert = suggestion.insertSnippet
        ? expandSnippet(*suggestion.insertSnippet, lineText.left(blank), QString::fromLatin1(kIndentStep))
        : ExpandedSnippet{suggestion.label, int(suggestion.label.size())};
    const QByteArray bytes = insert.text.toUtf8();

    // Grouping both calls makes the insertion a single undo step that also restores the typed
    // prefix.
    _editor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    _editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, position);
    _editor->SendScintilla(QsciScintillaBase::SCI_REPLACESEL, 0UL, bytes.constData());
    _editor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    // The caret is a UTF-16 index into the inserted text and has to be converted to bytes before
    // it is added to start.
    _editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, start + long(insert.text.left(insert.caret).toUtf8().size()));
}

bool EditorCompletionController::overridesShortcut(const QKeyEvent *event) const
{
    if (!isOpen())
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Keypad keys carry their own modifier and count as plain ones; with Shift or Ctrl the key
        // stays with the editor.
        return event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    default:
        return false;
    }
}

bool EditorCompletionController::keyPressed(QKeyEvent *event)
{
    if (!overridesShortcut(event))
        return false;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int last = int(_result->suggestions.size()) - 1;
        // The selection stops at both ends instead of wrapping: with three suggestions, Down on
        // index 2 stays at 2.
        _selected = std::clamp(_selected + (event->key() == Qt::Key_Down ? 1 : -1), 0, last);
        _popup->setContent({_result->suggestions, _selected, _popup->content().font});
        break;
    }
    case Qt::Key_Escape:
        close();
        break;
    // Only Return, Enter and Tab get here, since overridesShortcut has turned away the other keys.
    default:
        accept(_selected);
        break;
    }
    event->accept();
    return true;
}

void EditorCompletionController::keyHandled(QKeyEvent *event)
{
    if (!isOpen())
        return;
    // Deleting sends no SCN_CHARADDED, so the shorter prefix has to be asked for here. This needs
    // the text after the deletion.
    if (event->key() == Qt::Key_Backspace) {
        ask();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)
        || event->matches(QKeySequence::Paste)) {
        close();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        close();
        break;
    default:
        break;
    }
}

bool EditorCompletionController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _editor && event->type() == QEvent::FocusOut)
        close();
    else if (watched == _editor->viewport() && event->type() == QEvent::MouseButtonPress)
        close();
    // The events are only observed; the base class result lets them go on to the editor.
    return QObject::eventFilter(watched, event);
}
