#pragma once

// States of the account portal's sign-in.

#include "app/enum/enum_support.h"

// Where the sign-in stands, from the start through the two-step code.
enum class LmAuthStage { initializing, loggedOut, twoFactor, loggedIn };

constexpr auto enumTable(LmAuthStage)
{
    return EnumTable<LmAuthStage, 4>{"LmAuthStage",
                                     {{{LmAuthStage::initializing, "initializing"},
                                       {LmAuthStage::loggedOut, "loggedOut"},
                                       {LmAuthStage::twoFactor, "twoFactor"},
                                       {LmAuthStage::loggedIn, "loggedIn"}}}};
}
