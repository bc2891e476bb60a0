#pragma once
// The reader's read of the database file: its bytes as they are, from the start or at any
// offset. On Windows
// the file is opened with FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, so that a
// database that Access (or anything else that shares it) holds open is read all the same;
// the lock file beside it is never touched.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace morvane::platform {

// Up to limit bytes of the file at the UTF-8 path; false when it cannot be opened or read.
[[nodiscard]] bool ReadDatabaseBytes(const std::string& path, std::string& bytes,
                                     std::size_t limit = std::numeric_limits<std::size_t>::max());

// The database file open for reading at any offset, for as long as the object lives.
class DatabaseReadFile {
public:
    // The file at the UTF-8 path; nullptr when it cannot be opened.
    [[nodiscard]] static std::unique_ptr<DatabaseReadFile> Open(const std::string& path);
    // Takes over a descriptor (a HANDLE on Windows) open for reading, of a file of size bytes.
    [[nodiscard]] static std::unique_ptr<DatabaseReadFile> Adopt(std::intptr_t handle, std::uint64_t size) {
        return std::unique_ptr<DatabaseReadFile>(new DatabaseReadFile(handle, size));
    }
    ~DatabaseReadFile();
    DatabaseReadFile(const DatabaseReadFile&) = delete;
    DatabaseReadFile& operator=(const DatabaseReadFile&) = delete;

    // The file's size as it was when opened.
    [[nodiscard]] std::uint64_t Size() const noexcept { return mSize; }
    // Fills out with the size bytes at offset; false when they cannot all be read. One read at a
    // time: a read moves the file's position on Windows.
    [[nodiscard]] bool ReadAt(std::uint64_t offset, char* out, std::size_t size);

private:
    DatabaseReadFile(std::intptr_t handle, std::uint64_t size) : mHandle(handle), mSize(size) {}
    std::intptr_t mHandle;  // a descriptor, or a HANDLE on Windows
    std::uint64_t mSize;
};

}  // namespace morvane::platform
