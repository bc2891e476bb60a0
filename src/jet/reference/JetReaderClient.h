#pragma once
// The reference reader of the tests: the reader program (morvane-jet-reader, JetReaderMain.cpp)
// in a process of its own, asked over its pipes (JetMessages.h), with either backend (our own
// decoder or libmdb). A reader that dies, hangs, runs out of memory or talks nonsense fails
// that one file's reading: the process is started under an address-space limit, without core
// dumps, and ended by a watchdog after a time without progress (JetReaderProcess.h).
//
// The programs never start it: they read in their own process (JetFileSession.h). Only the
// test build makes this library and the reader program.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "jet/reading/JetReading.h"

namespace morvane {

// The reader's address-space limit: 2 GB. Builds with AddressSanitizer reserve terabytes of
// shadow memory, so there the reader runs without one (0).
[[nodiscard]] std::uint64_t DefaultReaderAddressSpace();

struct JetReaderOptions {
    // The reader program; empty: $MORVANE_JET_READER, else morvane-jet-reader beside the
    // running program (ReaderLocation.h).
    std::string ReaderPath;
    int WatchdogSeconds = 10;                                       // without progress
    std::uint64_t AddressSpaceBytes = DefaultReaderAddressSpace();  // of the reader; 0: none
    // The reader's backend ("own", "libmdb"), given to it as --backend=NAME; empty: the
    // reader's default.
    std::string Backend;
};

// One reading through a reader process, started when the file is opened.
[[nodiscard]] std::unique_ptr<jetwire::IJetReading> MakeReaderClient(const JetReaderOptions& options);
// The same as a JetEngineOptions::Reading: a reader process for every database opened.
[[nodiscard]] std::function<std::unique_ptr<jetwire::IJetReading>()> ReaderClients(JetReaderOptions options);

// Where the reader is looked for when no path is given.
[[nodiscard]] std::string DefaultReaderPath();

}  // namespace morvane
