#pragma once

// The rename dialog of a profile: "Rename" with the field "Name" holding
// the stored label, at most 64 characters, refusing an empty name while the
// user types. A different name is stored through the profiles action, which
// makes it unique among the other profiles; Cancel or the same name stores
// nothing.
//
//   co_await renameProfile(card, profile);

#include "app/models/profile.h"

#include <QCoroTask>

class QWidget;

// Completes when the dialog has closed. `selectAll` selects the whole name
// as the dialog opens.
QCoro::Task<> renameProfile(QWidget *context, Profile profile, bool selectAll = false);
