#include "HeaderPage.h"

#include "jet/format/DatabaseHeader.h"
#include "jet/format/JetTableLayout.h"
#include "jet/format/Rc4.h"

#include <cstring>

namespace morvane::jetwriter::jetfile {

namespace {

namespace header = jetformat::header;

void Rc4(std::uint8_t* data, std::size_t len, std::string_view key) {
    jetformat::Rc4(key, reinterpret_cast<char*>(data), len);
}

}  // namespace

void WriteHeader(PageFile& file, double created, const std::u16string& password, std::uint32_t encodingKey) {
    auto* p = file.At(0);
    Put32(p, header::kMagic);
    std::memcpy(p + header::kSignatureAt, header::kJetSignature.data(), header::kJetSignature.size());
    p[header::kVersionAt] = static_cast<std::uint8_t>(jetformat::JetVersion::Jet4);
    // What the engine's own Jet 4 headers hold at the start of the masked area.
    static const std::uint8_t plainStart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                              0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(p + header::kMaskAt, plainStart, sizeof plainStart);
    Put16(p + header::kCodePageAt, 1252);
    Put32(p + header::kDatabaseKeyAt, encodingKey);  // 0 = pages are not encoded
    // The password as 20 UTF-16 units, zeros after it, masked with the whole days of the
    // creation date (an empty password is the mask itself).
    for (std::size_t i = 0; i < header::kPasswordChars; ++i) {
        Put16(p + header::kPasswordAt + 2 * i, i < password.size() ? static_cast<std::uint16_t>(password[i]) : 0);
    }
    const std::uint32_t days = jetformat::PasswordMaskDays(created);
    for (std::size_t i = 0; i < 2 * header::kPasswordChars; ++i) {
        p[header::kPasswordAt + i] =
            static_cast<std::uint8_t>(p[header::kPasswordAt + i] ^ ((days >> (8 * (i % 4))) & 0xFF));
    }
    Put16(p + header::kSortOrderAt, jetformat::kGeneralSortOrder);
    std::memcpy(p + header::kCreationDateAt, &created, 8);
    Rc4(p + header::kMaskAt, header::MaskedBytes(jetformat::JetVersion::Jet4), header::kMaskKey);
    // What follows the masked area in the engine's own headers.
    static const std::uint8_t tail[] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
    std::memcpy(p + header::kMaskAt + header::MaskedBytes(jetformat::JetVersion::Jet4), tail, sizeof tail);
}

void EncodePages(PageFile& file, std::uint32_t encodingKey) {
    if (encodingKey == 0) {
        return;
    }
    for (int n = 1; n < file.Count(); ++n) {
        Rc4(file.At(n), static_cast<std::size_t>(kPage),
            jetformat::PageKey(encodingKey, static_cast<std::uint32_t>(n)));
    }
}

}  // namespace morvane::jetwriter::jetfile
