#include "jet/decoder/JetAceCrypto.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "jet/decoder/JetBytes.h"
#include "jet/decoder/JetDecodeError.h"
#include "jet/format/DatabaseHeader.h"
#include "jet/format/JetEncryption.h"
#include "jet/format/Rc4.h"
#include "platform/Crypto.h"
#include "text/Text.h"

namespace morvane::jetdecoder {

namespace {

using crypto::HashAlgorithm;
using jetformat::PageKey;
using jetformat::Rc4;
using namespace jetformat::encryption;

[[noreturn]] void Unsupported(const std::string& name) {
    throw DecodeError(DecodeErrorKind::Encrypted, "this kind of encryption is not supported (" + name + ")");
}
[[noreturn]] void WrongPassword() { throw DecodeError(DecodeErrorKind::Password, "not a valid password"); }
[[noreturn]] void BadInfo(const std::string& why) { ThrowDamaged("encryption information: " + why); }

// Key material that is overwritten when it goes.
struct Secret {
    std::string Bytes;
    Secret() = default;
    explicit Secret(std::string b) : Bytes(std::move(b)) {}
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret& operator=(std::string b) {
        crypto::Wipe(Bytes);
        Bytes = std::move(b);
        return *this;
    }
    ~Secret() { crypto::Wipe(Bytes); }
};

// The password as the standard hashes it: UTF-16LE, at most 255 units.
std::string PasswordBytes(std::string_view password) {
    Text text = Utf8ToText(password);
    if (text.size() > kMaxPasswordUnits) text.resize(kMaxPasswordUnits);
    std::string out(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = static_cast<char>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    crypto::Wipe(text.data(), text.size() * sizeof(char16_t));
    return out;
}

std::string Le32(std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// Eight hexadecimal digits.
std::string Hex32(std::uint32_t v) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int i = 28; i >= 0; i -= 4) s += digits[(v >> i) & 0xF];
    return s;
}

// Cut to n bytes, or filled up to n with the pad byte.
std::string FixLength(std::string bytes, std::size_t n, char pad) {
    bytes.resize(n, pad);
    return bytes;
}

// The same in constant time, so that a comparison of secrets tells nothing by its time.
bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
    return diff == 0;
}

// ---- The agile descriptor.

const std::string& Need(const Attributes& a, std::string_view name, const char* element) {
    const auto found = a.find(name);
    if (found == a.end()) BadInfo(std::string(element) + " without " + std::string(name));
    return found->second;
}

std::uint32_t Number(const Attributes& a, std::string_view name, const char* element) {
    const std::string& text = Need(a, name, element);
    if (text.empty() || text.size() > 10) BadInfo(std::string(element) + ": " + std::string(name) + " out of range");
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') BadInfo(std::string(element) + ": " + std::string(name) + " not a number");
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) BadInfo(std::string(element) + ": " + std::string(name) + " out of range");
    return static_cast<std::uint32_t>(v);
}

std::string Binary(const Attributes& a, std::string_view name, const char* element) {
    std::string out;
    if (!DecodeBase64(Need(a, name, element), out))
        BadInfo(std::string(element) + ": " + std::string(name) + " not base64");
    return out;
}

// The cipher and hash of an element, as far as they are supported.
struct Algorithms {
    HashAlgorithm Hash = HashAlgorithm::Sha512;
    std::size_t KeyBytes = 0;
    std::size_t BlockSize = 0;
};

Algorithms ReadAlgorithms(const Attributes& a, const char* element) {
    const std::string& cipher = Need(a, "cipherAlgorithm", element);
    const std::string& chaining = Need(a, "cipherChaining", element);
    const std::string& hash = Need(a, "hashAlgorithm", element);
    if (cipher != "AES") Unsupported("agile encryption with " + cipher);
    if (chaining != "ChainingModeCBC") Unsupported("agile encryption with " + chaining);
    Algorithms out;
    if (hash == "SHA512") out.Hash = HashAlgorithm::Sha512;
    else if (hash == "SHA1") out.Hash = HashAlgorithm::Sha1;
    else Unsupported("agile encryption with " + hash);
    const std::uint32_t bits = Number(a, "keyBits", element);
    if (bits != 128 && bits != 192 && bits != 256)
        BadInfo(std::string(element) + ": AES key of " + std::to_string(bits) + " bits");
    out.KeyBytes = bits / 8;
    out.BlockSize = Number(a, "blockSize", element);
    if (out.BlockSize != 16) BadInfo(std::string(element) + ": AES block size " + std::to_string(out.BlockSize));
    return out;
}

std::string Decrypted(std::string_view key, std::string_view iv, std::string data) {
    if (data.empty() || data.size() % 16 != 0) BadInfo("encrypted value not a whole number of AES blocks");
    crypto::AesCbcDecrypt(key, iv, data.data(), data.size());
    return data;
}

class AgileCipher final : public PageCipher {
public:
    AgileCipher(std::uint32_t databaseKey, HashAlgorithm hash, std::string salt, std::size_t blockSize, std::string key)
        : mDatabaseKey(databaseKey), mHash(hash), mSalt(std::move(salt)), mBlockSize(blockSize), mKey(std::move(key)) {}

    void Apply(std::uint32_t page, char* data, std::size_t size) const override {
        std::string iv;
        {
            const std::lock_guard<std::mutex> hold(mLock);  // pages may be read from several threads
            iv = FixLength(mHash.Digest({mSalt, PageKey(mDatabaseKey, page)}), mBlockSize, kKeyPad);
        }
        // A page is a whole number of blocks (4096 bytes); a cut-off tail stays as it is.
        crypto::AesCbcDecrypt(mKey.Bytes, iv, data, size - size % 16);
    }

private:
    std::uint32_t mDatabaseKey;
    mutable std::mutex mLock;
    mutable crypto::Hasher mHash;
    std::string mSalt;
    std::size_t mBlockSize;
    Secret mKey;
};

std::unique_ptr<PageCipher> OpenAgile(std::string_view info, std::uint32_t databaseKey, std::string_view password) {
    if (info.size() < kAgileXmlAt || bytes::U32(info, kFlagsAt) != kAgileReserved)
        BadInfo("agile descriptor without its reserved value");
    const std::string_view xml = info.substr(kAgileXmlAt);
    Attributes keyData, encryptor, keyEncryptor;
    if (!FindElement(xml, "keyData", keyData)) BadInfo("agile descriptor without keyData");
    if (!FindElement(xml, "keyEncryptor", keyEncryptor)) BadInfo("agile descriptor without keyEncryptor");
    const std::string& uri = Need(keyEncryptor, "uri", "keyEncryptor");
    if (uri != kPasswordKeyEncryptor)
        Unsupported("agile encryption with a key encryptor other than the password: " + uri);
    if (!FindElement(xml, "encryptedKey", encryptor)) BadInfo("agile descriptor without encryptedKey");

    const Algorithms data = ReadAlgorithms(keyData, "keyData");
    const Algorithms pass = ReadAlgorithms(encryptor, "encryptedKey");
    const std::string dataSalt = Binary(keyData, "saltValue", "keyData");
    const std::string passSalt = Binary(encryptor, "saltValue", "encryptedKey");
    const std::uint32_t spin = Number(encryptor, "spinCount", "encryptedKey");
    if (spin > kMaxSpinCount) BadInfo("spin count " + std::to_string(spin) + " past the standard's limit");
    if (dataSalt.empty() || passSalt.empty()) BadInfo("empty salt");

    // The key from the password: hash(salt + password), then spin times hash(i + that), then
    // for each purpose hash(that + block key), cut or filled with kKeyPad to the key's size.
    crypto::Hasher hasher(pass.Hash);
    Secret pwd(PasswordBytes(password));
    Secret h(hasher.Digest({passSalt, pwd.Bytes}));
    for (std::uint32_t i = 0; i < spin; ++i) h = hasher.Digest({Le32(i), h.Bytes});
    auto keyFor = [&](std::string_view block) {
        return FixLength(hasher.Digest({h.Bytes, block}), pass.KeyBytes, kKeyPad);
    };
    const std::string iv = FixLength(passSalt, pass.BlockSize, kKeyPad);

    // The password is right when the verifier's hash is what the file holds.
    const std::size_t saltSize = Number(encryptor, "saltSize", "encryptedKey");
    const std::size_t hashSize = Number(encryptor, "hashSize", "encryptedKey");
    if (hashSize != crypto::DigestSize(pass.Hash)) BadInfo("hash size " + std::to_string(hashSize));
    Secret input(Decrypted(Secret(keyFor(kVerifierInputBlock)).Bytes, iv,
                           Binary(encryptor, "encryptedVerifierHashInput", "encryptedKey")));
    Secret value(Decrypted(Secret(keyFor(kVerifierValueBlock)).Bytes, iv,
                           Binary(encryptor, "encryptedVerifierHashValue", "encryptedKey")));
    if (saltSize > input.Bytes.size() || hashSize > value.Bytes.size()) BadInfo("verifier shorter than its size");
    const std::string expected = hasher.Digest({std::string_view(input.Bytes).substr(0, saltSize)});
    if (!SameBytes(expected, std::string_view(value.Bytes).substr(0, hashSize))) WrongPassword();

    Secret key(
        Decrypted(Secret(keyFor(kKeyValueBlock)).Bytes, iv, Binary(encryptor, "encryptedKeyValue", "encryptedKey")));
    if (key.Bytes.size() < data.KeyBytes) BadInfo("file key shorter than keyBits");
    return std::make_unique<AgileCipher>(databaseKey, data.Hash, dataSalt, data.BlockSize,
                                         key.Bytes.substr(0, data.KeyBytes));
}

// ---- RC4 CryptoAPI.

class CryptoApiRc4Cipher final : public PageCipher {
public:
    CryptoApiRc4Cipher(std::uint32_t databaseKey, std::string baseHash, std::size_t keyBytes)
        : mDatabaseKey(databaseKey), mBase(std::move(baseHash)), mKeyBytes(keyBytes) {}

    // The RC4 key of a block: the first bytes of SHA-1(base + block); a 40-bit key is followed
    // by 88 zero bits.
    std::string BlockKey(std::string_view block) const {
        std::string key;
        {
            const std::lock_guard<std::mutex> hold(mLock);  // pages may be read from several threads
            key = mHash.Digest({mBase.Bytes, block});
        }
        key.resize(mKeyBytes);
        if (mKeyBytes == 5) key.resize(16, '\0');
        return key;
    }

    void Apply(std::uint32_t page, char* data, std::size_t size) const override {
        Secret key(BlockKey(PageKey(mDatabaseKey, page)));
        Rc4(key.Bytes, data, size);
    }

private:
    std::uint32_t mDatabaseKey;
    mutable std::mutex mLock;
    mutable crypto::Hasher mHash{HashAlgorithm::Sha1};
    Secret mBase;
    std::size_t mKeyBytes;
};

std::unique_ptr<PageCipher> OpenCryptoApiRc4(std::string_view info, std::uint32_t databaseKey,
                                             std::string_view password, const std::string& version) {
    // Version (4), flags (4), header size (4), the header, the verifier.
    if (info.size() < kHeaderAt) BadInfo("cut short");
    const std::uint32_t headerSize = bytes::U32(info, kHeaderSizeAt);
    if (headerSize < kMinHeaderSize || !bytes::Holds(info, kHeaderAt, headerSize)) BadInfo("header size out of range");
    const std::string_view header = info.substr(kHeaderAt, headerSize);
    const std::uint32_t flags = bytes::U32(header, kHeaderFlagsAt);
    std::uint32_t alg = bytes::U32(header, kHeaderAlgorithmAt);
    std::uint32_t hash = bytes::U32(header, kHeaderHashAt);
    std::uint32_t keyBits = bytes::U32(header, kHeaderKeyBitsAt);
    if ((flags & kFlagExternal) != 0) Unsupported("encryption by an external provider");
    if (alg == 0) alg = kAlgRc4;
    if (hash == 0) hash = kAlgSha1;
    if (alg != kAlgRc4) Unsupported("CryptoAPI encryption with algorithm 0x" + Hex32(alg));
    if (hash != kAlgSha1) Unsupported("RC4 CryptoAPI encryption with a hash other than SHA-1");
    if (keyBits == 0) {
        // Left out: 40 bits with the base provider (or none named), 128 with the others.
        std::string csp;
        for (std::size_t i = kHeaderProviderAt; i + 1 < header.size(); i += 2) {
            const std::uint16_t unit = bytes::U16(header, i);
            if (unit == 0) break;
            csp += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        std::string lower;
        for (char c : csp) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        keyBits =
            (lower.find_first_not_of(' ') == std::string::npos || lower.find(" base ") != std::string::npos) ? 40 : 128;
    }
    if (keyBits < 40 || keyBits > 128 || keyBits % 8 != 0) BadInfo("RC4 key of " + std::to_string(keyBits) + " bits");

    const std::size_t verifierAt = kHeaderAt + static_cast<std::size_t>(headerSize);
    // Salt size, salt, verifier, hash size, the verifier's hash.
    const std::size_t saltAt = verifierAt + 4, plainAt = saltAt + kSaltSize, hashSizeAt = plainAt + kVerifierSize;
    if (!bytes::Holds(info, hashSizeAt, 4 + kSha1Size)) BadInfo("verifier cut short");
    if (bytes::U32(info, verifierAt) != kSaltSize) BadInfo("salt size not 16");
    const std::string_view salt = info.substr(saltAt, kSaltSize);
    std::string verifier(info.substr(plainAt, kVerifierSize));
    const std::uint32_t hashSize = bytes::U32(info, hashSizeAt);
    if (hashSize != kSha1Size) BadInfo("verifier hash size " + std::to_string(hashSize) + " for " + version);
    std::string verifierHash(info.substr(hashSizeAt + 4, kSha1Size));

    Secret pwd(PasswordBytes(password));
    auto cipher = std::make_unique<CryptoApiRc4Cipher>(
        databaseKey, crypto::Hash(HashAlgorithm::Sha1, {salt, pwd.Bytes}), keyBits / 8);
    // Verifier and its hash are one RC4 stream under the key of block 0.
    std::string both = verifier + verifierHash;
    Secret key0(cipher->BlockKey(Le32(0)));
    Rc4(key0.Bytes, both.data(), both.size());
    const std::string expected = crypto::Hash(HashAlgorithm::Sha1, {std::string_view(both).substr(0, kVerifierSize)});
    const bool right = SameBytes(expected, std::string_view(both).substr(kVerifierSize, kSha1Size));
    crypto::Wipe(both);
    if (!right) WrongPassword();
    return cipher;
}

}  // namespace

std::unique_ptr<PageCipher> OpenAceCipher(std::string_view header, std::uint32_t databaseKey,
                                          std::string_view password) {
    // Without a header that tells its version, nothing says which encryption it is.
    if (!bytes::Holds(header, jetformat::header::kAceEncryptionInfoAt, 2)) Unsupported("no encryption header");
    const std::size_t length = bytes::U16(header, jetformat::header::kAceEncryptionInfoAt);
    if (!bytes::Holds(header, jetformat::header::kAceEncryptionInfoAt + 2, length) || length < 4)
        Unsupported("no encryption header");
    const std::string_view info = header.substr(jetformat::header::kAceEncryptionInfoAt + 2, length);
    const std::uint16_t major = bytes::U16(info, 0), minor = bytes::U16(info, 2);
    const std::string version = std::to_string(major) + "." + std::to_string(minor);
    if (major == 4 && minor == 4) return OpenAgile(info, databaseKey, password);
    if (minor == 2 && major >= 2 && major <= 4) {
        const std::uint32_t flags = info.size() >= kFlagsAt + 4 ? bytes::U32(info, kFlagsAt) : 0;
        if ((flags & kFlagCryptoApi) == 0) Unsupported("encryption header " + version + " without CryptoAPI");
        if ((flags & kFlagAes) != 0) Unsupported("Office standard encryption with AES");
        return OpenCryptoApiRc4(info, databaseKey, password, version);
    }
    if (minor == 3 && (major == 3 || major == 4)) Unsupported("extensible encryption");
    if (major == 1 && minor == 1) Unsupported("RC4 encryption of the binary formats");
    Unsupported("encryption header version " + version);
}

}  // namespace morvane::jetdecoder
