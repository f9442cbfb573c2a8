#pragma once

// The undo history of one editor page: QScintilla's own, seen through a
// small adapter that the page makes before the editor exists. The code view
// attaches its editor when it creates it; until then nothing can be undone.
// Every edit, undo, redo or clear notifies `onChanged`.

#include <QObject>
#include <QPointer>

#include <functional>

#include <Qsci/qsciscintilla.h>

class EditorUndoController final
{
public:
    EditorUndoController() = default;
    EditorUndoController(const EditorUndoController &) = delete;
    EditorUndoController &operator=(const EditorUndoController &) = delete;

    // The history of `editor` from now on.
    void attach(QsciScintilla *editor);
    [[nodiscard]] QsciScintilla *editor() const { return _editor; }

    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRedo() const;
    void undo();
    void redo();
    // Forgets every step (a new document was loaded).
    void clear();

    // Called by the view on every change of the document.
    void notify();
    std::function<void()> onChanged;

private:
    QPointer<QsciScintilla> _editor;
};
