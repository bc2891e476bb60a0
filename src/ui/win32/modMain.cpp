#include "ui/win32/modMain.h"

#include <windows.h>

#include "diagnostics/CDebug.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "diagnostics/platform/ProgramPath.h"
#include "ui/win32/Win32Text.h"
#include "ui/win32/frmMorvaneWin32.h"

#if defined(MORVANE_HAVE_JET) && __has_include("jet/JetSchemaEngine.h")
#include "jet/JetSchemaEngine.h"
#define MORVANE_USE_JET 1
#endif

namespace morvane::win32 {

std::shared_ptr<IDebug> mDebug;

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

void Main() {
    InitLogs();
    mDebug = std::make_shared<CDebug>();
    DbgInit(mDebug, platform::ProgramName(), false, true);
    // This build has no automation start mode: every start is a stand-alone start.
    ShowMainForm();
}

void ShowMainForm() {
    MorvaneWin32Services services;
    services.Engine = CreateSchemaEngine();
    auto window = std::make_unique<frmMorvaneWin32>(std::move(services));
    window->ShowModal();
}

Text UnhandledFailureText(const ErrRecord& failure) {
    return u"Run-time error '" + NumberText(failure.Number) + u"':\r\n\r\n" + failure.Description +
           u"\r\n\r\nSource: " + failure.Source;
}

void ShowUnhandledFailure(const ErrRecord& failure) {
    MessageBoxW(nullptr, Wide(UnhandledFailureText(failure)), L"Morvane", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace morvane::win32
