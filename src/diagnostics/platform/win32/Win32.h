// The old place of the Windows header; it moved to platform/win32/Win32.h. Kept for the one
// file of the Jet reader that still names it until the Jet folder is reshaped.
#pragma once
#include "platform/win32/Win32.h"
