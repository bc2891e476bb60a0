#pragma once
// How the pages after the header are stored, and what turns a page as stored into the page in
// the clear. The header page is never encoded (only its RC4 mask, JetFile). The cipher of a file
// is chosen once from its header; the password is checked then, and never kept.
//
// Jet 3 and Jet 4 encode every page n >= 1 with RC4 keyed by the four little-endian bytes of
// the database key (header::kDatabaseKeyAt of the unmasked header) XOR n (jetformat::PageKey),
// whether or not the file has a password.
// ACE files with a database key are encrypted with their password (JetAceCrypto.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "jet/decoder/JetFile.h"

namespace morvane::jetdecoder {

// A page cipher is the transform that the page cache applies to every page it reads:
// Apply turns page n (n >= 1) as stored into the page in the clear, in place.
using PageCipher = PageTransform;

// The cipher of the file whose unmasked header is given, after checking the password (UTF-8;
// empty: none given). Nothing for pages stored in the clear. Throws DecodeError: Password for a
// password that does not open the file (or none where one is needed), Encrypted for an
// encryption this decoder cannot read (the text names it), Damaged for encryption information
// that does not hold together.
[[nodiscard]] std::unique_ptr<PageCipher> OpenPageCipher(JetFormat format, std::string_view header,
                                                         std::string_view password);

}  // namespace morvane::jetdecoder
