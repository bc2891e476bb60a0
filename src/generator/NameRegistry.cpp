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

std::vector<Text> Dictionary::Keys() const { return mKeys; }

Text NameRegistry::MakeUnique(const Text& name) {
    // The usual case: the name itself is free; one folded copy, one lookup.
    const TextView cut = TextView(name).substr(0, kMaxNameLength);
    if (auto [at, added] = mFolded.insert(CaseFold(cut)); added) {
        mOrder.push_back(&*at);
        return cut.size() == name.size() ? name : Text(cut);
    }
    for (std::int64_t n = 2;; ++n) {
        const Text suffix = u"_" + NumberText(n);
        Text candidate = Left(name, kMaxNameLength - suffix.size()) + suffix;
        if (auto [at, added] = mFolded.insert(CaseFold(candidate)); added) {
            mOrder.push_back(&*at);
            return candidate;
        }
    }
}

void NameRegistry::RollbackTo(std::size_t mark) {
    while (mOrder.size() > mark) {
        mFolded.erase(mFolded.find(*mOrder.back()));
        mOrder.pop_back();
    }
}

bool NameRegistry::Contains(const Text& name) const { return mFolded.count(CaseFold(name)) != 0; }

}  // namespace morvane
