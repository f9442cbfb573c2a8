#pragma once

// Asks how much a restore brings back: "Restore profiles only" or "Restore
// all data". Answers the chosen option; a dismissal answers none.

#include "app/enum/settings_enums.h"
#include "app/widgets/dialogs/dialog.h"

class ListItem;

class RestoreOptionsDialog final : public CommonDialog
{
public:
    explicit RestoreOptionsDialog(QWidget *parent = nullptr);

    // The row of `option`.
    [[nodiscard]] ListItem *row(RestoreOption option) const;

private:
    // Closes the dialog with `option`.
    void handleOnTab(RestoreOption option);

    ListItem *_onlyProfiles;
    ListItem *_all;
};
