// The temporary directory on Windows: under the user's temporary directory, with a random
// name; paths kept in UTF-8 and handed to the system as wide strings.
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace morvane::testkit {

namespace fs = std::filesystem;

namespace {

fs::path FromUtf8(const std::string& s) { return fs::path(Utf8ToText(s)); }

std::string ToUtf8(const fs::path& p) { return TextToUtf8(p.generic_u16string()); }

}  // namespace

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "morvane-test-" << std::hex << random();
        std::error_code ec;
        if (fs::create_directory(base / name.str(), ec) && !ec) {
            mPath = ToUtf8(base / name.str());
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only files would stop the removal.
    for (auto it = fs::recursive_directory_iterator(FromUtf8(mPath), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(FromUtf8(mPath), ec);
}

// Joined with the system's separator, as the programs join their paths; "/" inside the name
// becomes "\" too.
Text TempDir::Path(const std::string& name) const {
    Text path = Utf8ToText(mPath + "/" + name);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

void TempDir::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(FromUtf8(NativePath(name)), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + NativePath(name));
}

std::string TempDir::ReadFile(const std::string& name) const {
    std::ifstream in(FromUtf8(NativePath(name)), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + NativePath(name));
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::Exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(FromUtf8(NativePath(name)), ec);
}

std::vector<std::string> TempDir::List() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FromUtf8(mPath))) names.push_back(ToUtf8(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace morvane::testkit
