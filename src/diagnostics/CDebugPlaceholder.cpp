// Until the working sink exists, DbgInit with an unset reference fails clearly.
#include "diagnostics/modDbgTraceIf.h"
#include "text/Err.h"

namespace morvane {

std::shared_ptr<IDebug> CreateDefaultDebug() {
    Raise(errc::ObjectNotSet, u"modDbgTraceIf.DbgInit", u"No trace sink was given and none can be created");
}

}  // namespace morvane
