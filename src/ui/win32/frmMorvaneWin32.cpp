// The main window's Win32 view: its window class, controls and settings, and the folder it
// starts in (its messages are handled in frmMorvaneWin32Messages.cpp, what the logic asks of the
// controls is in frmMorvaneWin32View.cpp).
#include "ui/win32/frmMorvaneWin32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ProgramPath.h"
#include "text/Err.h"
#include "ui/win32/Win32Text.h"

namespace morvane::win32 {

namespace {

// The icon resource of the program (morvane.rc).
constexpr int kIconResource = 1;

// The font height in logical units for a size in points at the given DPI.
LONG FontHeight(double points, UINT dpi) { return -static_cast<LONG>(std::lround(points * dpi / 72.0)); }

// FontHeight gives a negative height, which asks for the height of the characters without the
// internal leading: 8.25 points are -11 at 96 DPI and -17 at 144 DPI. The caller owns the font and
// has to delete it.
HFONT MakeFont(const wchar_t* face, double points, bool bold, BYTE pitchAndFamily, UINT dpi) {
    LOGFONTW font{};
    font.lfHeight = FontHeight(points, dpi);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = pitchAndFamily;
    // The structure starts zeroed and its last character is not written, so a long face name is
    // cut but still ends in a null.
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// The starting size of 10 by 10 is a mere placeholder. For a child window the menu argument
// carries the control id, which comes back in WM_COMMAND.
HWND MakeChild(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, int id, DWORD exStyle = 0) {
    return CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style, 0, 0, 10, 10,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

// The DPI of a window: its monitor's where the system says so, else the screen's.
UINT WindowDpi(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up by name, once, because older Windows systems lack the function and a direct import
    // would keep the program from starting there.
    static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi != nullptr && hwnd != nullptr) {
        const UINT dpi = getDpi(hwnd);
        if (dpi > 0) return dpi;
    }
    // The fallback is the DPI of the screen, which is also what a null window asks for; 96 is the
    // last resort.
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96U;
}

void RegisterWindowClass(WNDPROC proc) {
    static bool registered = false;
    if (registered) return;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush must be given as its index plus 1.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kWindowClass;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
    if (wc.hIcon == nullptr) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    // A class that already exists under this name is accepted; any other error is raised, since no
    // window could be made.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        Raise(static_cast<std::int32_t>(GetLastError()), u"frmMorvaneWin32", u"The window class cannot be registered");
    }
    registered = true;
}

// A directory that takes new files: a file can be made in it.
bool DirectoryTakesFiles(const Text& dir) {
    if (dir.empty()) return false;
    const DWORD attributes = GetFileAttributesW(Wide(dir));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    wchar_t probe[MAX_PATH + 16] = {};
    // Attributes do not tell whether the user may write, so a file is really made. With 0 as its
    // number the function picks a free name and creates the file, which is deleted again at once.
    if (GetTempFileNameW(Wide(dir), L"mrv", 0, probe) == 0) return false;
    DeleteFileW(probe);
    return true;
}

// Showing lines and progress costs the view round trips to Wine's server or the system's and
// repaints: during a run they are shown at most every 100 ms (unless the caller chose
// otherwise). Shown every 30 ms, a run of the 1x synthetic file took 1.25 times as long as
// morvane-gen.exe under Wine; every 100 ms, 0.96 to 1.09 times (the same turns). The events are
// served at the logic's own interval (10 ms): asking for messages when none wait costs one
// round trip (about 60 us under Wine), and a click waits no longer in the queue (unless the run
// itself does not yield for longer).
MorvaneWin32Services WithPumpClock(MorvaneWin32Services services) {
    if (!services.MonotonicMs) services.FrameIntervalMs = std::max<std::int64_t>(services.FrameIntervalMs, 100);
    return WithSteadyClock(std::move(services));
}

}  // namespace

frmMorvaneWin32::frmMorvaneWin32(MorvaneWin32Services services)
    : mServices(WithPumpClock(std::move(services))), mForm(*this, mServices) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES |
                                                        ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterWindowClass(&frmMorvaneWin32::WindowProc);
    // A tool window with a sizable border and a close button: no minimise or maximise button,
    // not in the task bar.
    mHwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, kWindowClass, L"Morvane",
                            WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CW_USEDEFAULT, CW_USEDEFAULT, 600,
                            500, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (mHwnd == nullptr) {
        Raise(static_cast<std::int32_t>(GetLastError()), u"frmMorvaneWin32", u"The window cannot be made");
    }
    mDpi = WindowDpi(mHwnd);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    mIconBig = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    mIconSmall = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (mIconBig) SendMessageW(mHwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(mIconBig));
    if (mIconSmall) SendMessageW(mHwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(mIconSmall));
    CreateFonts();
    CreateControls();
    ApplyFonts();
    SetDesignedGeometry();
    mForm.Form_Load();
    mLoaded = true;
}

frmMorvaneWin32::~frmMorvaneWin32() {
    if (mHwnd != nullptr) {
        // Clearing the pointer first sends the messages of DestroyWindow to the default procedure
        // instead of an object that is being taken down. If the window was closed earlier,
        // WM_DESTROY has already set mHwnd to null and this block is skipped.
        SetWindowLongPtrW(mHwnd, GWLP_USERDATA, 0);
        DestroyWindow(mHwnd);
        mHwnd = nullptr;
    }
    if (mTips != nullptr) DestroyWindow(mTips);
    // Fonts and icons go after the windows that were using them.
    for (HFONT font : {mDefaultFont, mOpenFont, mListFont}) {
        if (font) DeleteObject(font);
    }
    if (mIconBig) DestroyIcon(mIconBig);
    if (mIconSmall) DestroyIcon(mIconSmall);
}

// Runs at the start and again at every DPI change. It deletes the fonts the controls may still be
// using, so ApplyFonts has to follow before they draw again.
void frmMorvaneWin32::CreateFonts() {
    for (HFONT* font : {&mDefaultFont, &mOpenFont, &mListFont}) {
        if (*font) DeleteObject(*font);
        *font = nullptr;
    }
    // Controls without a font of their own: the system's message font at the window's DPI.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        const UINT screenDpi = WindowDpi(nullptr);
        // The metrics are for the screen's DPI and must be scaled to the window's: a height of -12
        // at 96 DPI becomes -18 at 144 DPI.
        metrics.lfMessageFont.lfHeight =
            MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(mDpi), static_cast<int>(screenDpi));
        mDefaultFont = CreateFontIndirectW(&metrics.lfMessageFont);
    }
    // Used when the system gives no metrics or the font cannot be made, so that mDefaultFont is
    // still set.
    if (mDefaultFont == nullptr) mDefaultFont = MakeFont(L"MS Shell Dlg 2", 8.25, false, DEFAULT_PITCH, mDpi);
    mOpenFont = MakeFont(L"MS Sans Serif", 13.5, true, VARIABLE_PITCH | FF_SWISS, mDpi);
    mListFont = MakeFont(L"Courier New", 8.25, false, FIXED_PITCH | FF_MODERN, mDpi);
}

void frmMorvaneWin32::CreateControls() {
    frDbOpen = MakeChild(mHwnd, WC_BUTTONW, L"", BS_GROUPBOX, kIdFrame);
    Dir.Create(mHwnd, kIdDir, 0);
    // A path typed or pasted here is the database, as one chosen with Open is.
    txtDb = MakeChild(mHwnd, WC_EDITW, L"...", WS_TABSTOP | ES_AUTOHSCROLL, kIdTxtDb, WS_EX_CLIENTEDGE);
    cmdOpen = MakeChild(mHwnd, WC_BUTTONW, L"Open", WS_TABSTOP | BS_PUSHBUTTON, kIdOpen);
    cmdPrefixes = MakeChild(mHwnd, WC_BUTTONW, L"Prefixes\u2026", WS_TABSTOP | BS_PUSHBUTTON, kIdPrefixes);
    cmdAbout = MakeChild(mHwnd, WC_BUTTONW, L"About", WS_TABSTOP | BS_PUSHBUTTON, kIdAbout);
    // A list of whole lines, unsorted, with a horizontal extent.
    mInfo.Create(mHwnd, kIdInfo);
    lstInfo = mInfo.Handle();
    cmdRun = MakeChild(mHwnd, WC_BUTTONW, L"Run", WS_TABSTOP | BS_DEFPUSHBUTTON, kIdRun);
    cmdCancel = MakeChild(mHwnd, WC_BUTTONW, L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, kIdCancel);
    // The text is shortened by the view itself (FitStatus): its paths give way first.
    lblStatus = MakeChild(mHwnd, WC_STATICW, L"", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX, kIdStatus);
    prgRun = MakeChild(mHwnd, PROGRESS_CLASSW, L"", 0, kIdProgress);
    ShowWindow(prgRun, SW_HIDE);
    lblProgress = MakeChild(mHwnd, WC_STATICW, L"", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX, kIdProgressLabel);
    ShowWindow(lblProgress, SW_HIDE);
    // The frame lies under the controls it holds.
    SetWindowPos(frDbOpen, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    mTips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mHwnd, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    AddTool(Dir.Handle(), u"Select target directory");
    AddTool(cmdOpen, u"Open Database");
    AddTool(cmdPrefixes, u"Table and query prefixes of this database (morvane.ini)");
}

void frmMorvaneWin32::ApplyFonts() {
    for (HWND control :
         {frDbOpen, Dir.Handle(), txtDb, cmdRun, cmdCancel, cmdPrefixes, cmdAbout, lblStatus, lblProgress}) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(mDefaultFont), TRUE);
    }
    SendMessageW(cmdOpen, WM_SETFONT, reinterpret_cast<WPARAM>(mOpenFont), TRUE);
    SendMessageW(lstInfo, WM_SETFONT, reinterpret_cast<WPARAM>(mListFont), TRUE);
    SendMessageW(mTips, WM_SETFONT, reinterpret_cast<WPARAM>(mDefaultFont), TRUE);
}

// Serves for the first text of a control and for later changes: mTools remembers which controls
// are registered, so a second call replaces the text instead of adding a second tip. With
// TTF_SUBCLASS the tip window follows the mouse over the control by itself.
void frmMorvaneWin32::AddTool(HWND control, const Text& text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = mHwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    // The structure wants a writable pointer; this copy lives until the messages below have
    // returned.
    Text copy = text;
    tool.lpszText = reinterpret_cast<wchar_t*>(copy.data());
    if (std::find(mTools.begin(), mTools.end(), control) == mTools.end()) {
        SendMessageW(mTips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        mTools.push_back(control);
    } else {
        SendMessageW(mTips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

HWND frmMorvaneWin32::Control(WindowControl control) const {
    switch (control) {
    case WindowControl::txtDb: return txtDb;
    case WindowControl::cmdOpen: return cmdOpen;
    case WindowControl::cmdRun: return cmdRun;
    case WindowControl::cmdCancel: return cmdCancel;
    case WindowControl::lstInfo: return lstInfo;
    case WindowControl::Dir: return Dir.Handle();
    case WindowControl::Status: return lblStatus;
    case WindowControl::cmdPrefixes: return cmdPrefixes;
    case WindowControl::cmdAbout: return cmdAbout;
    }
    Raise(errc::InvalidCall, u"frmMorvaneWin32.Control");
}

bool frmMorvaneWin32::IsSystemFolder(const Text& dir) {
    const auto lower = [](Text text) {
        for (char16_t& c : text) {
            if (c == u'/') c = u'\\';
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        }
        while (text.size() > 3 && text.back() == u'\\') text.pop_back();
        return text;
    };
    const Text path = lower(dir);
    std::vector<Text> roots;
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"SystemRoot"}) {
        wchar_t value[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
        if (length > 0 && length < MAX_PATH) roots.push_back(lower(FromWide(value)));
    }
    wchar_t local[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    if (length > 0 && length < MAX_PATH) roots.push_back(lower(FromWide(local) + u"\\Programs"));
    for (const Text& root : roots) {
        if (path == root ||
            (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == u'\\')) {
            return true;
        }
    }
    return false;
}

Text frmMorvaneWin32::InitialTargetDir(const Text& programDir) {
    if (DirectoryTakesFiles(programDir) && !IsSystemFolder(programDir)) return programDir;
    PWSTR documents = nullptr;
    Text fallback;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents)) && documents != nullptr) {
        fallback = FromWide(documents);
    }
    CoTaskMemFree(documents);
    if (fallback.empty()) {
        wchar_t profile[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH);
        if (length > 0 && length < MAX_PATH) fallback = FromWide(profile);
    }
    return fallback.empty() ? programDir : fallback;
}

Text frmMorvaneWin32::InitialDirectory() {
    // A folder given in the services takes precedence over the one the program finds for itself.
    return InitialTargetDir(mServices.ProgramDir.empty() ? platform::ProgramDirectory() : mServices.ProgramDir);
}

bool frmMorvaneWin32::InitialDirectoryIsStandIn() {
    const Text programDir = mServices.ProgramDir.empty() ? platform::ProgramDirectory() : mServices.ProgramDir;
    return InitialTargetDir(programDir) != programDir;
}

}  // namespace morvane::win32
