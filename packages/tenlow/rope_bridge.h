#pragma once

// The native library's text rope. Character indices count code points and
// lines are 0-based; every function answers from one consistent version of
// the text and runs in time that grows with the logarithm of its size. An
// index out of range fails with TenlowAbortError, whose text names the
// index and the length.

#include "packages/tenlow/tenlow_handle.h"

#include <QList>
#include <QString>

class RopeBridge
{
public:
    // A rope holding `text`, whose line breaks are single newlines.
    [[nodiscard]] static RopeBridge create(const QString &text);

    // The lines from `firstLine` up to `endLine` (not included), each
    // without its line break.
    [[nodiscard]] QList<QString> cachedLinesRange(quint64 firstLine, quint64 endLine) const;
    // The line that holds the character; lenChars() gives the last line.
    [[nodiscard]] quint64 charToLine(quint64 charIndex) const;
    [[nodiscard]] QString getText() const;
    // Inserts `text` before the character at `charIndex`.
    void insert(quint64 charIndex, const QString &text) const;
    [[nodiscard]] quint64 lenChars() const;
    // One more than the number of line breaks: the empty text has one line.
    [[nodiscard]] quint64 lenLines() const;
    // The line's text without its line break.
    [[nodiscard]] QString line(quint64 lineIndex) const;
    // The first character of the line; lenLines() gives lenChars().
    [[nodiscard]] quint64 lineToChar(quint64 lineIndex) const;
    // Deletes the characters from `start` up to `end` (not included).
    void remove(quint64 start, quint64 end) const;
    [[nodiscard]] QString slice(quint64 start, quint64 end) const;

    // A reference to the rope for one call into the library.
    [[nodiscard]] tenlow::HandleLease lease() const { return _handle.lease(); }

    void dispose() { _handle.dispose(); }
    [[nodiscard]] bool isDisposed() const { return _handle.isDisposed(); }

private:
    explicit RopeBridge(tenlow::TenlowHandle handle) : _handle(std::move(handle)) {}

    tenlow::TenlowHandle _handle;
};
