#pragma once
// A growable text buffer. The storage is kept larger than the text: pieces are written into
// the free room in place and the storage doubles when it runs out.
//
// Invariants after every public operation: the storage holds exactly mCapacity units;
// 0 <= mLength <= mCapacity; mCapacity is 32 times a power of two; the units after the text
// are spaces. The spaces of grown room are written when the storage is looked at (Storage()),
// not at every growth: the text itself never reads them, and writing them would double the
// memory traffic of every growth. The storage comes from malloc and grows with realloc, which
// can extend a block in place (or, for a large block, move its pages) instead of copying it.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "text/Text.h"

namespace morvane {

class cStringBuffer {
public:
    cStringBuffer();
    cStringBuffer(const cStringBuffer& other);
    cStringBuffer& operator=(const cStringBuffer& other);
    cStringBuffer(cStringBuffer&& other) noexcept;
    cStringBuffer& operator=(cStringBuffer&& other) noexcept;
    ~cStringBuffer() = default;

    // Adds str at the end. Fails with error 6 "Overflow", changing nothing, when the length
    // would leave the 32-bit signed range.
    void Append(TextView str) {
        // The usual case, a piece that fits the free room, stays inline.
        if (str.size() <= static_cast<std::size_t>(mCapacity - mLength)) {
            std::char_traits<char16_t>::copy(mBuffer.get() + mLength, str.data(), str.size());
            mLength += static_cast<std::int32_t>(str.size());
            return;
        }
        AppendGrowing(str);
    }
    // Adds str (when not empty), then CR LF.
    void AppendLine(TextView str = {}) {
        // The usual case, text and line end both fitting the free room, in one step.
        if (str.size() + 2 <= static_cast<std::size_t>(mCapacity - mLength)) {
            char16_t* at = mBuffer.get() + mLength;
            std::char_traits<char16_t>::copy(at, str.data(), str.size());
            at[str.size()] = u'\r';
            at[str.size() + 1] = u'\n';
            mLength += static_cast<std::int32_t>(str.size() + 2);
            return;
        }
        if (!str.empty()) {
            Append(str);
        }
        Append(u"\r\n");
    }

    [[nodiscard]] std::int32_t Length() const noexcept { return mLength; }
    [[nodiscard]] std::int32_t Capacity() const noexcept { return mCapacity; }
    // A copy of the text held.
    [[nodiscard]] Text Result() const;
    // The text held, without a copy (valid until the next change).
    [[nodiscard]] TextView View() const noexcept { return TextView(mBuffer.get(), static_cast<std::size_t>(mLength)); }
    // Replaces the whole text with rhs (storage back to 32 first).
    void SetResult(TextView rhs);
    void Clear();

    // The whole storage, the free room (all spaces) included, for checking the invariants.
    [[nodiscard]] TextView Storage() const noexcept;

private:
    struct FreeStorage {
        void operator()(char16_t* storage) const noexcept { std::free(storage); }
    };

    void Reset();
    void GrowTo(std::int32_t capacity);
    void AppendGrowing(TextView str);

    std::unique_ptr<char16_t[], FreeStorage> mBuffer;
    std::int32_t mLength = 0;
    std::int32_t mCapacity = 0;
};

}  // namespace morvane
