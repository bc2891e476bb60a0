#include "text/cStringBuffer.h"

#include <algorithm>
#include <limits>

#include "text/Err.h"

namespace morvane {

cStringBuffer::cStringBuffer() { Reset(); }

cStringBuffer::cStringBuffer(const cStringBuffer& other)
    : mBuffer(std::make_unique_for_overwrite<char16_t[]>(static_cast<std::size_t>(other.mCapacity))),
      mLength(other.mLength),
      mCapacity(other.mCapacity) {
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
    mBuffer = std::make_unique_for_overwrite<char16_t[]>(32);
    std::fill_n(mBuffer.get(), 32, u' ');
    mCapacity = 32;
    mLength = 0;
}

void cStringBuffer::Grow() {
    const auto capacity = static_cast<std::size_t>(mCapacity) * 2;
    auto grown = std::make_unique_for_overwrite<char16_t[]>(capacity);
    std::char_traits<char16_t>::copy(grown.get(), mBuffer.get(), static_cast<std::size_t>(mLength));
    mBuffer = std::move(grown);
    mCapacity = static_cast<std::int32_t>(capacity);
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
        while (mCapacity < needed) Grow();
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
