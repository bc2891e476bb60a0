#pragma once
// The encryption of ACE files that have a database key: the header page holds the encryption
// information at header::kAceEncryptionInfoAt: its length (16 bits), then its version (major and
// minor, 16 bits each) and what that version describes, by the Office document cryptography
// standard:
//   4.4            agile encryption: a reserved 32-bit value (kAgileReserved), then an XML
//                  descriptor with the hash, the salts and the spin count of the key derivation
//                  and the file's key, encrypted under a key from the password;
//   2.2, 3.2, 4.2  with the CryptoAPI flag and without AES: RC4 CryptoAPI encryption: flags,
//                  header size (32 bits each), the header (flags, size, algorithm, hash
//                  algorithm, key bits, provider type, two reserved, the provider's name), the
//                  verifier (salt size, salt, verifier, hash size, its hash);
//   3.3, 4.3       extensible encryption; 1.1 the RC4 of the binary formats.
// The key of page n is PageKey(database key, n) (Rc4.h). Pure.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace morvane::jetformat::encryption {

inline constexpr std::size_t kVersionAt = 0;  // in the information after its length
inline constexpr std::size_t kFlagsAt = 4;
inline constexpr std::size_t kMaxPasswordUnits = 255;  // the password counts this many UTF-16 units

// The version's flags.
inline constexpr std::uint32_t kFlagCryptoApi = 0x04;
inline constexpr std::uint32_t kFlagExternal = 0x10;
inline constexpr std::uint32_t kFlagAes = 0x20;

// RC4 CryptoAPI: where the header lies and what it names.
inline constexpr std::size_t kHeaderSizeAt = 8;
inline constexpr std::size_t kHeaderAt = 12;
inline constexpr std::size_t kHeaderFlagsAt = 0;  // in the header
inline constexpr std::size_t kHeaderAlgorithmAt = 8;
inline constexpr std::size_t kHeaderHashAt = 12;
inline constexpr std::size_t kHeaderKeyBitsAt = 16;
inline constexpr std::size_t kHeaderProviderAt = 32;  // UTF-16, ended by a 0 unit
inline constexpr std::size_t kMinHeaderSize = 32;
inline constexpr std::uint32_t kAlgRc4 = 0x6801;
inline constexpr std::uint32_t kAlgSha1 = 0x8004;
inline constexpr std::size_t kSaltSize = 16;
inline constexpr std::size_t kVerifierSize = 16;
inline constexpr std::size_t kSha1Size = 20;

// Agile encryption.
inline constexpr std::uint32_t kAgileReserved = 0x40;
inline constexpr std::size_t kAgileXmlAt = 8;
// The most spins the standard allows; a larger count would keep the open busy for hours.
inline constexpr std::uint32_t kMaxSpinCount = 10'000'000;
inline constexpr std::string_view kPasswordKeyEncryptor =
    "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
// The block keys of the agile key derivation.
inline constexpr std::string_view kVerifierInputBlock("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79", 8);
inline constexpr std::string_view kVerifierValueBlock("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e", 8);
inline constexpr std::string_view kKeyValueBlock("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6", 8);
// A derived key or IV shorter than it must be is filled with this byte.
inline constexpr char kKeyPad = 0x36;

// The attributes of one element of the agile descriptor.
using Attributes = std::map<std::string, std::string, std::less<>>;

// The attributes of the first element whose local name is name (any namespace prefix); false
// when there is none or its tag does not hold together.
[[nodiscard]] bool FindElement(std::string_view xml, std::string_view name, Attributes& out);

// The bytes of base64 text (whitespace between the characters is let through). False for
// anything else.
[[nodiscard]] bool DecodeBase64(std::string_view text, std::string& bytes);

}  // namespace morvane::jetformat::encryption
