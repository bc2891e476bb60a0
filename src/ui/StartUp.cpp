#include "ui/StartUp.h"

#if defined(MORVANE_HAVE_JET) && __has_include("jet/engine/JetSchemaEngine.h")
#include "jet/engine/JetSchemaEngine.h"
#define MORVANE_USE_JET 1
#endif

namespace morvane {

namespace {

// Stands in when the program was built without a database reader: every open fails.
class CNoSchemaEngine final : public ISchemaEngine {
public:
    std::shared_ptr<IDatabase> OpenDatabase(const Text& path) override {
        Raise(errc::InvalidOperation, u"Morvane", u"This build has no database reader: " + path);
    }
};

}  // namespace

std::shared_ptr<ISchemaEngine> CreateSchemaEngine() {
#ifdef MORVANE_USE_JET
    return std::make_shared<JetSchemaEngine>();
#else
    return std::make_shared<CNoSchemaEngine>();
#endif
}

Text UnhandledFailureText(const ErrRecord& failure, TextView lineEnd) {
    const Text end(lineEnd);
    return u"Run-time error '" + NumberText(failure.Number) + u"':" + end + end + failure.Description + end + end +
           u"Source: " + failure.Source;
}

}  // namespace morvane
