#include "jet/format/DatabaseHeader.h"

#include <algorithm>
#include <cstring>

#include "jet/format/LittleEndian.h"
#include "jet/format/Rc4.h"
#include "text/Secret.h"

namespace morvane::jetformat {

bool HeaderHasSignature(std::string_view page) {
    const std::size_t n = header::kJetSignature.size();
    if (page.size() < header::kSignatureAt + n + 1 || page[0] != 0) return false;
    const std::string_view signature = page.substr(header::kSignatureAt, n + 1);
    // The signature ends with a NUL.
    return signature.back() == '\0' &&
           (signature.substr(0, n) == header::kJetSignature || signature.substr(0, n) == header::kAceSignature);
}

std::string UnmaskedHeader(JetVersion version, std::string_view page) {
    std::string out(page);
    if (out.size() > header::kMaskAt) {
        const std::size_t masked = std::min(header::MaskedBytes(version), out.size() - header::kMaskAt);
        Rc4(header::kMaskKey, out.data() + header::kMaskAt, masked);
    }
    return out;
}

std::uint32_t PasswordMaskDays(double created) {
    return (created > -2147483648.0 && created < 2147483648.0)
               ? static_cast<std::uint32_t>(static_cast<std::int32_t>(created))
               : 0;
}

namespace {

bool HoldsPasswordField(JetVersion version, std::string_view h) {
    return (version == JetVersion::Jet3 || version == JetVersion::Jet4) &&
           bytes::Holds(h, header::kPasswordAt, 2 * header::kPasswordChars) &&
           bytes::Holds(h, header::kCreationDateAt, 8);
}

}  // namespace

std::string StoredPasswordField(JetVersion version, std::string_view h) {
    if (!HoldsPasswordField(version, h)) return {};
    if (version == JetVersion::Jet3) return std::string(h.substr(header::kPasswordAt, header::kPasswordChars));
    std::string field(h.substr(header::kPasswordAt, 2 * header::kPasswordChars));
    std::uint64_t raw = 0;
    for (int i = 7; i >= 0; --i) raw = (raw << 8) | bytes::U8(h, header::kCreationDateAt + static_cast<std::size_t>(i));
    double created = 0;
    std::memcpy(&created, &raw, sizeof created);
    const std::uint32_t days = PasswordMaskDays(created);
    for (std::size_t i = 0; i < field.size(); ++i)
        field[i] = static_cast<char>(static_cast<std::uint8_t>(field[i]) ^ ((days >> (8 * (i % 4))) & 0xFF));
    return field;
}

bool HasDatabasePassword(JetVersion version, std::string_view h) {
    std::string field = StoredPasswordField(version, h);
    const bool set = field.find_first_not_of('\0') != std::string::npos;
    SecureWipe(field);
    return set;
}

bool HeaderHasPassword(std::string_view page) {
    if (page.size() <= header::kVersionAt) return false;
    const auto version = static_cast<JetVersion>(bytes::U8(page, header::kVersionAt));
    if (version != JetVersion::Jet3 && version != JetVersion::Jet4) return false;
    const std::size_t start = header::kMaskAt + header::MaskedBytes(version);
    return HasDatabasePassword(version, UnmaskedHeader(version, page.substr(0, start)));
}

}  // namespace morvane::jetformat
