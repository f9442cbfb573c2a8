/*
 * Defines the log levels and pairs each with its text in an enum table.
 */
#pragma once

#include "app/foundation/records/enum_table.h"

// Log level of the application and of the core.
enum class LogLevel { debug, info, warning, error, silent };

constexpr auto enumTable(LogLevel)
{
    // A new level needs its own row here and a count above 5.
    return EnumTable<LogLevel, 5>{"LogLevel",
                                  {{{LogLevel::debug, "debug"},
                                    {LogLevel::info, "info"},
                                    {LogLevel::warning, "warning"},
                                    {LogLevel::error, "error"},
                                    {LogLevel::silent, "silent"}}}};
}
