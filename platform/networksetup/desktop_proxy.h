#pragma once

#include "platform/networksetup/command_line.h"
#include "platform/networksetup/service_state.h"

namespace networksetup {

// The network service that stands for the desktop's proxy settings (the
// GSettings schema org.gnome.system.proxy, which GIO applications, browsers
// and the GNOME and GTK desktops read).
inline constexpr const char *desktopService = "Desktop";

[[nodiscard]] bool desktopSchemaInstalled();

// Writes what `command` changed in `state` to the desktop settings:
//   - each proxy's host and port while it is on, an empty host and port 0
//     while it is off (the schema has no switch of its own per proxy);
//   - mode "manual" while any of the three is on, "none" when all are off;
//   - ignore-hosts from the bypass domains (none for Empty).
// Raises ToolError when a key cannot be written or the settings would not be
// kept (no settings backend that stores them).
void applyToDesktop(const ServiceState &state, const Command &command);

} // namespace networksetup
