#include "generator/NameRegistry.h"

#include <algorithm>

#include "text/Err.h"

namespace morvane {

void Dictionary::Add(const Text& key, const Text& item) {
    if (mItems.find(key) != mItems.end()) {
        Raise(457, u"Dictionary.Add", u"This key is already associated with an element of this collection");
    }
    mItems.emplace(key, item);
    mKeys.push_back(key);
}

bool Dictionary::Exists(const Text& key) const { return mItems.find(key) != mItems.end(); }

void Dictionary::Remove(const Text& key) {
    if (mItems.erase(key) == 0) {
        Raise(32811, u"Dictionary.Remove", u"Element not found");
    }
    mKeys.erase(std::find(mKeys.begin(), mKeys.end(), key));
}

Text NameRegistry::MakeUnique(const Text& name) {
    Text result;
    MakeUniqueInto(name, result);
    return result;
}

bool NameRegistry::MakeUniqueInto(TextView name, Text& out) {
    // The usual case: the name itself is free; one folded copy into kept room, one lookup.
    out.assign(name.substr(0, kMaxNameLength));
    mFoldBuffer.assign(out);
    for (auto& u : mFoldBuffer) u = FoldUnit(u);
    if (Insert(mFoldBuffer)) return out.size() == name.size();
    for (std::int64_t n = 2;; ++n) {
        const Text suffix = u"_" + NumberText(n);
        out.assign(name.substr(0, kMaxNameLength - suffix.size()));
        out += suffix;
        mFoldBuffer.assign(out);
        for (auto& u : mFoldBuffer) u = FoldUnit(u);
        if (Insert(mFoldBuffer)) return false;
    }
}

std::uint32_t NameRegistry::HashOf(TextView folded) noexcept {
    std::uint32_t h = 2166136261u;
    for (const char16_t u : folded) {
        h = (h ^ static_cast<std::uint32_t>(u)) * 16777619u;
    }
    return h;
}

std::size_t NameRegistry::SlotOf(TextView folded, std::uint32_t hash) const noexcept {
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = mSlots[at];
        if (slot == 0) return at;
        const Entry& e = mEntries[slot - 1];
        if (e.Hash == hash && TextView(mUnits).substr(e.Start, e.Length) == folded) return at;
    }
}

bool NameRegistry::Insert(TextView folded) {
    if ((mEntries.size() + 1) * 2 > mSlots.size()) Grow();
    const std::uint32_t hash = HashOf(folded);
    const std::size_t at = SlotOf(folded, hash);
    if (mSlots[at] != 0) return false;
    mEntries.push_back({mUnits.size(), static_cast<std::uint32_t>(folded.size()), hash});
    mUnits.append(folded);
    mSlots[at] = static_cast<std::uint32_t>(mEntries.size());
    return true;
}

void NameRegistry::Grow() {
    // Put back in registration order, so that the last name is again last on every path.
    mSlots.assign(mSlots.empty() ? 64 : mSlots.size() * 2, 0);
    const std::size_t mask = mSlots.size() - 1;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        std::size_t at = mEntries[i].Hash & mask;
        while (mSlots[at] != 0) at = (at + 1) & mask;
        mSlots[at] = static_cast<std::uint32_t>(i + 1);
    }
}

void NameRegistry::Clear() {
    mUnits.clear();
    mEntries.clear();
    mSlots.clear();
}

void NameRegistry::RollbackTo(std::size_t mark) {
    while (mEntries.size() > mark) {
        const Entry& e = mEntries.back();
        mSlots[SlotOf(TextView(mUnits).substr(e.Start, e.Length), e.Hash)] = 0;
        mUnits.resize(e.Start);
        mEntries.pop_back();
    }
}

bool NameRegistry::Contains(TextView name) const {
    if (mSlots.empty()) return false;
    const Text folded = CaseFold(name);
    return mSlots[SlotOf(folded, HashOf(folded))] != 0;
}

}  // namespace morvane
