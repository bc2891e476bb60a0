// Known answers of the system's primitives, from the published test vectors: SHA-1 and SHA-512
// (FIPS 180 examples), AES-CBC (NIST SP 800-38A, F.2), run on both systems.
#include <gtest/gtest.h>

#include <string>

#include "platform/Crypto.h"

namespace morvane::crypto {
namespace {

std::string Hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

std::string Bytes(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

TEST(Crypto, HashesGiveThePublishedDigests) {
    const std::string million(1000000, 'a');
    struct Case {
        HashAlgorithm algorithm;
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {HashAlgorithm::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {HashAlgorithm::Sha1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {HashAlgorithm::Sha1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {HashAlgorithm::Sha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {HashAlgorithm::Sha512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {HashAlgorithm::Sha512, "",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
         "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
        {HashAlgorithm::Sha512,
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqr"
         "stu",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
         "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digest);
        EXPECT_EQ(Hex(Hash(c.algorithm, {c.message})), c.digest);
        EXPECT_EQ(Hash(c.algorithm, {c.message}).size(), DigestSize(c.algorithm));
        // The parts hash as the string they make, and one hasher gives the same digest again.
        const std::size_t half = c.message.size() / 2;
        Hasher hasher(c.algorithm);
        EXPECT_EQ(Hex(hasher.Digest(
                      {std::string_view(c.message).substr(0, half), "", std::string_view(c.message).substr(half)})),
                  c.digest);
        EXPECT_EQ(Hex(hasher.Digest({c.message})), c.digest);
    }
}

TEST(Crypto, AesCbcGivesThePublishedBlocksBothWays) {
    // SP 800-38A F.2.1-F.2.6: the same IV and plaintext under the three key sizes.
    const std::string iv = Bytes("000102030405060708090a0b0c0d0e0f");
    const std::string plain = Bytes(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    struct Case {
        const char* key;
        const char* cipher;
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::string key = Bytes(c.key);
        std::string data = plain;
        AesCbcEncrypt(key, iv, data.data(), data.size());
        EXPECT_EQ(Hex(data), c.cipher);
        AesCbcDecrypt(key, iv, data.data(), data.size());
        EXPECT_EQ(Hex(data), Hex(plain));
        // The chain: the second half alone decrypts with the first half's last block as its IV.
        std::string tail = Bytes(c.cipher).substr(32);
        AesCbcDecrypt(key, Bytes(c.cipher).substr(16, 16), tail.data(), tail.size());
        EXPECT_EQ(Hex(tail), Hex(plain.substr(32)));
    }
}

TEST(Crypto, AesRefusesWhatItCannotTake) {
    const std::string iv(16, '\0');
    std::string data(32, 'x');
    EXPECT_THROW(AesCbcDecrypt(std::string(15, 'k'), iv, data.data(), data.size()), CryptoError);
    EXPECT_THROW(AesCbcDecrypt(std::string(16, 'k'), std::string(8, '\0'), data.data(), data.size()), CryptoError);
    EXPECT_THROW(AesCbcDecrypt(std::string(16, 'k'), iv, data.data(), 31), CryptoError);
    EXPECT_EQ(data, std::string(32, 'x'));
    AesCbcDecrypt(std::string(16, 'k'), iv, data.data(), 0);  // nothing to do
    std::string secret = "the secret";
    Wipe(secret);
    EXPECT_EQ(secret, std::string(10, '\0'));
}

}  // namespace
}  // namespace morvane::crypto
