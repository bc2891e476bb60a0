#include "HeaderPage.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace morvane::jetwriter::jetfile {

namespace {

// RC4, used to mask the header area of page 0.
void Rc4(std::uint8_t* data, std::size_t len, const std::uint8_t* key, std::size_t keyLen) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) {
        s[i] = static_cast<std::uint8_t>(i);
    }
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[static_cast<std::size_t>(i) % keyLen]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (std::size_t n = 0, i = 0, j = 0; n < len; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

}  // namespace

void WriteHeader(PageFile& file, double created, const std::u16string& password, std::uint32_t encodingKey) {
    auto* p = file.At(0);
    static const std::uint8_t start[] = {0x00, 0x01, 0x00, 0x00, 'S', 't', 'a', 'n',  'd',  'a',  'r',  'd',
                                         ' ',  'J',  'e',  't',  ' ', 'D', 'B', 0x00, 0x01, 0x00, 0x00, 0x00};
    std::memcpy(p, start, sizeof start);
    static const std::uint8_t plainStart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                              0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
    std::memcpy(p + 0x18, plainStart, sizeof plainStart);
    Put16(p + 0x3C, 1252);         // code page
    Put32(p + 0x3E, encodingKey);  // database key: 0 = pages are not encoded
    // The password as 20 UTF-16 units, zeros after it, masked with the whole days of the
    // creation date (an empty password is the mask itself).
    for (std::size_t i = 0; i < 20; ++i) {
        Put16(p + 0x42 + 2 * i, i < password.size() ? static_cast<std::uint16_t>(password[i]) : 0);
    }
    const auto days = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(created)));
    for (int i = 0; i < 40; ++i) {
        p[0x42 + i] = static_cast<std::uint8_t>(p[0x42 + i] ^ ((days >> (8 * (i % 4))) & 0xFF));
    }
    Put16(p + 0x6E, 0x0409);  // sort order
    std::memcpy(p + 0x72, &created, 8);
    static const std::uint8_t key[] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4(p + 0x18, 0x80, key, sizeof key);
    static const std::uint8_t tail[] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
    std::memcpy(p + 0x98, tail, sizeof tail);
}

void EncodePages(PageFile& file, std::uint32_t encodingKey) {
    if (encodingKey == 0) {
        return;
    }
    for (int n = 1; n < file.Count(); ++n) {
        const std::uint32_t k = encodingKey ^ static_cast<std::uint32_t>(n);
        const std::uint8_t key[] = {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                                    static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
        Rc4(file.At(n), static_cast<std::size_t>(kPage), key, sizeof key);
    }
}

}  // namespace morvane::jetwriter::jetfile
