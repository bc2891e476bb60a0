#pragma once
// Keyed collections of the generator: the case-sensitive dictionary of the prefix tables and
// the stem registry, and the registry of names already written (compared without case).

#include <string>
#include <unordered_map>
#include <unordered_set>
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
    [[nodiscard]] std::vector<Text> Keys() const;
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
    [[nodiscard]] bool Contains(const Text& name) const;
    void Clear() {
        mFolded.clear();
        mOrder.clear();
    }
    // A point to come back to: RollbackTo forgets every name registered after Mark.
    [[nodiscard]] std::size_t Mark() const noexcept { return mOrder.size(); }
    void RollbackTo(std::size_t mark);

private:
    std::unordered_set<Text> mFolded;
    // The folded names in registration order: the set's own elements, which stay where they
    // are while they are in it.
    std::vector<const Text*> mOrder;
};

}  // namespace morvane
