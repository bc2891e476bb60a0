// The main window's Win32 view: what the window's logic asks of the controls (texts, lines,
// the file dialog, the message box, the progress bar, closing).
#include "ui/win32/frmMorvaneWin32.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "text/Err.h"
#include "ui/win32/CPasswordDialog.h"
#include "ui/StatusText.h"
#include "ui/win32/Win32Text.h"

namespace morvane::win32 {

void frmMorvaneWin32::SetText(WindowControl control, const Text& text) {
    switch (control) {
    case WindowControl::txtDb:
        // The same text again would only raise another change.
        if (ControlText(txtDb) != text) SetWindowTextW(txtDb, Wide(text));
        return;
    case WindowControl::cmdOpen:
    case WindowControl::cmdRun:
    case WindowControl::cmdCancel:
    case WindowControl::cmdPrefixes:
    case WindowControl::cmdAbout: SetWindowTextW(Control(control), Wide(text)); return;
    case WindowControl::Status:
        mShowingProgress = false;
        ShowWindow(prgRun, SW_HIDE);
        ShowWindow(lblProgress, SW_HIDE);
        mStatusText = text;
        FitStatus();
        ShowWindow(lblStatus, SW_SHOW);
        AddTool(lblStatus, text);
        return;
    case WindowControl::lstInfo:
    case WindowControl::Dir: break;
    }
    Raise(errc::InvalidCall, u"frmMorvaneWin32.SetText");
}

void frmMorvaneWin32::SetStatusFit(const StatusFit& fit) { mStatusFit = fit; }

void frmMorvaneWin32::FitStatus() {
    RECT client{};
    GetClientRect(lblStatus, &client);
    const HDC dc = GetDC(lblStatus);
    const HGDIOBJ old = SelectObject(dc, mDefaultFont);
    const auto measure = [dc](const Text& text) {
        SIZE size{};
        GetTextExtentPoint32W(dc, Wide(text), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    const Text shown = FitStatusText(mStatusText, mStatusFit, measure, static_cast<int>(client.right));
    SelectObject(dc, old);
    ReleaseDC(lblStatus, dc);
    if (ControlText(lblStatus) != shown) SetWindowTextW(lblStatus, Wide(shown));
}

void frmMorvaneWin32::SetToolTip(WindowControl control, const Text& text) { AddTool(Control(control), text); }

void frmMorvaneWin32::SetEnabled(WindowControl control, bool enabled) {
    const HWND window = Control(control);
    // A button that loses its enabled state while it has the focus hands the focus on.
    if (!enabled && GetFocus() == window) SendMessageW(mHwnd, WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(window, enabled ? TRUE : FALSE);
}

void frmMorvaneWin32::SetFocus(WindowControl control) { ::SetFocus(Control(control)); }

void frmMorvaneWin32::AddLines(const morvane::InfoLines& lines) {
    WidenList(lines, 0);
    // One block: the scroll bars are updated once, whatever its length.
    mInfo.Append(lines);
}

void frmMorvaneWin32::TakeLines(morvane::InfoLines& lines) {
    WidenList(lines, 0);
    mInfo.Take(lines);
}

void frmMorvaneWin32::WidenList(const morvane::InfoLines& lines, std::size_t first) {
    const HDC dc = GetDC(lstInfo);
    const HGDIOBJ old = SelectObject(dc, mListFont);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int widest = std::max<LONG>(1, metrics.tmMaxCharWidth);
    // The bit set means variable pitch. In a fixed-pitch font a line of plain ASCII is as wide
    // as its length in characters.
    const bool fixedPitch = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
    const int pitch = std::max<LONG>(1, metrics.tmAveCharWidth);
    int extent = mWidestLine;
    for (std::size_t row = first; row < lines.Count(); ++row) {
        const TextView line = lines[row];
        // A line cannot be wider than its characters at the widest character.
        if (static_cast<long long>(line.size()) * widest + 8 <= extent) continue;
        const int length = static_cast<int>(std::min<std::size_t>(line.size(), 1U << 20));
        if (fixedPitch && std::all_of(line.begin(), line.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; })) {
            extent = std::max(extent, length * pitch + 8);
            continue;
        }
        SIZE size{};
        GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(line.data()), length, &size);
        extent = std::max(extent, static_cast<int>(size.cx) + 8);
    }
    SelectObject(dc, old);
    ReleaseDC(lstInfo, dc);
    if (extent != mWidestLine || first >= lines.Count()) {
        mWidestLine = extent;
        SendMessageW(lstInfo, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(mWidestLine), 0);
    }
}

std::vector<Text> frmMorvaneWin32::InfoLines() {
    mForm.FlushInfoLines();
    return mInfo.Lines().ToVector();
}

std::wstring frmMorvaneWin32::DialogFilter(const Text& vbFilter) {
    std::wstring filter;
    if (vbFilter.empty()) return filter;
    std::wstring piece;
    for (const char16_t c : vbFilter) {
        if (c == u'|') {
            filter += piece;
            filter.push_back(L'\0');
            piece.clear();
        } else {
            piece.push_back(static_cast<wchar_t>(c));
        }
    }
    filter += piece;
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    return filter;
}

Text frmMorvaneWin32::ShowFileDialog(const FileDialogRequest& request) {
    std::vector<wchar_t> file(32768, L'\0');
    std::copy_n(Wide(request.FileName), std::min<std::size_t>(request.FileName.size(), file.size() - 1), file.data());
    const std::wstring filter = DialogFilter(request.Filter);
    Text defaultExt = request.DefaultExt;
    if (!defaultExt.empty() && defaultExt.front() == u'.') defaultExt.erase(0, 1);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = mHwnd;
    ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = filter.empty() ? 0 : 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = request.InitialDirectory.empty() ? nullptr : Wide(request.InitialDirectory);
    ofn.lpstrTitle = Wide(request.Title);
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : Wide(defaultExt);
    ofn.Flags = request.Flags;
    const BOOL chosen = request.Mode == FileDialogMode::Open ? GetOpenFileNameW(&ofn) : GetSaveFileNameW(&ofn);
    if (chosen) return FromWide(file.data());
    const DWORD error = CommDlgExtendedError();
    if (error == 0) return {};  // cancelled
    Raise(static_cast<std::int32_t>(error), u"CommonDialog", u"The file dialog failed");
}

Text frmMorvaneWin32::DirPath() { return Dir.Path(); }

void frmMorvaneWin32::SetDirPath(const Text& path) { Dir.SetPath(path); }

int frmMorvaneWin32::ShowMessageBox(const Text& message, const Text& title, int style) {
    // The box holds the run: the list and the bar show where it stands while it waits.
    UpdateWindow(mHwnd);
    // The kMb… values are the Windows ones, and so are the answers (IDABORT 3, IDRETRY 4,
    // IDIGNORE 5).
    return MessageBoxW(mHwnd, Wide(message), Wide(title), static_cast<UINT>(style));
}

bool frmMorvaneWin32::AskPassword(const PasswordRequest& request, Secret& password) {
    return AskPasswordDialog(mHwnd, request, password);
}

void frmMorvaneWin32::ShowProgress(std::int32_t value, std::int32_t maximum, const Text& label) {
    SendMessageW(prgRun, PBM_SETRANGE32, 0, std::max(0, maximum));
    SendMessageW(prgRun, PBM_SETPOS, static_cast<WPARAM>(std::max(0, value)), 0);
    SetWindowTextW(lblProgress, Wide(label));
    if (mShowingProgress) return;
    // A run starts: the bar replaces the status line.
    mShowingProgress = true;
    ShowWindow(lblStatus, SW_HIDE);
    ShowWindow(prgRun, SW_SHOW);
    ShowWindow(lblProgress, SW_SHOW);
}

void frmMorvaneWin32::CloseWindow() {
    // Called at the end of a run, inside a handler: the window closes once it has returned.
    if (mHwnd != nullptr) PostMessageW(mHwnd, WM_CLOSE, 0, 0);
}

}  // namespace morvane::win32
