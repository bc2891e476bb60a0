// The program: start-up; a failure that escapes it, or a handler of the window, is shown with
// its number, source and description before the program ends.
#include <windows.h>

#include <cstdlib>

#include "ui/win32/frmMorvaneWin32.h"
#include "ui/win32/modMain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    morvane::win32::frmMorvaneWin32::SetUnhandledFailureHandler([](const morvane::ErrRecord& failure) {
        morvane::win32::ShowUnhandledFailure(failure);
        ExitProcess(EXIT_FAILURE);
    });
    try {
        morvane::win32::Main();
    } catch (...) {
        morvane::win32::ShowUnhandledFailure(morvane::RecordOfCurrentException());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
