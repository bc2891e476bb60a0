#pragma once
// Small shared routines: is a reference set, does a regular file exist, the identity of an object.

#include <cstdint>
#include <memory>

#include "text/Text.h"

namespace morvane {

template <class T>
[[nodiscard]] bool IsSomething(const std::shared_ptr<T>& reference) noexcept {
    return static_cast<bool>(reference);
}
template <class T>
[[nodiscard]] bool IsSomething(const T* reference) noexcept {
    return reference != nullptr;
}

// True when a regular file exists at the path (a directory, a FIFO or a device is no file).
// Any failure while asking (empty path, a NUL in the path, no access) gives false.
[[nodiscard]] bool FileExists(TextView path) noexcept;

// The identity number of an object: equal for two references to the same object.
template <class T>
[[nodiscard]] std::uintptr_t ObjectKey(const std::shared_ptr<T>& reference) noexcept {
    return reinterpret_cast<std::uintptr_t>(reference.get());
}
template <class T>
[[nodiscard]] std::uintptr_t ObjectKey(const T* reference) noexcept {
    return reinterpret_cast<std::uintptr_t>(reference);
}

}  // namespace morvane
