#pragma once
// The schema source over real Access/Jet files (Jet 3, Jet 4 and ACE), read by our own decoder
// in this process. It answers as the generator walks: the table and query lists at open, a
// table's fields and properties when first asked, its records in batches when a recordset is
// opened, a query's fields and parameters when asked.
//
// Orders, as DAO gives them: table and query definitions by name without letter case
// (Unicode simple case folding, ties by the stored name), fields in column order, properties
// first DAO's built-in ones that the file lets us derive, then the stored ones in stored order.
//
// A file that cannot be read becomes one VbError (3343) whose description names the file and
// says that it is damaged or not supported, and why. A database password gives 3031 "Not a
// valid password.".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "generator/SchemaSource.h"
#include "text/Secret.h"
#include "text/Text.h"

namespace morvane {

namespace jetwire {
class IJetReading;
}

struct JetEngineOptions {
    std::uint32_t BatchRows = 256;  // records per batch
    // Makes the reading of each database opened; unset: our own decoder in this process. The
    // tests set the reference reader here (JetReaderClient.h).
    std::function<std::unique_ptr<jetwire::IJetReading>()> Reading;
    // The database password, handed to the reading in the open request (the reference reader
    // of the tests gets it through its request pipe, never in its arguments or environment);
    // empty: none. A file without a password ignores one given.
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

private:
    JetEngineOptions mOptions;
};

// The engine's name order: negative when a sorts before b.
[[nodiscard]] int JetNameOrder(TextView a, TextView b);

}  // namespace morvane
