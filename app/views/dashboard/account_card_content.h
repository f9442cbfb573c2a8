#pragma once

// What the account card above the dashboard's grid shows, read from the
// sign-in state. None while the card is absent: the portal is not set up or
// nobody is signed in.

#include "app/widgets/account_portal/lm_account_card_content.h"

#include <QDateTime>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

// `now` is the wall clock's time, for the days left until the expiry.
[[nodiscard]] std::optional<LmAccountCardContent> accountCardContent(cells::Ref &ref, const QDateTime &now);
