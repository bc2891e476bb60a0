#pragma once
// The schema source over real Access/Jet files (Jet 3, Jet 4 and the ACE files libmdb reads).
//
// libmdb never runs in this process: each open database has its own reader process
// (morvane-jet-reader), started with posix_spawn under an address-space limit, without core
// dumps, with an empty MDBPATH and with its standard error captured, and ended by a watchdog
// after a time without progress. The reader answers as the generator walks: the table and
// query lists at open, a table's fields and properties when first asked, its records in
// batches when a recordset is opened, a query's fields and parameters when asked.
//
// Orders, as DAO gives them: table and query definitions by name without letter case
// (Unicode simple case folding, ties by the stored name), fields in column order, properties
// first DAO's built-in ones that the file lets us derive, then the stored ones in stored order.
//
// A reader that dies, is killed, runs out of time or memory, or sends a malformed answer
// becomes one VbError (3343) whose description names the file and says that it is damaged or
// not supported, and why. A database password gives 3031 "Not a valid password.".

#include <cstdint>
#include <memory>
#include <string>

#include "generator/SchemaSource.h"
#include "text/Secret.h"
#include "text/Text.h"

namespace morvane {

// The reader's address-space limit. Builds with AddressSanitizer reserve terabytes of shadow
// memory, so there the reader runs without one (0).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr std::uint64_t kJetReaderAddressSpace = 0;
#else
inline constexpr std::uint64_t kJetReaderAddressSpace = 2ull << 30;
#endif

struct JetEngineOptions {
    // The reader program; empty: $MORVANE_JET_READER, else morvane-jet-reader beside the
    // running program.
    Text ReaderPath;
    int WatchdogSeconds = 10;                                  // without progress
    std::uint64_t AddressSpaceBytes = kJetReaderAddressSpace;  // of the reader; 0: none
    std::uint32_t BatchRows = 256;                             // records per request
    // The reader's back end ("own", "libmdb"), given to it as --backend=NAME; empty: the
    // build's default (no argument).
    std::string ReaderBackend;
    // The database password, sent to the reader in the open request (never in its arguments or
    // environment); empty: none. A file without a password ignores one given.
    Secret Password;
};

namespace jeterr {
inline constexpr std::int32_t CouldNotFindFile = 3024;    // "Could not find file '…'."
inline constexpr std::int32_t CannotOpen = 3051;          // no permission to read the file
inline constexpr std::int32_t FileInUse = 3045;           // "Could not use '…'; file already in use."
inline constexpr std::int32_t UnrecognizedFormat = 3343;  // damaged or not supported
inline constexpr std::int32_t NoCurrentRecord = 3021;     // "No current record."
}  // namespace jeterr

class JetSchemaEngine : public ISchemaEngine {
public:
    explicit JetSchemaEngine(JetEngineOptions options = {});
    [[nodiscard]] std::shared_ptr<IDatabase> OpenDatabase(const Text& path) override;
    // The same with this password in place of the options' one.
    [[nodiscard]] std::shared_ptr<IDatabase> OpenWithPassword(const Text& path, const Secret& password) override;

    // Where the reader is looked for when no path is given.
    [[nodiscard]] static Text DefaultReaderPath();

private:
    JetEngineOptions mOptions;
};

// The engine's name order: negative when a sorts before b.
[[nodiscard]] int JetNameOrder(TextView a, TextView b);

}  // namespace morvane
