#pragma once

// What an icon button of a toolbar shows and does; the app bar's action
// buttons, the action menus and the list toolbars take it.

#include "app/foundation/records/callback.h"
#include "app/foundation/records/record.h"
#include "app/models/glyph_record.h"

#include <QString>

#include <optional>

// One icon button of a toolbar.
struct IconButtonData : Record<IconButtonData>
{
    Glyph glyph;
    Callback<void()> onPressed;
    QString tooltip;
    // Shows a progress indicator and ignores presses.
    bool isLoading = false;
    // True draws the button selected; false and none draw it plain.
    std::optional<bool> isSelected;

    static auto fields()
    {
        using namespace rec;
        using B = IconButtonData;
        return rec::FieldList{
            field(&B::glyph, "glyph"),         field(&B::onPressed, "onPressed"), field(&B::tooltip, "tooltip"),
            field(&B::isLoading, "isLoading"), field(&B::isSelected, "isSelected"),
        };
    }
    static constexpr std::string_view typeName = "IconButtonData";
};
REC_EXTERN(IconButtonData);
