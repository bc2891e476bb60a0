#pragma once
// The fields and frames of the wire of JetProtocol.h: Writer builds a payload, Reader reads one,
// FrameHeader / Framed / FrameReader put payloads into frames and take them out of a stream.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jet/reading/JetProtocol.h"

namespace morvane::jetwire {

// Builds one payload.
class Writer {
public:
    Writer& U8(std::uint8_t v) {
        mBuf.push_back(static_cast<char>(v));
        return *this;
    }
    Writer& U32(std::uint32_t v) {
        const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                               static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
        mBuf.append(bytes, 4);
        return *this;
    }
    Writer& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    Writer& I64(std::int64_t v) {
        auto u = static_cast<std::uint64_t>(v);
        char bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
        mBuf.append(bytes, 8);
        return *this;
    }
    Writer& F64(double v) {
        std::int64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return I64(bits);
    }
    Writer& Str(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        mBuf.append(s);
        return *this;
    }
    // A byte string that fill(std::string& payload) appends to the payload in place; its count
    // is written before it once it is known.
    template <class Fill>
    Writer& StrBy(Fill fill) {
        const std::size_t at = mBuf.size();
        U32(0);
        fill(mBuf);
        const auto n = static_cast<std::uint32_t>(mBuf.size() - at - 4);
        for (int i = 0; i < 4; ++i) mBuf[at + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return *this;
    }
    Writer& Value(const WireValue& v) {
        U8(v.Tag);
        switch (v.Tag) {
        case kInt:
        case kCurrency:
        case kBool: I64(v.Int); break;
        case kDouble:
        case kDate: F64(v.Real); break;
        case kText:
        case kBinary: Str(v.Bytes); break;
        case kNull: break;
        }
        return *this;
    }
    Writer& Props(const std::vector<WireProperty>& props) {
        U32(static_cast<std::uint32_t>(props.size()));
        for (const auto& p : props) {
            Str(p.Name);
            U8(p.StoredType);
            Value(p.Value);
        }
        return *this;
    }
    [[nodiscard]] std::size_t Size() const noexcept { return mBuf.size(); }
    // The payload as built so far.
    [[nodiscard]] const std::string& Payload() const noexcept { return mBuf; }
    [[nodiscard]] std::string Take() noexcept { return std::move(mBuf); }

private:
    std::string mBuf;
};

// Reads one payload; any read past its end or any implausible count sets Failed() and
// yields zeros, so that a damaged stream is noticed once, at the end.
class Reader {
public:
    explicit Reader(std::string_view payload) : mData(payload) {}
    [[nodiscard]] bool Failed() const noexcept { return mFailed; }
    [[nodiscard]] bool AtEnd() const noexcept { return mPos == mData.size(); }
    [[nodiscard]] std::size_t Remaining() const noexcept { return mData.size() - mPos; }
    // Marks the payload as damaged (a value the caller cannot make sense of).
    void Invalidate() noexcept { mFailed = true; }

    std::uint8_t U8() {
        if (!Need(1)) return 0;
        return static_cast<std::uint8_t>(mData[mPos++]);
    }
    std::uint32_t U32() {
        if (!Need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(mData[mPos + i])) << (8 * i);
        mPos += 4;
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() {
        if (!Need(8)) return 0;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(mData[mPos + i])) << (8 * i);
        mPos += 8;
        return static_cast<std::int64_t>(v);
    }
    double F64() {
        std::int64_t bits = I64();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string Str() {
        std::uint32_t n = U32();
        if (!Need(n)) return {};
        std::string s(mData.substr(mPos, n));
        mPos += n;
        return s;
    }
    // The same without a copy; the view lives as long as the payload.
    std::string_view StrView() {
        std::uint32_t n = U32();
        if (!Need(n)) return {};
        std::string_view s = mData.substr(mPos, n);
        mPos += n;
        return s;
    }
    // A count of items each at least minBytes long: more than the payload holds is damage.
    std::uint32_t Count(std::size_t minBytes) {
        std::uint32_t n = U32();
        if (minBytes > 0 && n > Remaining() / minBytes) {
            mFailed = true;
            return 0;
        }
        return n;
    }
    // One value without a copy; an unknown tag is damage and reads as Null.
    WireValueView ValueView() {
        WireValueView v;
        const std::uint8_t tag = U8();
        switch (tag) {
        case kNull: break;
        case kInt:
        case kCurrency:
        case kBool: v.Int = I64(); break;
        case kDouble:
        case kDate: v.Real = F64(); break;
        case kText:
        case kBinary: v.Bytes = StrView(); break;
        default: mFailed = true; return {};
        }
        v.Tag = static_cast<ValueTag>(tag);
        return v;
    }
    WireValue Value() {
        const WireValueView v = ValueView();
        return WireValue{v.Tag, v.Int, v.Real, std::string(v.Bytes)};
    }
    std::vector<WireProperty> Props() {
        std::vector<WireProperty> props(Count(6));
        for (auto& p : props) {
            p.Name = Str();
            p.StoredType = U8();
            p.Value = Value();
        }
        return props;
    }

private:
    bool Need(std::size_t n) {
        if (mFailed || mData.size() - mPos < n) {
            mFailed = true;
            return false;
        }
        return true;
    }
    std::string_view mData;
    std::size_t mPos = 0;
    bool mFailed = false;
};

// The 4-byte length prefix of a frame with a payload of n bytes.
inline std::string FrameHeader(std::size_t n) {
    Writer w;
    w.U32(static_cast<std::uint32_t>(n));
    return w.Take();
}

// A whole frame: length prefix and payload.
inline std::string Framed(std::string_view payload) {
    std::string out = FrameHeader(payload.size());
    out.append(payload);
    return out;
}

// Takes one frame from a byte stream in whatever pieces the stream gives: asks for room, is
// told how many bytes landed there, and says when the payload is whole. Never asks for a byte
// past the frame, so that the next frame stays in the stream.
//
//   FrameReader frames(limit);
//   frames.Begin(payload);
//   while (frames.State() == FrameReader::kMore) {
//       auto room = frames.Room();
//       frames.Took(read(fd, room.data(), room.size()));   // after checking the read
//   }
class FrameReader {
public:
    enum Status { kMore, kWhole, kTooLong };

    explicit FrameReader(std::uint32_t maxPayload, std::size_t chunk = 64 * 1024) : mMax(maxPayload), mChunk(chunk) {}

    // Starts a frame whose payload lands in payload (emptied; its room kept).
    void Begin(std::string& payload) {
        mPayload = &payload;
        payload.clear();
        mHeaderGot = 0;
        mWant = 0;
        mStatus = kMore;
    }

    struct Span {
        char* Data;
        std::size_t Size;
        [[nodiscard]] char* data() const noexcept { return Data; }
        [[nodiscard]] std::size_t size() const noexcept { return Size; }
    };
    // Where the next bytes go: the rest of the length prefix, else up to one chunk of the
    // payload. Only while State() is kMore.
    Span Room() {
        if (mHeaderGot < 4) return {mHeader + mHeaderGot, 4 - mHeaderGot};
        const std::size_t have = mPayload->size();
        const std::size_t step = std::min(mChunk, mWant - have);
        mPayload->resize(have + step);
        mPending = step;
        return {mPayload->data() + have, step};
    }
    // n bytes landed at the last Room().
    Status Took(std::size_t n) {
        if (mHeaderGot < 4) {
            mHeaderGot += n;
            if (mHeaderGot == 4) {
                Reader r(std::string_view(mHeader, 4));
                mWant = r.U32();
                if (mWant > mMax) return mStatus = kTooLong;
                // Room for a usual payload at once (a buffer used again keeps its room); a
                // claimed length alone is no reason to take more.
                if (mPayload->capacity() < mWant) mPayload->reserve(std::min<std::size_t>(mWant, 8u << 20));
            }
        } else {
            mPayload->resize(mPayload->size() - (mPending - n));
            mPending = 0;
        }
        if (mHeaderGot == 4 && mPayload->size() == mWant) mStatus = kWhole;
        return mStatus;
    }
    [[nodiscard]] Status State() const noexcept { return mStatus; }

private:
    std::uint32_t mMax;
    std::size_t mChunk;
    std::string* mPayload = nullptr;
    char mHeader[4] = {};
    std::size_t mHeaderGot = 0;
    std::size_t mWant = 0;
    std::size_t mPending = 0;
    Status mStatus = kMore;
};

}  // namespace morvane::jetwire
