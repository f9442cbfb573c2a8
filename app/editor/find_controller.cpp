/*
 * Finds every match of a query in a Scintilla editor, highlights the matches, keeps one of them
 * current and can replace one or all. Changes to the query or its options run through research,
 * which rebuilds the match list, picks the current match and repaints the highlights; select then
 * moves the editor's selection onto it. Positions are byte offsets into the document and hold only
 * until the next edit, so each edit is followed by a new search. Searching works only between show
 * and hide, and listeners learn of new state through the changed signal.
 */
#include "app/editor/find_controller.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

EditorFindController::EditorFindController(QsciScintilla *editor, QObject *parent)
    : QObject(parent)
    , _editor(editor)
{
    // The editor must exist here, while later methods tolerate a null one.
    _editor->SendScintilla(QsciScintillaBase::SCI_INDICSETSTYLE, kMatchIndicator, QsciScintillaBase::INDIC_ROUNDBOX);
    _editor->SendScintilla(QsciScintillaBase::SCI_INDICSETUNDER, kMatchIndicator, 1);
}

EditorFindController::~EditorFindController() = default;

void EditorFindController::show(bool replace)
{
    if (_editor) {
        const QString selected = _editor->selectedText();
        if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) && selected.size() <= kMaxQueryLength)
            _query = selected;
    }
    // Must be set before research, which only clears the matches while inactive.
    _active = true;
    _replaceMode = replace;
    // Searching from the selection's start makes the selected text itself the current match when
    // it was taken as the query.
    const int from = _editor ? int(_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)) : 0;
    research(from);
    select(true);
    emit changed();
}

void EditorFindController::hide()
{
    if (!_active)
        return;
    _active = false;
    _matches.clear();
    _current = -1;
    // With the list already empty, this only removes the highlights; the query is kept for the
    // next show.
    mark();
    emit changed();
}

void EditorFindController::setQuery(const QString &query)
{
    const QString limited = query.left(kMaxQueryLength);
    // Compared after the cut, so typing past the limit changes nothing and emits nothing.
    if (limited == _query)
        return;
    _query = limited;
    const int from = _editor ? int(_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)) : 0;
    research(from);
    select(true);
    emit changed();
}

void EditorFindController::setReplacement(const QString &replacement)
{
    const QString limited = replacement.left(kMaxQueryLength);
    if (limited == _replacement)
        return;
    _replacement = limited;
    emit changed();
}

void EditorFindController::toggleCaseSensitive()
{
    _caseSensitive = !_caseSensitive;
    // The start offset is passed by value, read before research clears the list, so the search
    // resumes at the same place.
    research(_current >= 0 ? _matches[_current].start : 0);
    select(true);
    emit changed();
}

void EditorFindController::toggleRegex()
{
    _regex = !_regex;
    research(_current >= 0 ? _matches[_current].start : 0);
    select(true);
    emit changed();
}

void EditorFindController::toggleReplaceMode()
{
    _replaceMode = !_replaceMode;
    emit changed();
}

void EditorFindController::next()
{
    if (_matches.isEmpty())
        return;
    _current = (_current + 1) % int(_matches.size());
    select(true);
    emit changed();
}

void EditorFindController::previous()
{
    if (_matches.isEmpty())
        return;
    // Adding the size keeps the left side from going negative: with 3 matches, 0 becomes (0 - 1 +
    // 3) % 3 = 2.
    _current = (_current - 1 + int(_matches.size())) % int(_matches.size());
    select(true);
    emit changed();
}

void EditorFindController::replace()
{
    if (!_editor || _editor->isReadOnly() || _current < 0)
        return;
    const EditorMatch match = _matches[_current];
    // Makes documentChanged return early, so the list is not rebuilt halfway through the edit.
    _editing = true;
    const int inserted = replaceAt(match);
    _editing = false;
    // Continues behind the inserted text, so a replacement containing the query is not matched
    // again at once: "a" at 5 replaced by "aa" resumes from 7.
    research(match.start + inserted);
    select(true);
    emit changed();
}

void EditorFindController::replaceAll()
{
    if (!_editor || _editor->isReadOnly() || _matches.isEmpty())
        return;
    const QList<EditorMatch> matches = _matches;
    _editing = true;
    // Groups the replacements into a single undo step.
    _editor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    // From the last match back, so the earlier positions stay valid.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        replaceAt(*it);
    _editor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    _editing = false;
    research(0);
    emit changed();
}

void EditorFindController::documentChanged()
{
    if (!_active || _editing)
        return;
    const int from = _editor ? int(_editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)) : 0;
    const QList<EditorMatch> before = _matches;
    const int current = _current;
    research(from);
    // Does not call select, so typing in the document never moves the caret to a match.
    if (before != _matches || current != _current)
        emit changed();
}

int EditorFindController::searchFlags() const
{
    int flags = 0;
    if (_caseSensitive)
        flags |= QsciScintillaBase::SCFIND_MATCHCASE;
    // The C++11 flag takes effect only together with the general regex flag.
    if (_regex)
        flags |= QsciScintillaBase::SCFIND_REGEXP | QsciScintillaBase::SCFIND_CXX11REGEX;
    return flags;
}

void EditorFindController::research(int from)
{
    _matches.clear();
    _current = -1;
    if (!_editor || !_active || _query.isEmpty()) {
        mark();
        return;
    }
    const QByteArray needle = _query.toUtf8();
    const int length = _editor->length();
    _editor->SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, searchFlags());
    int start = 0;
    while (start <= length) {
        _editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, start, length);
        const long found = _editor->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, needle.size(),
                                                  needle.constData());
        // -1: no more; -2: a pattern the engine refuses.
        if (found < 0)
            break;
        const int end = int(_editor->SendScintilla(QsciScintillaBase::SCI_GETTARGETEND));
        // Continuing at the end keeps matches from overlapping: "aa" in "aaaa" gives 0-2 and 2-4.
        if (end > found) {
            _matches.append({int(found), end});
            start = end;
            continue;
        }
        // An empty regex match, such as x* before a letter, is not recorded. The search steps over
        // one whole character, never into the middle of a multi-byte one; at the document's end
        // the position cannot advance and the loop stops.
        const int after = int(_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, found));
        if (after <= found)
            break;
        start = after;
    }
    if (!_matches.isEmpty()) {
        // Takes the first match at or after the given offset, wrapping to the first: with starts 4
        // and 10, offset 7 gives index 1 and offset 12 gives index 0.
        const auto at = std::find_if(_matches.cbegin(), _matches.cend(),
                                     [from](const EditorMatch &m) { return m.start >= from; });
        _current = at == _matches.cend() ? 0 : int(at - _matches.cbegin());
    }
    mark();
}

void EditorFindController::select(bool scroll)
{
    if (!_editor || _current < 0)
        return;
    const EditorMatch &match = _matches[_current];
    _editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, match.start, match.end);
    if (scroll)
        _editor->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
}

void EditorFindController::mark()
{
    if (!_editor)
        return;
    // Clearing and filling act on the current indicator, so it is chosen first.
    _editor->SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, kMatchIndicator);
    _editor->SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, _editor->length());
    for (const EditorMatch &match : std::as_const(_matches))
        _editor->SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, match.start, match.end - match.start);
}

// Returns the number of bytes inserted, or 0 when the regex no longer matches within the range.
// Callers check the editor and its read-only state beforehand.
int EditorFindController::replaceAt(const EditorMatch &match)
{
    const QByteArray text = _replacement.toUtf8();
    _editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, match.start, match.end);
    if (_regex) {
        // Search the match once more so the engine holds its groups.
        const QByteArray needle = _query.toUtf8();
        _editor->SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, searchFlags());
        if (_editor->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, needle.size(), needle.constData()) < 0)
            return 0;
        // The length can differ from the replacement's own, as groups are expanded: \1 is 2 bytes
        // but inserts 3 when the group holds "abc".
        return int(_editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGETRE, text.size(), text.constData()));
    }
    return int(_editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, text.size(), text.constData()));
}
