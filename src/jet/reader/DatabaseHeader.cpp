#include "jet/reader/DatabaseHeader.h"

#include <cstdint>

#include "jet/reader/JetBackend.h"
#include "jet/reader/LittleEndian.h"

namespace morvane::jetreader {

bool HeaderHasSignature(std::string_view page) {
    static constexpr std::string_view kJet = "Standard Jet DB", kAce = "Standard ACE DB";
    if (page.size() < 4 + kJet.size() + 1 || page[0] != 0) return false;
    const std::string_view signature = page.substr(4, kJet.size() + 1);
    // The signature ends with a NUL.
    return signature.back() == '\0' &&
           (signature.substr(0, kJet.size()) == kJet || signature.substr(0, kAce.size()) == kAce);
}

bool HeaderHasPassword(std::string_view page) {
    // The password field at 0x42 is stored masked; with no password the masked value is the
    // mask itself. Masks as the format notes give them.
    static constexpr std::uint8_t kJet3Mask[] = {0x86, 0xfb, 0xec, 0x37, 0x5d, 0x44, 0x9c, 0xfa, 0xc6,
                                                 0x5e, 0x28, 0xe6, 0x13, 0xb6, 0x8a, 0x60, 0x54, 0x94};
    static constexpr std::uint16_t kJet4Mask[] = {0x6aba, 0x37ec, 0xd561, 0xfa9c, 0xcffa, 0xe628, 0x272f,
                                                  0x608a, 0x0568, 0x367b, 0xe3c9, 0xb1df, 0x654b, 0x4313,
                                                  0x3ef3, 0x33b1, 0xf008, 0x5b79, 0x24ae, 0x2a7c};
    if (page.size() < 0x42 + 40) return false;
    auto p = reinterpret_cast<const unsigned char*>(page.data());
    const std::uint32_t version = Le32(p + 0x14);
    if (version == static_cast<std::uint32_t>(JetVersion::Jet3)) {
        return (p[0x42] ^ kJet3Mask[0]) != 0;
    }
    if (version == static_cast<std::uint32_t>(JetVersion::Jet4)) {
        const std::uint16_t magic = Le16(p + 0x66) ^ kJet4Mask[18];
        std::uint16_t first = Le16(p + 0x42) ^ kJet4Mask[0];
        if (first > 255) first ^= magic;
        return first != 0;
    }
    return false;
}

}  // namespace morvane::jetreader
