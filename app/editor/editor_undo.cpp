/*
 * Forwards undo, redo and clear to the attached editor; while there is none, the queries answer
 * false and the edits do nothing.
 */
#include "app/editor/editor_undo.h"

#include <Qsci/qsciscintilla.h>

void EditorUndoController::attach(QsciScintilla *editor)
{
    _editor = editor;
    notify();
}

bool EditorUndoController::canUndo() const
{
    return _editor && _editor->isUndoAvailable();
}

bool EditorUndoController::canRedo() const
{
    return _editor && _editor->isRedoAvailable();
}

// Sends no notification itself: the text change reaches EditorView::documentModified(), which
// calls notify().
void EditorUndoController::undo()
{
    if (_editor && !_editor->isReadOnly())
        _editor->undo();
}

void EditorUndoController::redo()
{
    if (_editor && !_editor->isReadOnly())
        _editor->redo();
}

void EditorUndoController::clear()
{
    if (_editor)
        _editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    notify();
}

void EditorUndoController::notify()
{
    if (onChanged)
        onChanged();
}
