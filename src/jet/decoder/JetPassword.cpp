#include "jet/decoder/JetPassword.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "jet/decoder/JetBytes.h"
#include "platform/Crypto.h"
#include "text/Text.h"

namespace morvane::jetdecoder {

namespace {

bool HasField(JetFormat format, std::string_view header) {
    return (format == JetFormat::Jet3 || format == JetFormat::Jet4) &&
           bytes::Holds(header, kPasswordAt, 2 * kPasswordChars) && bytes::Holds(header, kCreationDateAt, 8);
}

// The field as stored, without the creation-date mask of Jet 4: 20 bytes (Jet 3) or 40.
std::string StoredField(JetFormat format, std::string_view header) {
    if (format == JetFormat::Jet3) return std::string(header.substr(kPasswordAt, kPasswordChars));
    std::string field(header.substr(kPasswordAt, 2 * kPasswordChars));
    double date = 0;
    std::uint64_t raw = 0;
    for (int i = 7; i >= 0; --i) raw = (raw << 8) | bytes::U8(header, kCreationDateAt + static_cast<std::size_t>(i));
    std::memcpy(&date, &raw, sizeof date);
    // The whole days, as a 32-bit integer; a date outside its range (a damaged header) masks
    // with zeros rather than overflow.
    const std::uint32_t days =
        (date > -2147483648.0 && date < 2147483648.0) ? static_cast<std::uint32_t>(static_cast<std::int32_t>(date)) : 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        field[i] = static_cast<char>(static_cast<std::uint8_t>(field[i]) ^ ((days >> (8 * (i % 4))) & 0xFF));
    }
    return field;
}

// The given password as the field would hold it: its first 20 characters, zeros after them.
// False when Jet 3's code page cannot hold one of them.
bool GivenField(JetFormat format, std::string_view password, std::string& field) {
    Text text = Utf8ToText(password);
    if (text.size() > kPasswordChars) text.resize(kPasswordChars);
    bool ok = true;
    if (format == JetFormat::Jet3) {
        field.assign(kPasswordChars, '\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!AnsiHolds(text[i])) ok = false;
        }
        if (ok) {
            std::string ansi = TextToAnsi(text);
            std::memcpy(field.data(), ansi.data(), std::min(ansi.size(), field.size()));
            crypto::Wipe(ansi);
        }
    } else {
        field.assign(2 * kPasswordChars, '\0');
        for (std::size_t i = 0; i < text.size(); ++i) {
            field[2 * i] = static_cast<char>(text[i] & 0xFF);
            field[2 * i + 1] = static_cast<char>(text[i] >> 8);
        }
    }
    crypto::Wipe(text.data(), text.size() * sizeof(char16_t));
    return ok;
}

}  // namespace

std::string UnmaskedHeaderStart(JetFormat format, std::string_view page) {
    static constexpr std::string_view kMaskKey("\xc7\xda\x39\x6b", 4);
    constexpr std::size_t kMaskAt = 0x18;
    const std::size_t masked = format == JetFormat::Jet3 ? 126 : 128;
    std::string out(page.substr(0, kMaskAt + masked));
    if (out.size() > kMaskAt) Rc4(kMaskKey, out.data() + kMaskAt, out.size() - kMaskAt);
    return out;
}

bool HasDatabasePassword(JetFormat format, std::string_view header) {
    if (!HasField(format, header)) return false;
    std::string field = StoredField(format, header);
    const bool set = field.find_first_not_of('\0') != std::string::npos;
    crypto::Wipe(field);
    return set;
}

bool DatabasePasswordMatches(JetFormat format, std::string_view header, std::string_view password) {
    if (!HasDatabasePassword(format, header)) return true;
    std::string stored = StoredField(format, header);
    std::string given;
    const bool same = GivenField(format, password, given) && given == stored;
    crypto::Wipe(stored);
    crypto::Wipe(given);
    return same;
}

}  // namespace morvane::jetdecoder
