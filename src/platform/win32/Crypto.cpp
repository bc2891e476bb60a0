#include "platform/Crypto.h"

#include "platform/win32/Win32.h"
// After windows.h.
#include <bcrypt.h>

#include <string>
#include <vector>

namespace morvane::crypto {

namespace {

bool Ok(NTSTATUS status) { return status >= 0; }

// An algorithm provider, closed at the end of the scope.
class Provider {
public:
    Provider(const wchar_t* algorithm, ULONG flags = 0) {
        if (!Ok(::BCryptOpenAlgorithmProvider(&mHandle, algorithm, nullptr, flags))) {
            throw CryptoError("the system has no provider for " + Narrow(algorithm));
        }
    }
    ~Provider() { ::BCryptCloseAlgorithmProvider(mHandle, 0); }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
    BCRYPT_ALG_HANDLE Get() const noexcept { return mHandle; }

private:
    static std::string Narrow(const wchar_t* s) {
        std::string out;
        for (; *s != 0; ++s) out += static_cast<char>(*s);
        return out;
    }
    BCRYPT_ALG_HANDLE mHandle = nullptr;
};

void AesCbc(bool encrypt, std::string_view key, std::string_view iv, char* data, std::size_t size) {
    if (key.size() != 16 && key.size() != 24 && key.size() != 32)
        throw CryptoError("an AES key has 16, 24 or 32 bytes, not " + std::to_string(key.size()));
    if (iv.size() != 16) throw CryptoError("an AES IV has 16 bytes");
    if (size % 16 != 0) throw CryptoError("AES-CBC data is not a whole number of blocks");
    if (size == 0) return;
    if (size > 0xFFFFFFF0u) throw CryptoError("AES-CBC data too long");
    Provider aes(BCRYPT_AES_ALGORITHM);
    wchar_t mode[] = BCRYPT_CHAIN_MODE_CBC;
    if (!Ok(::BCryptSetProperty(aes.Get(), BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode), sizeof mode, 0)))
        throw CryptoError("AES-CBC cannot be set up");
    BCRYPT_KEY_HANDLE handle = nullptr;
    std::string secret(key);
    const NTSTATUS made = ::BCryptGenerateSymmetricKey(
        aes.Get(), &handle, nullptr, 0, reinterpret_cast<PUCHAR>(secret.data()), static_cast<ULONG>(secret.size()), 0);
    Wipe(secret);
    if (!Ok(made)) throw CryptoError("AES-CBC cannot be set up");
    // The IV is changed by the call: a copy of its own.
    std::string chain(iv);
    ULONG written = 0;
    auto* bytes = reinterpret_cast<PUCHAR>(data);
    const ULONG n = static_cast<ULONG>(size);
    const NTSTATUS done = encrypt ? ::BCryptEncrypt(handle, bytes, n, nullptr, reinterpret_cast<PUCHAR>(chain.data()),
                                                    16, bytes, n, &written, 0)
                                  : ::BCryptDecrypt(handle, bytes, n, nullptr, reinterpret_cast<PUCHAR>(chain.data()),
                                                    16, bytes, n, &written, 0);
    ::BCryptDestroyKey(handle);
    if (!Ok(done) || written != n) throw CryptoError("AES-CBC failed");
}

}  // namespace

std::size_t DigestSize(HashAlgorithm algorithm) noexcept { return algorithm == HashAlgorithm::Sha1 ? 20 : 64; }

struct Hasher::System {
    explicit System(HashAlgorithm algorithm)
        : Algorithm(algorithm == HashAlgorithm::Sha1 ? BCRYPT_SHA1_ALGORITHM : BCRYPT_SHA512_ALGORITHM) {}
    Provider Algorithm;
};

Hasher::Hasher(HashAlgorithm algorithm) : mAlgorithm(algorithm), mSystem(new System(algorithm)) {}

Hasher::~Hasher() { delete mSystem; }

std::string Hash(HashAlgorithm algorithm, std::initializer_list<std::string_view> parts) {
    return Hasher(algorithm).Digest(parts);
}

std::string Hasher::Digest(std::initializer_list<std::string_view> parts) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Ok(::BCryptCreateHash(mSystem->Algorithm.Get(), &hash, nullptr, 0, nullptr, 0, 0)))
        throw CryptoError("no hash context");
    bool ok = true;
    for (std::string_view p : parts) {
        // The system's call takes a non-const pointer but only reads.
        if (!p.empty() && !Ok(::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(p.data())),
                                               static_cast<ULONG>(p.size()), 0))) {
            ok = false;
            break;
        }
    }
    std::string out(DigestSize(mAlgorithm), '\0');
    if (ok) ok = Ok(::BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(out.size()), 0));
    ::BCryptDestroyHash(hash);
    if (!ok) throw CryptoError("hashing failed");
    return out;
}

void AesCbcDecrypt(std::string_view key, std::string_view iv, char* data, std::size_t size) {
    AesCbc(false, key, iv, data, size);
}

void AesCbcEncrypt(std::string_view key, std::string_view iv, char* data, std::size_t size) {
    AesCbc(true, key, iv, data, size);
}

void Wipe(void* data, std::size_t size) noexcept {
    if (size != 0) ::SecureZeroMemory(data, size);
}

}  // namespace morvane::crypto
