#pragma once
// The encryption of ACE files (Access 2007 and later) that have a database key: the password
// encrypts the pages after the header by the Office document cryptography standard. The header
// page holds the encryption information at 0x299: its length (16 bits), then its version (major
// and minor, 16 bits each) and what that version describes:
//   4.4            agile encryption: an XML descriptor (after a reserved 32-bit 0x40) with the
//                  hash (SHA-1 or SHA-512), the salts and the spin count of the key derivation,
//                  and the file's key, encrypted with AES-CBC under a key from the password;
//                  page n is AES-CBC encrypted with that key and the IV hash(salt + key of n);
//   2.2, 3.2, 4.2  with the CryptoAPI flag and without AES: RC4 CryptoAPI encryption (SHA-1 of
//                  salt and password, then of that and the key of page n, keys RC4 of page n);
//   anything else  not supported (Office standard AES encryption, extensible encryption, the
//                  RC4 of the binary formats), named in the error.
// The key of page n is PageKey(database key, n) (JetPageCipher.h). The password counts its
// first 255 UTF-16 units.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "jet/decoder/JetPageCipher.h"

namespace morvane::jetdecoder {

inline constexpr std::size_t kAceEncryptionInfoAt = 0x299;

// The cipher of the ACE file with the given unmasked header page and database key, once the
// password is checked. Throws DecodeError as OpenPageCipher does.
[[nodiscard]] std::unique_ptr<PageCipher> OpenAceCipher(std::string_view header, std::uint32_t databaseKey,
                                                        std::string_view password);

// The bytes of base64 text (whitespace between the characters is let through). False for
// anything else.
[[nodiscard]] bool DecodeBase64(std::string_view text, std::string& bytes);

}  // namespace morvane::jetdecoder
