#include "jet/decoder/JetPassword.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Crypto.h"
#include "text/Text.h"

namespace morvane::jetdecoder {

namespace {

using jetformat::header::kPasswordChars;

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

bool DatabasePasswordMatches(JetFormat format, std::string_view header, std::string_view password) {
    if (!jetformat::HasDatabasePassword(format, header)) return true;
    std::string stored = jetformat::StoredPasswordField(format, header);
    std::string given;
    const bool same = GivenField(format, password, given) && given == stored;
    crypto::Wipe(stored);
    crypto::Wipe(given);
    return same;
}

}  // namespace morvane::jetdecoder
