#pragma once
// The database password of Jet 3 and Jet 4 files, as the header page holds it once its RC4 mask
// is taken off (JetFile::Header()).
//
// Jet 3 keeps it at 0x42 as 20 bytes of Windows-1252 text, Jet 4 as 20 UTF-16 units (40 bytes)
// masked once more, byte by byte, with the four little-endian bytes of the whole days of the
// creation date (the double at 0x72). The rest of the field is zeros; no password is a field of
// zeros. The engine compares letter case and all, and of a longer password it takes the first
// 20 characters, as many as the field holds. ACE files keep no password here: theirs is the key
// of their encryption (JetAceCrypto.h).

#include <string>
#include <string_view>

#include "jet/decoder/JetFile.h"

namespace morvane::jetdecoder {

inline constexpr std::size_t kPasswordAt = 0x42;
inline constexpr std::size_t kPasswordChars = 20;
inline constexpr std::size_t kCreationDateAt = 0x72;

// The start of a header page as stored with its RC4 mask taken off (the mask covers 126 bytes
// from 0x18 in Jet 3, 128 in the later formats): enough for the password and the date.
[[nodiscard]] std::string UnmaskedHeaderStart(JetFormat format, std::string_view page);

// True when the unmasked header of a Jet 3 or Jet 4 file carries a database password (false
// for the ACE formats and for a header too short to hold the field).
[[nodiscard]] bool HasDatabasePassword(JetFormat format, std::string_view header);

// True when the password (UTF-8) opens the file: the file has none, or the password's first 20
// characters are the stored one exactly. A Jet 3 password with a character that Windows-1252
// cannot hold matches nothing.
[[nodiscard]] bool DatabasePasswordMatches(JetFormat format, std::string_view header, std::string_view password);

}  // namespace morvane::jetdecoder
