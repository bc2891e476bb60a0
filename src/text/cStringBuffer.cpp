#include "text/cStringBuffer.h"

#include <algorithm>
#include <limits>

#include "text/Err.h"

namespace morvane {

cStringBuffer::cStringBuffer() { Reset(); }

void cStringBuffer::Reset() {
    mBuffer.assign(32, u' ');
    mCapacity = 32;
    mLength = 0;
}

void cStringBuffer::Grow() {
    mBuffer.append(mBuffer.size(), u' ');
    mCapacity = static_cast<std::int32_t>(mBuffer.size());
}

void cStringBuffer::Append(TextView str) {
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
    std::copy(str.begin(), str.end(), mBuffer.begin() + mLength);
    mLength = static_cast<std::int32_t>(needed);
}

void cStringBuffer::AppendLine(TextView str) {
    if (!str.empty()) {
        Append(str);
    }
    Append(u"\r\n");
}

Text cStringBuffer::Result() const { return Text(mBuffer.data(), static_cast<std::size_t>(mLength)); }

void cStringBuffer::SetResult(TextView rhs) {
    Reset();
    Append(rhs);
}

void cStringBuffer::Clear() { Reset(); }

}  // namespace morvane
