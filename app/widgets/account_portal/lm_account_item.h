#pragma once

// The account row at the head of the tools page: a settings row with an
// account-circle glyph, the title and subtitle of its content and, signed
// in, a "退出登录" text button (object name "lmSignOut") whose press is the
// row's one intent.

#include "app/widgets/account_portal/lm_account_item_content.h"

#include <functional>

class ListItem;

[[nodiscard]] ListItem *lmAccountItem(const LmAccountItemContent &content, std::function<void()> onSignOut);
