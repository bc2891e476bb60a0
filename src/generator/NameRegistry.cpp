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
    Text candidate = Left(name, kMaxNameLength);
    Text folded = CaseFold(candidate);
    for (std::int64_t n = 2; mFolded.count(folded) != 0; ++n) {
        const Text suffix = u"_" + NumberText(n);
        candidate = Left(name, kMaxNameLength - suffix.size()) + suffix;
        folded = CaseFold(candidate);
    }
    mOrder.push_back(folded);
    mFolded.insert(std::move(folded));
    return candidate;
}

void NameRegistry::RollbackTo(std::size_t mark) {
    while (mOrder.size() > mark) {
        mFolded.erase(mOrder.back());
        mOrder.pop_back();
    }
}

bool NameRegistry::Contains(const Text& name) const { return mFolded.count(CaseFold(name)) != 0; }

}  // namespace morvane
