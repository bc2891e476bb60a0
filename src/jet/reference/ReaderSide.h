#pragma once
// The reader program's side of its pipes: standard input and output as raw bytes, and how the
// reader goes when the program that started it goes.
//   POSIX: SIGKILL when the parent dies (PR_SET_PDEATHSIG), SIGPIPE ignored.
//   Windows: both streams in binary mode (no CR LF, no end at 0x1A), no error dialogs; the
//   program's Job object ends the reader with it.

#include <cstddef>

namespace morvane::platform {

// False when the reader should end at once (its parent is gone already).
[[nodiscard]] bool PrepareReaderSide();
// Up to size bytes of standard input; 0 at its end, negative on a failure.
[[nodiscard]] long ReadRequestBytes(char* data, std::size_t size);
// All bytes to standard output; false when that fails.
[[nodiscard]] bool WriteAnswerBytes(const char* data, std::size_t size);

}  // namespace morvane::platform
