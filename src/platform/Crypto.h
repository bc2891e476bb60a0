#pragma once
// The cryptographic primitives the decoder needs to open protected databases, from the system:
// OpenSSL's libcrypto on Linux, CNG (bcrypt) on Windows. Bytes go in and out as std::string
// (any bytes, not text). Every function throws CryptoError when the system refuses; none of
// them keeps any state between calls.

#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvane::crypto {

struct CryptoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class HashAlgorithm {
    Sha1,    // 20 bytes
    Sha512,  // 64 bytes
};

// The length of a digest of the algorithm, in bytes.
[[nodiscard]] std::size_t DigestSize(HashAlgorithm algorithm) noexcept;

// Digests of one algorithm, one after the other, without setting the system up again for each
// (the key derivations hash many thousand times).
class Hasher {
public:
    explicit Hasher(HashAlgorithm algorithm);
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    [[nodiscard]] HashAlgorithm Algorithm() const noexcept { return mAlgorithm; }
    // The digest of the parts taken one after the other, as if they were one string.
    [[nodiscard]] std::string Digest(std::initializer_list<std::string_view> parts);

private:
    struct System;
    HashAlgorithm mAlgorithm;
    System* mSystem;
};

// One digest (Hasher(algorithm).Digest(parts)).
[[nodiscard]] std::string Hash(HashAlgorithm algorithm, std::initializer_list<std::string_view> parts);

// AES in CBC mode, decrypting data in place with no padding: the key is 16, 24 or 32 bytes,
// the IV 16 bytes, the size of data a multiple of 16 (CryptoError otherwise).
void AesCbcDecrypt(std::string_view key, std::string_view iv, char* data, std::size_t size);
// The same, encrypting (the writer of the tests' fixtures and the known-answer tests).
void AesCbcEncrypt(std::string_view key, std::string_view iv, char* data, std::size_t size);

// Overwrites the bytes so that the compiler cannot leave the store out (keys and passwords
// once they are no longer needed).
void Wipe(void* data, std::size_t size) noexcept;
inline void Wipe(std::string& bytes) noexcept { Wipe(bytes.data(), bytes.size()); }

}  // namespace morvane::crypto
