#pragma once
// Keyed collections of the generator: the case-sensitive dictionary of the prefix tables and
// the stem registry, and the registry of names already written (compared without case).

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/Text.h"

namespace morvane {

// Text keys to text items, case-sensitive, walked in insertion order.
class Dictionary {
public:
    // Adding an existing key fails (error 457 "This key is already associated with an element
    // of this collection").
    void Add(const Text& key, const Text& item);
    [[nodiscard]] bool Exists(const Text& key) const;
    void Remove(const Text& key);
    [[nodiscard]] const std::vector<Text>& Keys() const noexcept { return mKeys; }
    [[nodiscard]] std::size_t Count() const noexcept { return mKeys.size(); }

private:
    std::vector<Text> mKeys;
    std::unordered_map<Text, Text> mItems;
};

// Names written into one module (or one enumeration), compared without letter case.
class NameRegistry {
public:
    // The longest name the language takes.
    static constexpr std::size_t kMaxNameLength = 255;

    // Returns name when unused, else name + "_2", "_3", ... (the smallest that is unused), and
    // registers the result. A result never exceeds kMaxNameLength: a longer name is cut, and
    // the suffix takes the place of its last characters.
    Text MakeUnique(const Text& name);
    // The same into out (kept room, not name itself); true when out is name as it stands.
    bool MakeUniqueInto(TextView name, Text& out);
    [[nodiscard]] bool Contains(TextView name) const;
    void Clear();
    // A point to come back to: RollbackTo forgets every name registered after Mark.
    [[nodiscard]] std::size_t Mark() const noexcept { return mEntries.size(); }
    void RollbackTo(std::size_t mark);

private:
    // The folded names lie one after the other in mUnits, in registration order; the table is
    // open addressing with linear probing over indexes into mEntries (0 is an empty slot).
    // Names are only ever forgotten last first, so a forgotten name's slot lies on no other
    // name's probe path and is simply emptied.
    struct Entry {
        std::size_t Start;
        std::uint32_t Length;
        std::uint32_t Hash;
    };
    [[nodiscard]] static std::uint32_t HashOf(TextView folded) noexcept;
    // The slot of the folded name, or of the empty slot where it would go.
    [[nodiscard]] std::size_t SlotOf(TextView folded, std::uint32_t hash) const noexcept;
    // Registers the folded text when unused; false when it is already there.
    bool Insert(TextView folded);
    void Grow();

    Text mUnits;
    std::vector<Entry> mEntries;
    std::vector<std::uint32_t> mSlots;  // entry index + 1, or 0
    Text mFoldBuffer;                   // the room of the folded candidate, kept from call to call
};

}  // namespace morvane
