#pragma once
// What the main window's logic needs from a window toolkit: a handful of plain operations on
// named controls, the file dialog, the directory list's path, a message box, yielding to pending
// events, and the sizes the layout reads and sets in twips (ILayoutSurface). A view keeps no
// state of the window's own; it shows what the logic tells it and forwards its events to the
// logic's handlers.

#include <cstdint>
#include <vector>

#include "text/Secret.h"
#include "text/Text.h"
#include "ui/ArrangeControls.h"
#include "ui/InfoLines.h"
#include "ui/StatusText.h"

namespace morvane {

// The controls the logic talks to. The status area is not a control of the designed window: it
// lies right of cmdCancel and shows a progress bar during a run and one line after it.
// cmdPrefixes and cmdAbout, right of the status area, are no controls of the designed window either.
enum class WindowControl : std::uint8_t {
    txtDb,
    cmdOpen,
    cmdRun,
    cmdCancel,
    lstInfo,
    Dir,
    Status,
    cmdPrefixes,
    cmdAbout
};

// The file dialog's flags, the values of the standard Windows file-dialog flags.
inline constexpr std::uint32_t kOfnHideReadOnly = 0x4;
inline constexpr std::uint32_t kOfnFileMustExist = 0x1000;

enum class FileDialogMode : std::uint8_t { Open, Save };

// One showing of the file dialog.
struct FileDialogRequest {
    FileDialogMode Mode = FileDialogMode::Open;
    Text Title;
    // "description|pattern" pairs joined by "|"; a pattern may hold several, joined by ";".
    Text Filter;
    Text DefaultExt;          // with its dot (".mdb"); empty: none
    std::uint32_t Flags = 0;  // kOfn… values
    Text InitialDirectory;    // empty: the dialog's own choice
    // The file name the dialog starts with (the previous choice or the preset of a save). The
    // view shows it selected, so that typing replaces it.
    Text FileName;
};

// One showing of the password dialog: a masked field with OK and Cancel.
struct PasswordRequest {
    Text Title;         // "Morvane"
    Text Prompt;        // "The database PATH is protected by a password."
    Text Problem;       // above the field after a wrong one: "Not a valid password."; else empty
    Text DatabasePath;  // the file it is asked for
};

// The message box styles the logic uses (the usual Windows values) and its answers.
inline constexpr int kMbOk = 0;
inline constexpr int kMbAbortRetryIgnore = 2;
inline constexpr int kMbIconCritical = 16;
inline constexpr int kMbIconInformation = 64;

// The prefixes dialog: the lists of the database's morvane.ini as the user edits them, each a
// text of prefixes separated by commas ("tbl, tab"); empty: the built-in prefix.
struct PrefixesDialogRequest {
    Text IniPath;  // the file the lists are saved in, shown in the dialog
    Text Tables;
    Text Queries;
    // Why the last OK was not taken, shown in the dialog (empty at first).
    Text Problem;
};

class IMorvaneView : public ILayoutSurface {
public:
    // A control's text: txtDb's text, a button's caption, the status area's line (which also
    // hides its progress bar).
    virtual void SetText(WindowControl control, const Text& text) = 0;
    virtual void SetToolTip(WindowControl control, const Text& text) = 0;
    virtual void SetEnabled(WindowControl control, bool enabled) = 0;
    virtual void SetFocus(WindowControl control) = 0;
    // Appends lines at the end of lstInfo, in order, as one block; no selection, no scrolling.
    // The view copies what it keeps: the store is the logic's and is used again.
    virtual void AddLines(const InfoLines& lines) = 0;
    // The same, where the view may take over the store's blocks instead of copying (see
    // InfoLines::Take); what it leaves in lines the logic clears and uses again.
    virtual void TakeLines(InfoLines& lines) { AddLines(lines); }
    // Shows the file dialog modally. Returns the chosen file's full path, or empty text when the
    // user cancelled; a failure of the dialog itself is raised (VbError).
    virtual Text ShowFileDialog(const FileDialogRequest& request) = 0;
    // The directory list's current path. Setting it makes the view call the logic's Dir_Change
    // when the path changed.
    [[nodiscard]] virtual Text DirPath() = 0;
    virtual void SetDirPath(const Text& path) = 0;
    // A modal message box (not named MessageBox: the Windows headers define that name as a
    // macro); style is a kMb… sum. Returns kVbAbort, kVbRetry or kVbIgnore (or the
    // toolkit's answer to other styles).
    virtual int ShowMessageBox(const Text& message, const Text& title, int style) = 0;
    // Shows the password dialog modally. True when OK was pressed, with the typed password in
    // password (the view keeps no copy of it, in its controls or elsewhere); false for Cancel.
    virtual bool AskPassword(const PasswordRequest& request, Secret& password) = 0;
    // Serves pending window events (clicks, repaints, resizes), then returns.
    virtual void DoEvents() = 0;
    // The status area during a run: a progress bar at value of maximum with a short label
    // ("tables 120/2000"); it replaces the status line until SetText(Status, …).
    virtual void ShowProgress(std::int32_t value, std::int32_t maximum, const Text& label) = 0;
    // What may give way in the next status line where it is too long for its place: its paths
    // (target directory, module, database) first, then the line for its short form
    // (FitStatusText).
    virtual void SetStatusFit(const StatusFit& fit) { (void)fit; }
    // Shows the prefixes dialog modally; true when the user pressed OK (the lists edited in
    // request), false when cancelled.
    virtual bool ShowPrefixesDialog(PrefixesDialogRequest& request) = 0;
    // Closes the window (the logic asks for it once a run that a close request waited for ends).
    virtual void CloseWindow() = 0;
    // The directory a fresh window writes to (the program's directory, or a writable stand-in).
    [[nodiscard]] virtual Text InitialDirectory() = 0;
    // True when InitialDirectory is a stand-in for the program's directory (which is a system
    // folder or cannot be written): the directory list then follows the chosen database's
    // folder until the user picks a directory.
    [[nodiscard]] virtual bool InitialDirectoryIsStandIn() { return false; }
};

}  // namespace morvane
