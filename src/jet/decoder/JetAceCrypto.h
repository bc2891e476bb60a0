#pragma once
// The encryption of ACE files (Access 2007 and later) that have a database key: the password
// encrypts the pages after the header by the Office document cryptography standard
// (jet/format/JetEncryption.h: the encryption information and its versions). Read here: agile
// encryption (SHA-512 or SHA-1 key derivation, AES-CBC pages, page n's IV hash(salt + key of
// n)) and RC4 CryptoAPI (SHA-1 of salt and password, then of that and the key of page n, keys
// RC4 of page n); anything else is not supported, named in the error.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "jet/decoder/JetPageCipher.h"

namespace morvane::jetdecoder {

// The cipher of the ACE file with the given unmasked header page and database key, once the
// password is checked. Throws DecodeError as OpenPageCipher does.
[[nodiscard]] std::unique_ptr<PageCipher> OpenAceCipher(std::string_view header, std::uint32_t databaseKey,
                                                        std::string_view password);

}  // namespace morvane::jetdecoder
