#pragma once
// A schema engine that passes the open to another one and keeps the failure record, so that
// the front end can name the cause when the database cannot be opened.

#include <memory>
#include <optional>

#include "generator/SchemaSource.h"
#include "text/Err.h"

namespace morvane {

class RecordingSchemaEngine final : public ISchemaEngine {
public:
    explicit RecordingSchemaEngine(std::shared_ptr<ISchemaEngine> inner);
    std::shared_ptr<IDatabase> OpenDatabase(const Text& path) override;

    [[nodiscard]] const std::optional<ErrRecord>& OpenFailure() const noexcept { return mOpenFailure; }

private:
    std::shared_ptr<ISchemaEngine> mInner;
    std::optional<ErrRecord> mOpenFailure;
};

}  // namespace morvane
