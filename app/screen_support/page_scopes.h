#pragma once

// Page context that carries app values down to the rows and editors of a
// page: the place of a row in its section and the profile being edited.

#include "app/enum/ui_enums.h"
#include "platform/ui/scope/scope.h"

#include <QtGlobal>

// Provided around each row by the section builders; list rows round their
// corners and draw separators by it.
class ItemPositionProvider final : public ui::InheritedScope<ItemPositionProvider, ItemPosition>
{
public:
    using InheritedScope::InheritedScope;
    [[nodiscard]] static ItemPositionProvider *of(QWidget *reader) { return dependOn(reader); }
    [[nodiscard]] ItemPosition position() const { return value(); }
};

// The id of the profile that the subtree edits.
class ProfileIdProvider final : public ui::InheritedScope<ProfileIdProvider, qint64>
{
public:
    using InheritedScope::InheritedScope;
    [[nodiscard]] static ProfileIdProvider *of(QWidget *reader) { return dependOn(reader); }
    [[nodiscard]] qint64 profileId() const { return value(); }
};
