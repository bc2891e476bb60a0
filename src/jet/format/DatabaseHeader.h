#pragma once
// The database header (page 0): its signature, the version code, and the area masked with RC4
// under a fixed key, which holds the database key, the code page, the database password and the
// creation date. Pure.
//
// Jet 3 keeps the password at 0x42 as 20 bytes of Windows-1252 text, Jet 4 as 20 UTF-16 units
// (40 bytes) masked once more, byte by byte, with the four little-endian bytes of the whole days
// of the creation date. The rest of the field is zeros; no password is a field of zeros. ACE files
// keep no password here: theirs is the key of their encryption (JetEncryption.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::jetformat {

// The version code at 0x14 of the header page.
enum class JetVersion : std::uint8_t {
    Jet3 = 0,   // Access 97, 2048-byte pages, Windows-1252 text
    Jet4 = 1,   // Access 2000-2003, 4096-byte pages, UCS-2 text
    Ace12 = 2,  // Access 2007
    Ace14 = 3,  // Access 2010
    Ace15 = 4,  // Access 2013
    Ace16 = 5,  // Access 2016
    Ace17 = 6,  // Access 2019
};
inline constexpr JetVersion kLastVersion = JetVersion::Ace17;

[[nodiscard]] constexpr std::size_t PageSizeOf(JetVersion v) { return v == JetVersion::Jet3 ? 2048 : 4096; }

// The largest file the engine writes: 2 GB (2^31 bytes), the limit of Jet 4 and of every ACE
// version (Jet 3 stops at 1 GB, below it). The engine keeps file offsets in a signed 32-bit
// value, so a larger file was not written by it whole.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 31;

namespace header {

inline constexpr std::uint32_t kMagic = 0x100;  // the first four bytes: page type 0, then 01 00 00
inline constexpr std::size_t kSignatureAt = 4;
inline constexpr std::string_view kJetSignature = "Standard Jet DB";
inline constexpr std::string_view kAceSignature = "Standard ACE DB";
inline constexpr std::size_t kVersionAt = 0x14;
// The masked area: from 0x18, 126 bytes in Jet 3 and 128 in the later versions, RC4 under kMaskKey.
inline constexpr std::size_t kMaskAt = 0x18;
inline constexpr std::string_view kMaskKey{"\xc7\xda\x39\x6b", 4};
[[nodiscard]] constexpr std::size_t MaskedBytes(JetVersion v) { return v == JetVersion::Jet3 ? 126 : 128; }
inline constexpr std::size_t kCodePageAt = 0x3c;
inline constexpr std::size_t kDatabaseKeyAt = 0x3e;  // keys the encoding or encryption of the pages
inline constexpr std::size_t kPasswordAt = 0x42;
inline constexpr std::size_t kPasswordChars = 20;
inline constexpr std::size_t kSortOrderAt = 0x6e;
inline constexpr std::size_t kCreationDateAt = 0x72;  // a double: days since 1899-12-30
inline constexpr std::size_t kAceEncryptionInfoAt = 0x299;

}  // namespace header

// True when page 0 starts as a Jet or ACE database does: the page type 0 and the file's
// signature, "Standard Jet DB" or "Standard ACE DB", ended by a NUL, at offset 4.
[[nodiscard]] bool HeaderHasSignature(std::string_view firstPage);

// The header page (or as much of its start as given) with its RC4 mask taken off.
[[nodiscard]] std::string UnmaskedHeader(JetVersion version, std::string_view page);

// The mask of Jet 4's password field: the whole days of the creation date as a 32-bit integer
// (the fraction cut off toward zero); a date outside its range masks with zeros.
[[nodiscard]] std::uint32_t PasswordMaskDays(double created);

// The password field of an unmasked Jet 3 or Jet 4 header as stored, without the creation-date
// mask of Jet 4: 20 bytes (Jet 3) or 40; empty for the ACE versions and a header too short to
// hold the field. Holds the password: the caller wipes it.
[[nodiscard]] std::string StoredPasswordField(JetVersion version, std::string_view header);

// True when the unmasked header of a Jet 3 or Jet 4 file carries a database password.
[[nodiscard]] bool HasDatabasePassword(JetVersion version, std::string_view header);

// True when the database header (first page, as stored) carries a database password.
[[nodiscard]] bool HeaderHasPassword(std::string_view firstPage);

}  // namespace morvane::jetformat
