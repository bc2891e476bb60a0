#include "jet/format/Rc4.h"

#include <array>
#include <utility>

namespace morvane::jetformat {

void Rc4(std::string_view key, char* data, std::size_t size) {
    std::array<std::uint8_t, 256> s{};
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    if (key.empty()) return;
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + static_cast<std::uint8_t>(key[i % key.size()]));
        std::swap(s[i], s[j]);
    }
    std::uint8_t a = 0, b = 0;
    for (std::size_t k = 0; k < size; ++k) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        data[k] = static_cast<char>(static_cast<std::uint8_t>(data[k]) ^ s[static_cast<std::uint8_t>(s[a] + s[b])]);
    }
}

std::string PageKey(std::uint32_t databaseKey, std::uint32_t page) {
    const std::uint32_t k = databaseKey ^ page;
    return std::string{static_cast<char>(k & 0xFF), static_cast<char>((k >> 8) & 0xFF),
                       static_cast<char>((k >> 16) & 0xFF), static_cast<char>((k >> 24) & 0xFF)};
}

}  // namespace morvane::jetformat
