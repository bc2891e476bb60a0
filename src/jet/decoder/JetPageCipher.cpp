#include "jet/decoder/JetPageCipher.h"

#include "jet/decoder/JetAceCrypto.h"
#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/decoder/JetPassword.h"
#include "jet/format/DatabaseHeader.h"
#include "jet/format/Rc4.h"

namespace morvane::jetdecoder {

namespace {

using jetformat::header::kDatabaseKeyAt;

class JetRc4Cipher final : public PageCipher {
public:
    explicit JetRc4Cipher(std::uint32_t key) : mKey(key) {}
    void Apply(std::uint32_t page, char* data, std::size_t size) const override {
        const std::string key = jetformat::PageKey(mKey, page);
        jetformat::Rc4(key, data, size);
    }

private:
    std::uint32_t mKey;
};

}  // namespace

std::unique_ptr<PageCipher> OpenPageCipher(JetFormat format, std::string_view header, std::string_view password) {
    if (!bytes::Holds(header, kDatabaseKeyAt, 4)) ThrowDamaged("header page too short");
    const std::uint32_t key = bytes::U32(header, kDatabaseKeyAt);
    if (format >= JetFormat::Ace12) {
        if (key == 0) return nullptr;
        return OpenAceCipher(header, key, password);
    }
    if (!DatabasePasswordMatches(format, header, password))
        throw DecodeError(DecodeErrorKind::Password, "not a valid password");
    if (key == 0) return nullptr;
    return std::make_unique<JetRc4Cipher>(key);
}

}  // namespace morvane::jetdecoder
