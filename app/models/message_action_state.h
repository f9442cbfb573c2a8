#pragma once

// A button on a notice: its label, and what pressing it does. Its own header,
// so that the dialog service of the state layer can take one without the
// shell's records.

#include "app/models/record_kit/callback.h"
#include "app/models/record_kit/record.h"

struct MessageActionState : Record<MessageActionState>
{
    QString actionText;
    Callback<void()> action;

    static auto fields();
    static constexpr std::string_view typeName = "MessageActionState";
};
REC_EXTERN(MessageActionState);
