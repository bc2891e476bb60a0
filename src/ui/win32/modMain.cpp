#include "ui/win32/modMain.h"

#include <windows.h>

#include "diagnostics/CDebug.h"
#include "diagnostics/modDbgTraceIf.h"
#include "diagnostics/modToolDbg.h"
#include "platform/ProgramPath.h"
#include "ui/win32/Win32Text.h"
#include "ui/win32/frmMorvaneWin32.h"

namespace morvane::win32 {

std::shared_ptr<IDebug> mDebug;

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
    if (const auto sink = std::dynamic_pointer_cast<CDebug>(mDebug)) services.LogPath = sink->LogPath();
    auto window = std::make_unique<frmMorvaneWin32>(std::move(services));
    window->ShowModal();
}

Text UnhandledFailureText(const ErrRecord& failure) { return morvane::UnhandledFailureText(failure, u"\r\n"); }

void ShowUnhandledFailure(const ErrRecord& failure) {
    MessageBoxW(nullptr, Wide(UnhandledFailureText(failure)), L"Morvane", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace morvane::win32
