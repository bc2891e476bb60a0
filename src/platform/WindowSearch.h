#pragma once
// The top-level windows of the desktop and their titles, in the shape of the Windows calls
// EnumWindows, GetWindowTextLengthA and GetWindowTextA. On Windows they are those calls (the
// titles read with the wide calls and converted to Windows-1252 here). Under X11 (through xcb) the top-level
// windows are the children of the root window, topmost first, followed by any window the window
// manager lists in _NET_CLIENT_LIST that is not among them (a reparenting window manager puts
// the programs' own windows inside its frames). A title is _NET_WM_NAME, else WM_NAME. Without a
// display the desktop has no windows.

#include <cstdint>
#include <string>

namespace morvane::platform {

using WindowHandle = std::uintptr_t;

// Called for each window with the value given to EnumWindows; nonzero goes on, 0 stops.
using EnumWindowsProc = std::int32_t (*)(WindowHandle window, std::intptr_t lParam);

// Calls vProc for each top-level window until it returns 0. Returns false when there was no
// display to ask (X11 only).
bool EnumWindows(EnumWindowsProc vProc, std::intptr_t lParam);

// The title length in Windows-1252 characters; 0 for no title or an unknown window.
[[nodiscard]] std::int32_t GetWindowTextLengthA(WindowHandle window);

// Copies at most vMaxCount - 1 characters of the title (Windows-1252) into vBuffer and ends them
// with a NUL; returns the number of characters copied.
std::int32_t GetWindowTextA(WindowHandle window, char* vBuffer, std::int32_t vMaxCount);

// The window's title in Windows-1252, as the system reads it ("" for no title or an unknown
// window); the two calls above are built on it.
[[nodiscard]] std::string AnsiTitle(WindowHandle window);

}  // namespace morvane::platform
