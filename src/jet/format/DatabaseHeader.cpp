#include "jet/format/DatabaseHeader.h"

#include <cstdint>

#include "jet/decoder/JetPassword.h"
#include "jet/reading/JetBackend.h"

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
    if (page.size() < 0x18) return false;
    const std::uint8_t version = static_cast<std::uint8_t>(page[0x14]);
    if (version != static_cast<std::uint8_t>(JetVersion::Jet3) &&
        version != static_cast<std::uint8_t>(JetVersion::Jet4))
        return false;
    const auto format = static_cast<jetdecoder::JetFormat>(version);
    return jetdecoder::HasDatabasePassword(format, jetdecoder::UnmaskedHeaderStart(format, page));
}

}  // namespace morvane::jetreader
