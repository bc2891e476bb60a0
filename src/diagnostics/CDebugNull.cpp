#include "diagnostics/CDebugNull.h"

#include "diagnostics/modToolDbg.h"

namespace morvane {

void CDebugNull::LogRegister(const std::shared_ptr<ILog>& rLog) { LogAdd(rLog); }

void CDebugNull::LogUnregister(const std::shared_ptr<ILog>& rLog) { LogRemove(rLog); }

}  // namespace morvane
