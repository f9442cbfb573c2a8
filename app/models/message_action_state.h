#pragma once

// A button on a notice: its label, and what pressing it does. Its own header,
// so that the dialog service of the state layer can take one without the
// shell's records.

#include "app/foundation/records/callback.h"
#include "app/foundation/records/record.h"

struct MessageActionState : Record<MessageActionState>
{
    QString actionText;
    Callback<void()> action;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{field(&MessageActionState::actionText, "actionText"),
                              field(&MessageActionState::action, "action")};
    }
    static constexpr std::string_view typeName = "MessageActionState";
};
REC_EXTERN(MessageActionState);
