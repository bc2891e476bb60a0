// The title calls of the window search, the same on every system: the title comes from the
// system's AnsiTitle.
#include <algorithm>
#include <cstring>

#include "platform/WindowSearch.h"

namespace morvane::platform {

std::int32_t GetWindowTextLengthA(WindowHandle window) {
    return static_cast<std::int32_t>(std::min<std::size_t>(AnsiTitle(window).size(), 0x7FFFFFFE));
}

std::int32_t GetWindowTextA(WindowHandle window, char* vBuffer, std::int32_t vMaxCount) {
    if (vBuffer == nullptr || vMaxCount <= 0) return 0;
    const std::string title = AnsiTitle(window);
    const std::size_t k = std::min<std::size_t>(title.size(), static_cast<std::size_t>(vMaxCount - 1));
    std::memcpy(vBuffer, title.data(), k);
    vBuffer[k] = '\0';
    return static_cast<std::int32_t>(k);
}

}  // namespace morvane::platform
