#include "cli/RecordingSchemaEngine.h"

namespace morvane {

RecordingSchemaEngine::RecordingSchemaEngine(std::shared_ptr<ISchemaEngine> inner) : mInner(std::move(inner)) {}

std::shared_ptr<IDatabase> RecordingSchemaEngine::OpenDatabase(const Text& path) {
    try {
        return mInner->OpenDatabase(path);
    } catch (...) {
        mOpenFailure = RecordOfCurrentException();
        throw;
    }
}

}  // namespace morvane
