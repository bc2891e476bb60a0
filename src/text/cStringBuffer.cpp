#include "text/cStringBuffer.h"

#include <algorithm>
#include <limits>
#include <new>

#include "text/Err.h"

namespace morvane {

namespace {

char16_t* Allocate(std::int32_t units) {
    auto* storage = static_cast<char16_t*>(std::malloc(static_cast<std::size_t>(units) * sizeof(char16_t)));
    if (storage == nullptr) throw std::bad_alloc();
    return storage;
}

}  // namespace

cStringBuffer::cStringBuffer() { Reset(); }

cStringBuffer::cStringBuffer(const cStringBuffer& other)
    : mBuffer(Allocate(other.mCapacity)), mLength(other.mLength), mCapacity(other.mCapacity) {
    std::char_traits<char16_t>::copy(mBuffer.get(), other.mBuffer.get(), static_cast<std::size_t>(mLength));
}

cStringBuffer& cStringBuffer::operator=(const cStringBuffer& other) {
    if (this != &other) {
        cStringBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

cStringBuffer::cStringBuffer(cStringBuffer&& other) noexcept
    : mBuffer(std::move(other.mBuffer)), mLength(other.mLength), mCapacity(other.mCapacity) {
    other.Reset();
}

cStringBuffer& cStringBuffer::operator=(cStringBuffer&& other) noexcept {
    if (this != &other) {
        mBuffer = std::move(other.mBuffer);
        mLength = other.mLength;
        mCapacity = other.mCapacity;
        other.Reset();
    }
    return *this;
}

void cStringBuffer::Reset() {
    mBuffer.reset(Allocate(32));
    std::fill_n(mBuffer.get(), 32, u' ');
    mCapacity = 32;
    mLength = 0;
}

// The storage doubled as often as it takes to reach capacity, in one step. On failure the
// buffer is unchanged (realloc keeps the old block).
void cStringBuffer::GrowTo(std::int32_t capacity) {
    auto* grown =
        static_cast<char16_t*>(std::realloc(mBuffer.get(), static_cast<std::size_t>(capacity) * sizeof(char16_t)));
    if (grown == nullptr) throw std::bad_alloc();
    (void)mBuffer.release();
    mBuffer.reset(grown);
    mCapacity = capacity;
}

TextView cStringBuffer::Storage() const noexcept {
    std::fill(mBuffer.get() + mLength, mBuffer.get() + mCapacity, u' ');
    return TextView(mBuffer.get(), static_cast<std::size_t>(mCapacity));
}

void cStringBuffer::AppendGrowing(TextView str) {
    constexpr auto kMax = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
    const std::int64_t needed = static_cast<std::int64_t>(mLength) + static_cast<std::int64_t>(str.size());
    if (needed > kMax) {
        Raise(errc::Overflow, u"cStringBuffer");
    }
    if (str.empty()) {
        return;
    }
    if (mCapacity < needed) {
        // The storage doubles until the text fits. The largest capacity of the form 32 * 2^k
        // in the signed range is 2^30 units: a text that would need more is an overflow, and
        // nothing has been changed yet.
        std::int64_t capacity = mCapacity;
        while (capacity < needed) capacity *= 2;
        if (capacity > kMax) {
            Raise(errc::Overflow, u"cStringBuffer");
        }
        GrowTo(static_cast<std::int32_t>(capacity));
    }
    std::char_traits<char16_t>::copy(mBuffer.get() + mLength, str.data(), str.size());
    mLength = static_cast<std::int32_t>(needed);
}

Text cStringBuffer::Result() const { return Text(View()); }

void cStringBuffer::SetResult(TextView rhs) {
    Reset();
    Append(rhs);
}

void cStringBuffer::Clear() { Reset(); }

}  // namespace morvane
