#include "platform/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace morvane::crypto {

namespace {

struct DigestFree {
    void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};

const EVP_MD* MessageDigest(HashAlgorithm algorithm) {
    switch (algorithm) {
    case HashAlgorithm::Sha1: return EVP_sha1();
    case HashAlgorithm::Sha512: return EVP_sha512();
    }
    throw CryptoError("unknown hash algorithm");
}

const EVP_CIPHER* Aes(std::size_t keySize) {
    switch (keySize) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: throw CryptoError("an AES key has 16, 24 or 32 bytes, not " + std::to_string(keySize));
    }
}

void AesCbc(bool encrypt, std::string_view key, std::string_view iv, char* data, std::size_t size) {
    const EVP_CIPHER* cipher = Aes(key.size());
    if (iv.size() != 16) throw CryptoError("an AES IV has 16 bytes");
    if (size % 16 != 0) throw CryptoError("AES-CBC data is not a whole number of blocks");
    if (size == 0) return;
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptoError("no AES context");
    auto* out = reinterpret_cast<unsigned char*>(data);
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        throw CryptoError("AES-CBC cannot be set up");
    }
    // In place, in pieces that an int can count.
    std::size_t done = 0;
    while (done < size) {
        const int piece = static_cast<int>(std::min<std::size_t>(size - done, INT_MAX / 32 * 16));
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), out + done, &written, out + done, piece) != 1 || written != piece)
            throw CryptoError("AES-CBC failed");
        done += static_cast<std::size_t>(piece);
    }
    int tail = 0;
    unsigned char rest[16];
    if (EVP_CipherFinal_ex(ctx.get(), rest, &tail) != 1 || tail != 0) throw CryptoError("AES-CBC failed");
}

}  // namespace

std::size_t DigestSize(HashAlgorithm algorithm) noexcept { return algorithm == HashAlgorithm::Sha1 ? 20 : 64; }

struct Hasher::System {
    std::unique_ptr<EVP_MD_CTX, DigestFree> Context;
    const EVP_MD* Md = nullptr;
};

Hasher::Hasher(HashAlgorithm algorithm) : mAlgorithm(algorithm), mSystem(new System) {
    mSystem->Md = MessageDigest(algorithm);
    mSystem->Context.reset(EVP_MD_CTX_new());
    if (!mSystem->Context) {
        delete mSystem;
        throw CryptoError("no hash context");
    }
}

Hasher::~Hasher() { delete mSystem; }

std::string Hasher::Digest(std::initializer_list<std::string_view> parts) {
    EVP_MD_CTX* ctx = mSystem->Context.get();
    if (EVP_DigestInit_ex(ctx, mSystem->Md, nullptr) != 1) throw CryptoError("no hash context");
    for (std::string_view p : parts) {
        if (EVP_DigestUpdate(ctx, p.data(), p.size()) != 1) throw CryptoError("hashing failed");
    }
    std::string out(DigestSize(mAlgorithm), '\0');
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()), &n) != 1 || n != out.size())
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
    if (size != 0) OPENSSL_cleanse(data, size);
}

}  // namespace morvane::crypto
