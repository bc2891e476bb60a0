#pragma once
// A growable text buffer. The storage is kept larger than the text: pieces are written into
// the free room in place and the storage doubles when it runs out.
//
// Invariants after every public operation: mCapacity == mBuffer.size(); 0 <= mLength <=
// mCapacity; mCapacity is 32 times a power of two; mBuffer[mLength..] holds spaces only.

#include <cstdint>

#include "text/Text.h"

namespace morvane {

class cStringBuffer {
public:
    cStringBuffer();

    // Adds str at the end. Fails with error 6 "Overflow", changing nothing, when the length
    // would leave the 32-bit signed range.
    void Append(TextView str);
    // Adds str (when not empty), then CR LF.
    void AppendLine(TextView str = {});

    [[nodiscard]] std::int32_t Length() const noexcept { return mLength; }
    [[nodiscard]] std::int32_t Capacity() const noexcept { return mCapacity; }
    // A copy of the text held.
    [[nodiscard]] Text Result() const;
    // The text held, without a copy (valid until the next change).
    [[nodiscard]] TextView View() const noexcept { return TextView(mBuffer.data(), static_cast<std::size_t>(mLength)); }
    // Replaces the whole text with rhs (storage back to 32 first).
    void SetResult(TextView rhs);
    void Clear();

    // The storage as it is, free room included (for checking the invariants).
    [[nodiscard]] TextView Storage() const noexcept { return mBuffer; }

private:
    void Reset();
    void Grow();

    Text mBuffer;
    std::int32_t mLength = 0;
    std::int32_t mCapacity = 0;
};

}  // namespace morvane
