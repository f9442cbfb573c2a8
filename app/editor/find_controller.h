#pragma once

// Find and replace over one QScintilla document: the query and replacement,
// the case and regular-expression options, replace mode, the matches over
// the whole document (QScintilla's target search, so a pattern finds what
// QScintilla finds) and the current one. The find panel renders this state
// and sends every action back here; `changed` follows every change.
//
// Positions are the document's byte offsets. Empty matches are skipped (a
// pattern like "a*" would otherwise match between every two characters),
// and an invalid pattern finds nothing.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <Qsci/qsciscintilla.h>

struct EditorMatch
{
    int start = 0;
    int end = 0;
    friend bool operator==(const EditorMatch &, const EditorMatch &) = default;
};

class EditorFindController final : public QObject
{
    Q_OBJECT

public:
    // The indicator that marks every match in the document.
    static constexpr int kMatchIndicator = 8;
    static constexpr int kMaxQueryLength = 256;

    explicit EditorFindController(QsciScintilla *editor, QObject *parent = nullptr);
    ~EditorFindController() override;

    [[nodiscard]] QsciScintilla *editor() const { return _editor; }

    [[nodiscard]] bool isActive() const { return _active; }
    // Opens the panel; a one-line selection becomes the query.
    void show(bool replace);
    void hide();

    [[nodiscard]] const QString &query() const { return _query; }
    void setQuery(const QString &query);
    [[nodiscard]] const QString &replacement() const { return _replacement; }
    void setReplacement(const QString &replacement);

    [[nodiscard]] bool caseSensitive() const { return _caseSensitive; }
    [[nodiscard]] bool regex() const { return _regex; }
    [[nodiscard]] bool replaceMode() const { return _replaceMode; }
    void toggleCaseSensitive();
    void toggleRegex();
    void toggleReplaceMode();

    [[nodiscard]] const QList<EditorMatch> &matches() const { return _matches; }
    // -1 without matches.
    [[nodiscard]] int currentIndex() const { return _current; }

    void next();
    void previous();
    // Replaces the current match and moves on to the match after it.
    void replace();
    // Every match, as one undo step.
    void replaceAll();

    // The document changed: the matches are found again.
    void documentChanged();

signals:
    void changed();

private:
    [[nodiscard]] int searchFlags() const;
    // Finds every match again; the current one is the first at or after
    // `from` (wrapping to the first).
    void research(int from);
    void select(bool scroll);
    void mark();
    // Replaces the match at `match` with the replacement (groups filled in
    // for a pattern); answers the length of the inserted text.
    int replaceAt(const EditorMatch &match);

    QPointer<QsciScintilla> _editor;
    bool _active = false;
    QString _query;
    QString _replacement;
    bool _caseSensitive = false;
    bool _regex = false;
    bool _replaceMode = false;
    QList<EditorMatch> _matches;
    int _current = -1;
    // Set while a replacement changes the document, so that its own edits
    // do not search again part way.
    bool _editing = false;
};
