/*
 * Turns the platform's check of a database path into either the absolute path with the open file
 * or a VbError whose number tells the kind of fault.
 */
#include "jet/engine/JetDatabaseFile.h"

#include "jet/engine/JetSchemaEngine.h"
#include "jet/engine/JetValues.h"
#include "platform/DatabaseFile.h"
#include "text/Err.h"

namespace morvane {

CheckedDatabase CheckDatabase(const Text& path) {
    using Outcome = platform::DatabaseFileCheck::Outcome;
    platform::DatabaseFileCheck check = platform::CheckDatabaseFile(path);
    // Raise does not return, so of these cases only Ok goes on. JetLinks tells CouldNotFindFile
    // from the other numbers, because only a missing file lets it try another path.
    switch (check.Result) {
    case Outcome::Ok: break;
    case Outcome::NotFound:
        Raise(jeterr::CouldNotFindFile, jetsource::kSource, u"Could not find file '" + path + u"'.");
    case Outcome::InUse:
        Raise(jeterr::FileInUse, jetsource::kSource, u"Could not use '" + path + u"'; file already in use.");
    case Outcome::NotRegular:
        Raise(jeterr::UnrecognizedFormat, jetsource::kSource,
              u"The database file '" + path + u"' is not supported: it is not a regular file.");
    case Outcome::CannotOpen:
        Raise(jeterr::CannotOpen, jetsource::kSource,
              u"The database file '" + path + u"' cannot be opened: " + check.Reason + u".");
    }
    return CheckedDatabase{std::move(check.Path), std::move(check.File)};
}

}  // namespace morvane
