#pragma once
// The main window as a native Win32 window: a thin view of the window's logic (frmMorvane). It
// makes the controls, carries out what the logic asks of them, and hands every control event
// to the logic's handlers. Sizes are kept in twips and turned into pixels by the window's DPI.

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "ui/IMorvaneView.h"
#include "ui/frmMorvane.h"
#include "ui/win32/CDirTree.h"
#include "ui/win32/CInfoList.h"

namespace morvane::win32 {

// What the Windows window is built with: the logic's services and where it starts.
struct MorvaneWin32Services : MorvaneWindowServices {
    Text ProgramDir;  // empty: the directory of the running program
};

// The control ids. Run and Cancel carry the dialog ids, so that Enter and Esc press them.
enum ControlId : int {
    kIdRun = IDOK,
    kIdCancel = IDCANCEL,
    kIdFrame = 100,
    kIdDir,
    kIdTxtDb,
    kIdOpen,
    kIdInfo,
    kIdStatus,
    kIdProgress,
    kIdProgressLabel,
    kIdPrefixes,
    kIdAbout,
};

// The window class of the main window.
inline constexpr wchar_t kWindowClass[] = L"MorvaneWindow";
// Posted after a Run click: the finished run's database is let go once the window is idle.
inline constexpr UINT kMsgReleaseFinishedRun = WM_APP + 1;

class frmMorvaneWin32 final : public IMorvaneView {
public:
    // Makes the window and its controls (hidden) and loads it.
    explicit frmMorvaneWin32(MorvaneWin32Services services);
    ~frmMorvaneWin32() override;
    frmMorvaneWin32(const frmMorvaneWin32&) = delete;
    frmMorvaneWin32& operator=(const frmMorvaneWin32&) = delete;

    [[nodiscard]] frmMorvane& Form() noexcept { return mForm; }
    [[nodiscard]] HWND Handle() const noexcept { return mHwnd; }
    [[nodiscard]] bool IsOpen() const noexcept { return mHwnd != nullptr; }
    // The window of a control of the logic, and the frame.
    [[nodiscard]] HWND Control(WindowControl control) const;
    [[nodiscard]] HWND Frame() const noexcept { return frDbOpen; }
    [[nodiscard]] HWND ProgressBar() const noexcept { return prgRun; }
    [[nodiscard]] HWND ToolTips() const noexcept { return mTips; }

    // Shows the window and serves its messages until it is closed (the modal show).
    void ShowModal();
    // Serves the messages waiting now (also for the tests), as the logic's yields do.
    void PumpMessages();

    // The lines of the message list, lines still waiting for the next yield included.
    [[nodiscard]] std::vector<Text> InfoLines();
    [[nodiscard]] UINT Dpi() const noexcept { return mDpi; }
    // Sizes as the layout reads them, in twips.
    [[nodiscard]] TwipsRect ControlTwips(LayoutControl control) { return Rect(control); }

    // What happens to a failure that escapes a handler: by default it is shown (number, source,
    // description) and the program ends.
    using FailureHandler = std::function<void(const ErrRecord&)>;
    static void SetUnhandledFailureHandler(FailureHandler handler);

    // IMorvaneView
    void SetText(WindowControl control, const Text& text) override;
    void SetToolTip(WindowControl control, const Text& text) override;
    void SetEnabled(WindowControl control, bool enabled) override;
    void SetFocus(WindowControl control) override;
    void AddLines(const morvane::InfoLines& lines) override;
    void TakeLines(morvane::InfoLines& lines) override;
    Text ShowFileDialog(const FileDialogRequest& request) override;
    [[nodiscard]] Text DirPath() override;
    void SetDirPath(const Text& path) override;
    int ShowMessageBox(const Text& message, const Text& title, int style) override;
    bool AskPassword(const PasswordRequest& request, Secret& password) override;
    void DoEvents() override;
    void ShowProgress(std::int32_t value, std::int32_t maximum, const Text& label) override;
    void CloseWindow() override;
    [[nodiscard]] Text InitialDirectory() override;
    [[nodiscard]] bool InitialDirectoryIsStandIn() override;
    void SetStatusFit(const StatusFit& fit) override;
    bool ShowPrefixesDialog(PrefixesDialogRequest& request) override;

    // ILayoutSurface over the windows, in twips.
    [[nodiscard]] float OuterWidth() override;
    [[nodiscard]] float OuterHeight() override;
    void SetOuterWidth(float width) override;
    void SetOuterHeight(float height) override;
    [[nodiscard]] float ClientWidth() override;
    [[nodiscard]] float ClientHeight() override;
    [[nodiscard]] TwipsRect Rect(LayoutControl control) override;
    void Move(LayoutControl control, float left, float top) override;
    void Move(LayoutControl control, float left, float top, double width, float height) override;

    // The filter of the file dialog: "description|pattern" pairs as NUL-separated strings,
    // ending in two NULs.
    [[nodiscard]] static std::wstring DialogFilter(const Text& vbFilter);
    // The directory a fresh window writes to: the program's directory, or the user's documents
    // folder when the program's directory cannot be written.
    [[nodiscard]] static Text InitialTargetDir(const Text& programDir);
    // A folder programs are installed in (Program Files, the Windows folder, the user's
    // Programs folder), no place for a project's modules even where it can be written.
    [[nodiscard]] static bool IsSystemFolder(const Text& dir);
    // The smallest outer size the layout keeps, in pixels (WM_GETMINMAXINFO).
    [[nodiscard]] SIZE MinimumTrackSize();
    // For tests: runs with the prefixes dialog's window once it is shown (instead of a person).
    std::function<void(HWND)> OnPrefixesDialog;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // One routine per message; Handle picks it.
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, int code);
    void OnNotify(const NMHDR& header, LPARAM lParam);
    void OnGetMinMaxInfo(MINMAXINFO& info);
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void PaintFrameEdge();
    void CreateControls();
    void CreateFonts();
    void ApplyFonts();
    void SetDesignedGeometry();
    [[nodiscard]] HWND Window(LayoutControl control) const;
    // Puts a control where its kept twips say (frame children relative to the frame).
    void Place(LayoutControl control);
    void PlaceStatus();
    // The pixels of a control relative to its container (the frame for Dir, TxtDb, Open).
    [[nodiscard]] RECT PixelRect(LayoutControl control) const;
    [[nodiscard]] int Px(double twips) const;
    [[nodiscard]] float Twips(int pixels) const;
    // Widens the list's horizontal extent for the lines from first on.
    void WidenList(const morvane::InfoLines& lines, std::size_t first);
    void AddTool(HWND control, const Text& text);
    // The status line's text shortened to the label's width (FitStatusText).
    void FitStatus();

    MorvaneWin32Services mServices;
    HWND mHwnd = nullptr;
    UINT mDpi = 96;
    frmMorvane mForm;

    HWND frDbOpen = nullptr;
    CDirTree Dir;
    HWND txtDb = nullptr;
    HWND cmdOpen = nullptr;
    CInfoList mInfo;
    HWND lstInfo = nullptr;
    HWND cmdRun = nullptr;
    HWND cmdCancel = nullptr;
    HWND cmdPrefixes = nullptr;
    HWND cmdAbout = nullptr;
    HWND lblStatus = nullptr;
    HWND prgRun = nullptr;
    HWND lblProgress = nullptr;
    HWND mTips = nullptr;
    std::vector<HWND> mTools;

    HFONT mDefaultFont = nullptr;
    HFONT mOpenFont = nullptr;
    HFONT mListFont = nullptr;
    HICON mIconBig = nullptr;
    HICON mIconSmall = nullptr;

    // Sizes in twips as last set; a control reports them back unless it took another size.
    std::array<TwipsRect, kLayoutControlCount> mTwips{};
    float mOuterWidth = 0;
    float mOuterHeight = 0;
    // The widest line of the list in pixels (its horizontal extent).
    int mWidestLine = 0;
    bool mShowingProgress = false;
    bool mLoaded = false;
    // The status line as the logic gave it, and the paths in it that may be shortened.
    Text mStatusText;
    StatusFit mStatusFit;
};

}  // namespace morvane::win32
