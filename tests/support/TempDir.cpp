/*
 * Creates a uniquely named directory and moves whole files in and out of it by name. The
 * constructor fixes mPath, to which the other methods join their names. Failures to create, write
 * or open throw, whereas the destructor's file system calls report through an error code so that
 * cleaning up does not throw over them.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace morvane::testkit {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/morvane-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and pattern then holds
    // the real name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make everything writable again first, in case a test took rights away.
    for (auto it = std::filesystem::recursive_directory_iterator(mPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // A directory gets its rights here before the increment descends into it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    }
    // The walk does not visit mPath itself, yet removing its entries needs write access to it.
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(mPath, ec);
}

Text TempDir::Path(const std::string& name) const { return Utf8ToText(NativePath(name)); }

void TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(NativePath(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened is caught here too, because writing to it leaves the stream
    // failed.
    if (!out) throw std::runtime_error("cannot write " + NativePath(name));
}

std::string TempDir::ReadFile(const std::string& name) const {
    std::ifstream in(NativePath(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + NativePath(name));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::Exists(const std::string& name) const {
    std::error_code ec;
    // An error during the check counts as not existing.
    return std::filesystem::exists(NativePath(name), ec);
}

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(mPath)) names.push_back(e.path().filename().string());
    // The iterator's order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace morvane::testkit
