#include "diagnostics/modDbgTraceIf.h"

#include "text/Err.h"
#include "text/cStringBuffer.h"

namespace morvane {

std::shared_ptr<IDebug> gDbg;

std::shared_ptr<IDebug> DbgObject() { return gDbg; }

void DbgInit(const std::shared_ptr<IDebug>& rDbg, const Text& vPreFix, bool vStopOnError, bool vWriteToFile) {
    gDbg = rDbg;
    if (!gDbg) {
        gDbg = CreateDefaultDebug();
    }
    gDbg->Init(vPreFix, vStopOnError, vWriteToFile);
}

bool DbgTrace(const Text& sFunction, const Text& msg) {
    if (!gDbg) return true;
    return gDbg->Trace(sFunction, msg);
}

bool DbgTraceError(const Text& sFunction, const Text& msg, bool vPrintErr) {
    if (!gDbg) return true;
    cStringBuffer buffer;
    buffer.SetResult(msg);
    const ErrRecord& err = ErrCurrent();
    if (err.Number != 0 && vPrintErr) {
        buffer.Append(err.Source);
        buffer.Append(u": (");
        buffer.Append(NumberText(err.Number));
        buffer.Append(u") ");
        buffer.Append(err.Description);
    }
    return gDbg->TraceError(sFunction, buffer.Result(), false);
}

void DbgReset() { gDbg.reset(); }

}  // namespace morvane
