#pragma once

// The native library's text rope, as far as the editor needs it so far:
// making one and inserting into it. Character indices count code points.

#include "packages/tenlow/tenlow_handle.h"

#include <QString>

class RopeBridge
{
public:
    // A rope holding `text`, whose line breaks are single newlines.
    [[nodiscard]] static RopeBridge create(const QString &text);

    // Inserts `text` before the character at `charIndex`.
    void insert(quint64 charIndex, const QString &text) const;

    void dispose() { _handle.dispose(); }
    [[nodiscard]] bool isDisposed() const { return _handle.isDisposed(); }

private:
    explicit RopeBridge(tenlow::TenlowHandle handle) : _handle(std::move(handle)) {}

    tenlow::TenlowHandle _handle;
};
