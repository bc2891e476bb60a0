#include "DiagTestSupport.h"

#include "platform/win32/Win32.h"

namespace morvane::test {

std::size_t OpenHandleCount() {
    DWORD n = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &n);
    return n;
}

}  // namespace morvane::test
