#include "platform/Crypto.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <string.h>  // explicit_bzero

#include <algorithm>
#include <climits>
#include <memory>

namespace morvane::crypto {

namespace {

// libcrypto is opened the first time a protected file needs it, not linked: a program linked
// with it binds its thousands of symbols at every start (about 2 ms, most of a run on a small
// file), and most runs read no protected file.
#define MORVANE_STR2(x) #x
#define MORVANE_STR(x) MORVANE_STR2(x)
constexpr const char* kLibCrypto = "libcrypto.so." MORVANE_STR(OPENSSL_VERSION_MAJOR);

struct LibCrypto {
    decltype(&::EVP_MD_CTX_new) MdCtxNew = nullptr;
    decltype(&::EVP_MD_CTX_free) MdCtxFree = nullptr;
    decltype(&::EVP_DigestInit_ex) DigestInit = nullptr;
    decltype(&::EVP_DigestUpdate) DigestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) DigestFinal = nullptr;
    decltype(&::EVP_sha1) Sha1 = nullptr;
    decltype(&::EVP_sha512) Sha512 = nullptr;
    decltype(&::EVP_CIPHER_CTX_new) CipherCtxNew = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) CipherCtxFree = nullptr;
    decltype(&::EVP_CipherInit_ex) CipherInit = nullptr;
    decltype(&::EVP_CIPHER_CTX_set_padding) SetPadding = nullptr;
    decltype(&::EVP_CipherUpdate) CipherUpdate = nullptr;
    decltype(&::EVP_CipherFinal_ex) CipherFinal = nullptr;
    decltype(&::EVP_aes_128_cbc) Aes128 = nullptr;
    decltype(&::EVP_aes_192_cbc) Aes192 = nullptr;
    decltype(&::EVP_aes_256_cbc) Aes256 = nullptr;
};

template <class F>
void Bind(void* lib, F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(lib, name));
    if (f == nullptr) throw CryptoError(std::string("the system's cryptography (") + kLibCrypto + ") has no " + name);
}

LibCrypto Load() {
    // Kept open for the rest of the process.
    void* lib = ::dlopen(kLibCrypto, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
        throw CryptoError(std::string("the system's cryptography (") + kLibCrypto + ") cannot be loaded");
    LibCrypto c;
    Bind(lib, c.MdCtxNew, "EVP_MD_CTX_new");
    Bind(lib, c.MdCtxFree, "EVP_MD_CTX_free");
    Bind(lib, c.DigestInit, "EVP_DigestInit_ex");
    Bind(lib, c.DigestUpdate, "EVP_DigestUpdate");
    Bind(lib, c.DigestFinal, "EVP_DigestFinal_ex");
    Bind(lib, c.Sha1, "EVP_sha1");
    Bind(lib, c.Sha512, "EVP_sha512");
    Bind(lib, c.CipherCtxNew, "EVP_CIPHER_CTX_new");
    Bind(lib, c.CipherCtxFree, "EVP_CIPHER_CTX_free");
    Bind(lib, c.CipherInit, "EVP_CipherInit_ex");
    Bind(lib, c.SetPadding, "EVP_CIPHER_CTX_set_padding");
    Bind(lib, c.CipherUpdate, "EVP_CipherUpdate");
    Bind(lib, c.CipherFinal, "EVP_CipherFinal_ex");
    Bind(lib, c.Aes128, "EVP_aes_128_cbc");
    Bind(lib, c.Aes192, "EVP_aes_192_cbc");
    Bind(lib, c.Aes256, "EVP_aes_256_cbc");
    return c;
}

// The library, loaded on first use (a failed load is tried again at the next use).
const LibCrypto& Lib() {
    static const LibCrypto lib = Load();
    return lib;
}

struct DigestFree {
    void operator()(EVP_MD_CTX* c) const noexcept { Lib().MdCtxFree(c); }
};
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { Lib().CipherCtxFree(c); }
};

const EVP_MD* MessageDigest(HashAlgorithm algorithm) {
    switch (algorithm) {
    case HashAlgorithm::Sha1: return Lib().Sha1();
    case HashAlgorithm::Sha512: return Lib().Sha512();
    }
    throw CryptoError("unknown hash algorithm");
}

const EVP_CIPHER* Aes(std::size_t keySize) {
    switch (keySize) {
    case 16: return Lib().Aes128();
    case 24: return Lib().Aes192();
    case 32: return Lib().Aes256();
    default: throw CryptoError("an AES key has 16, 24 or 32 bytes, not " + std::to_string(keySize));
    }
}

void AesCbc(bool encrypt, std::string_view key, std::string_view iv, char* data, std::size_t size) {
    const EVP_CIPHER* cipher = Aes(key.size());
    if (iv.size() != 16) throw CryptoError("an AES IV has 16 bytes");
    if (size % 16 != 0) throw CryptoError("AES-CBC data is not a whole number of blocks");
    if (size == 0) return;
    const LibCrypto& c = Lib();
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(c.CipherCtxNew());
    if (!ctx) throw CryptoError("no AES context");
    auto* out = reinterpret_cast<unsigned char*>(data);
    if (c.CipherInit(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1 ||
        c.SetPadding(ctx.get(), 0) != 1) {
        throw CryptoError("AES-CBC cannot be set up");
    }
    // In place, in pieces that an int can count.
    std::size_t done = 0;
    while (done < size) {
        const int piece = static_cast<int>(std::min<std::size_t>(size - done, INT_MAX / 32 * 16));
        int written = 0;
        if (c.CipherUpdate(ctx.get(), out + done, &written, out + done, piece) != 1 || written != piece)
            throw CryptoError("AES-CBC failed");
        done += static_cast<std::size_t>(piece);
    }
    int tail = 0;
    unsigned char rest[16];
    if (c.CipherFinal(ctx.get(), rest, &tail) != 1 || tail != 0) throw CryptoError("AES-CBC failed");
}

}  // namespace

std::size_t DigestSize(HashAlgorithm algorithm) noexcept { return algorithm == HashAlgorithm::Sha1 ? 20 : 64; }

struct Hasher::System {
    std::unique_ptr<EVP_MD_CTX, DigestFree> Context;
    const EVP_MD* Md = nullptr;
};

Hasher::Hasher(HashAlgorithm algorithm) : mAlgorithm(algorithm), mSystem(new System) {
    mSystem->Md = MessageDigest(algorithm);
    mSystem->Context.reset(Lib().MdCtxNew());
    if (!mSystem->Context) {
        delete mSystem;
        throw CryptoError("no hash context");
    }
}

Hasher::~Hasher() { delete mSystem; }

std::string Hasher::Digest(std::initializer_list<std::string_view> parts) {
    EVP_MD_CTX* ctx = mSystem->Context.get();
    const LibCrypto& c = Lib();
    if (c.DigestInit(ctx, mSystem->Md, nullptr) != 1) throw CryptoError("no hash context");
    for (std::string_view p : parts) {
        if (c.DigestUpdate(ctx, p.data(), p.size()) != 1) throw CryptoError("hashing failed");
    }
    std::string out(DigestSize(mAlgorithm), '\0');
    unsigned int n = 0;
    if (c.DigestFinal(ctx, reinterpret_cast<unsigned char*>(out.data()), &n) != 1 || n != out.size())
        throw CryptoError("hashing failed");
    return out;
}

std::string Hash(HashAlgorithm algorithm, std::initializer_list<std::string_view> parts) {
    return Hasher(algorithm).Digest(parts);
}

void AesCbcDecrypt(std::string_view key, std::string_view iv, char* data, std::size_t size) {
    AesCbc(false, key, iv, data, size);
}

void AesCbcEncrypt(std::string_view key, std::string_view iv, char* data, std::size_t size) {
    AesCbc(true, key, iv, data, size);
}

void Wipe(void* data, std::size_t size) noexcept {
    if (size != 0) ::explicit_bzero(data, size);
}

}  // namespace morvane::crypto
