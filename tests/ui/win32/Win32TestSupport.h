#pragma once
// The real Win32 window in the test program: made on an in-memory database with a temporary
// directory as the program's directory, driven with window messages. Modal dialogs (the file
// dialog, the locked-file box) are answered by a script: each dialog of this thread is found by
// its class "#32770" once its message loop is idle (the WM_ENTERIDLE its owner receives, or a
// timer that looks for it) and handed to the next answer.

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/MemorySchema.h"
#include "support/TempDir.h"
#include "ui/win32/frmMorvaneWin32.h"

namespace morvane::testkit {

Text T(const std::string& ascii);
std::string A(const Text& text);

inline bool StartsWith(const Text& text, const Text& head) { return text.compare(0, head.size(), head) == 0; }

// A window's text (WM_GETTEXT).
Text WindowText(HWND hwnd);
// The lines of a text file, split at CR LF.
std::vector<Text> FileLines(const std::string& bytes);

// What was seen of one modal dialog.
struct SeenDialog {
    Text Title;
    Text Message;   // a message box's text
    Text FileName;  // a file dialog's file name box as it came up
};

class DialogAnswers {
public:
    explicit DialogAnswers(HWND owner);
    ~DialogAnswers();
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    using Answer = std::function<void(HWND dialog)>;
    // Answers in order; a dialog without an answer is cancelled (and counted).
    std::deque<Answer> Script;
    std::vector<SeenDialog> Seen;
    int Unanswered = 0;

    // Answers for the script.
    static Answer ChooseFile(const Text& path);
    static Answer Cancel();
    static Answer Press(int buttonId);

private:
    static LRESULT CALLBACK OwnerProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Look(HWND dialog);
    HWND mOwner;
    UINT_PTR mTimer = 0;
    std::vector<HWND> mAnswered;
};

// Runs an action when a message posted now to window is served (during a run: at its first
// yield).
class PostedAction {
public:
    PostedAction(HWND window, std::function<void()> action);
    ~PostedAction();
    PostedAction(const PostedAction&) = delete;
    PostedAction& operator=(const PostedAction&) = delete;
    [[nodiscard]] bool Ran() const { return mRan; }

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    HWND mWindow;
    std::function<void()> mAction;
    bool mRan = false;
};

std::shared_ptr<MemoryDatabase> SmallDatabase();
std::shared_ptr<MemoryDatabase> ManyTables(int tables);

// A loaded window, shown without activation, on db, writing into a temporary directory that
// holds "db.mdb".
struct Win32Window {
    explicit Win32Window(std::shared_ptr<MemoryDatabase> db = SmallDatabase(), std::shared_ptr<IFileSystem> files = {});
    // A window on another schema source (a real file's reader); "db.mdb" holds dbBytes. Engine
    // stays unset.
    Win32Window(std::shared_ptr<ISchemaEngine> engine, const std::string& dbBytes);
    ~Win32Window();

    [[nodiscard]] HWND Get(WindowControl control) const { return View->Control(control); }
    [[nodiscard]] Text Text_(WindowControl control) const { return WindowText(Get(control)); }
    [[nodiscard]] bool Enabled(WindowControl control) const { return IsWindowEnabled(Get(control)) != FALSE; }
    // A click sent to a button (returns once its handler has).
    void Click(WindowControl control) const { SendMessageW(Get(control), BM_CLICK, 0, 0); }
    // Open, answered with path.
    void Choose(const Text& path);
    void ChooseDb() { Choose(temp.Path("db.mdb")); }
    [[nodiscard]] std::vector<Text> ListLines() const;
    [[nodiscard]] Text ToolTip(HWND control) const;
    [[nodiscard]] std::string Tbl() const { return temp.ReadFile("modDbTblDefs.bas"); }
    [[nodiscard]] std::string Qry() const { return temp.ReadFile("modDbQryDefs.bas"); }

    TempDir temp;
    Text Dir;
    std::shared_ptr<MemoryEngine> Engine;
    std::unique_ptr<win32::frmMorvaneWin32> View;
    std::unique_ptr<DialogAnswers> Dialogs;

private:
    void Make(std::shared_ptr<ISchemaEngine> engine, std::shared_ptr<IFileSystem> files, const std::string& dbBytes);
};

}  // namespace morvane::testkit
