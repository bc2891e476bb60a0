#pragma once
// Failures and the two ways a routine treats them.
//
// A failing operation throws VbError, which carries an error record (number, source,
// description). While a handler runs, that record is "the error being handled": ErrCurrent()
// gives it to the handler and to everything the handler calls, and nothing in tracing changes
// it. Outside a handler ErrCurrent() has number 0.
//
// Step-tolerant code runs each step through Step()/StepTest(): a failing step is skipped, the
// routine goes on. Guarded code runs its body through Guarded(): the first failure ends the
// body and the handler runs with the failure as the error being handled.

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

#include "text/Text.h"

namespace morvane {

struct ErrRecord {
    std::int32_t Number = 0;
    Text Source;
    Text Description;

    friend bool operator==(const ErrRecord&, const ErrRecord&) = default;
};

// Error numbers of the Basic runtime and of the database engine that the program raises.
namespace errc {
inline constexpr std::int32_t InvalidCall = 5;          // "Invalid procedure call or argument"
inline constexpr std::int32_t Overflow = 6;             // "Overflow"
inline constexpr std::int32_t OutOfMemory = 7;          // "Out of memory"
inline constexpr std::int32_t SubscriptRange = 9;       // "Subscript out of range"
inline constexpr std::int32_t InternalError = 51;       // "Internal error"
inline constexpr std::int32_t FileNotFound = 53;        // "File not found"
inline constexpr std::int32_t DeviceIo = 57;            // "Device I/O error"
inline constexpr std::int32_t FileAlreadyExists = 58;   // "File already exists"
inline constexpr std::int32_t DiskFull = 61;            // "Disk full"
inline constexpr std::int32_t TooManyFiles = 67;        // "Too many files"
inline constexpr std::int32_t PermissionDenied = 70;    // "Permission denied"
inline constexpr std::int32_t PathFileAccess = 75;      // "Path/File access error"
inline constexpr std::int32_t PathNotFound = 76;        // "Path not found"
inline constexpr std::int32_t ObjectNotSet = 91;        // "Object variable or With block variable not set"
inline constexpr std::int32_t InvalidUseOfNull = 94;    // "Invalid use of Null"
inline constexpr std::int32_t NotValidPassword = 3031;  // "Not a valid password."
inline constexpr std::int32_t InvalidOperation = 3219;  // "Invalid operation."
}  // namespace errc

// The standard description of a number above ("" for others).
[[nodiscard]] Text StandardDescription(std::int32_t number);

class VbError : public std::runtime_error {
public:
    explicit VbError(ErrRecord record);
    [[nodiscard]] const ErrRecord& Record() const noexcept { return mRecord; }

private:
    ErrRecord mRecord;
};

// Throw a failure. An empty description takes the standard one of the number.
[[noreturn]] void Raise(std::int32_t number, Text source, Text description = {});

// The record of the exception being handled right now (inside a catch block): a VbError gives
// its record; bad_alloc gives 7 "Out of memory"; anything else 51 "Internal error" with what().
[[nodiscard]] ErrRecord RecordOfCurrentException();

// The error being handled: number 0 outside every handler.
[[nodiscard]] const ErrRecord& ErrCurrent() noexcept;

// Makes a record the error being handled for the lifetime of the object (handlers nest; the
// previous record comes back at the end of the scope).
class ErrHandling {
public:
    explicit ErrHandling(ErrRecord record);
    ~ErrHandling();
    ErrHandling(const ErrHandling&) = delete;
    ErrHandling& operator=(const ErrHandling&) = delete;

private:
    const ErrRecord* mPrevious;
    ErrRecord mRecord;
};

// Step-tolerant: run one step; a failure skips it. Returns whether the step completed.
template <class F>
bool Step(F&& step) {
    try {
        std::forward<F>(step)();
        return true;
    } catch (...) {
        return false;
    }
}

// Step-tolerant test: a test that fails to evaluate counts as false (no match).
template <class F>
bool StepTest(F&& test) {
    try {
        return static_cast<bool>(std::forward<F>(test)());
    } catch (...) {
        return false;
    }
}

// Guarded: run the body; at its first failure run handler(record) with the failure as the error
// being handled. Returns true when the body completed.
template <class Body, class Handler>
bool Guarded(Body&& body, Handler&& handler) {
    ErrRecord failure;
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        failure = RecordOfCurrentException();
    }
    ErrHandling handling(failure);
    std::forward<Handler>(handler)(static_cast<const ErrRecord&>(failure));
    return false;
}

}  // namespace morvane
