#pragma once
// The event that Ctrl-C and Ctrl-Break set once the stop flag is raised (the Win32 files only:
// it needs windows.h first).

#include "platform/win32/Win32.h"

namespace morvane {

// Made by InterruptFlag::Install (or at the first call); never reset.
[[nodiscard]] HANDLE StopEvent() noexcept;

}  // namespace morvane
