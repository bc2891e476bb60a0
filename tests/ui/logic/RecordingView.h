/*
 * Stands in for the window in tests of frmMorvane: the logic's calls arrive in the overrides,
 * which store the new state and append to logs that a test compares afterwards. Replies go the
 * other way: dialogs, message boxes and password questions take the front entry of a deque, so a
 * test queues its answers before it triggers the click. The logic takes the view in its
 * constructor, so Form can be set only afterwards; until then directory changes reach nobody. The
 * layout calls share one rectangle per control, and the fields W and H serve as both outer and
 * client size.
 */
#pragma once
// A window view without a toolkit: it keeps what the window's logic sets, answers the file
// dialog and the message box from scripts, runs a hook at every yield, and lays out like a
// window whose border is 0 and whose controls take the sizes asked for (unless the list is told
// to keep whole lines of a given height). Every call is written to Calls in order.

#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "text/Err.h"
#include "ui/IMorvaneView.h"
#include "ui/frmMorvane.h"

namespace morvane::testkit {

class RecordingView final : public IMorvaneView {
public:
    RecordingView() {
        using C = LayoutControl;
        // The order is left, top, width, height. Controls not set here keep what Rects{} gives
        // them until the logic moves them.
        Set(C::Frame, {120, 120, 10695, 1815});
        Set(C::Dir, {120, 240, 1815, 1440});
        Set(C::TxtDb, {2160, 240, 8415, 375});
        Set(C::Open, {2160, 840, 8415, 855});
        Set(C::Info, {120, 2280, 10695, 5730});
        Set(C::Run, {120, 8160, 1215, 375});
        Set(C::Cancel, {1440, 8160, 1215, 375});
        Controls[WindowControl::txtDb].Value = u"...";
    }

    struct ControlState {
        morvane::Text Value;
        morvane::Text ToolTip;
        bool Enabled = true;
    };
    struct Message {
        morvane::Text Body;
        morvane::Text Title;
        int Style = 0;
        std::size_t LinesShown = 0;  // lines in the list when the box came up
    };
    struct ProgressShown {
        std::int32_t Value = 0;
        std::int32_t Maximum = 0;
        morvane::Text Label;
    };

    // The logic whose Dir_Change the directory list calls.
    frmMorvane* Form = nullptr;

    // IMorvaneView
    void SetText(WindowControl control, const Text& text) override {
        Calls.push_back("text " + Name(control));
        Controls[control].Value = text;
        // Controls holds just the latest text, so the history kept here lets a test check how many
        // status lines a run left.
        if (control == WindowControl::Status) StatusLines.push_back(text);
    }
    void SetToolTip(WindowControl control, const Text& text) override { Controls[control].ToolTip = text; }
    void SetEnabled(WindowControl control, bool enabled) override {
        Calls.push_back((enabled ? "enable " : "disable ") + Name(control));
        Controls[control].Enabled = enabled;
    }
    void SetFocus(WindowControl control) override {
        Calls.push_back("focus " + Name(control));
        Focus = control;
    }
    void AddLines(const InfoLines& lines) override {
        Calls.push_back("lines");
        // Copies the characters, because lines[i] is a view into the caller's store, which may be
        // emptied after this call.
        for (std::size_t i = 0; i < lines.Count(); ++i) Lines.emplace_back(lines[i]);
        // Counts calls, not lines: a call with three lines adds 1.
        ++Blocks;
        if (OnShown) OnShown("lines");
    }
    Text ShowFileDialog(const FileDialogRequest& request) override {
        Calls.push_back("dialog");
        Requests.push_back(request);
        if (Dialogs.empty()) return {};  // cancelled
        // The script leaves the queue before it runs, so one that raises an error is still used up
        // and cannot answer the next dialog.
        auto answer = std::move(Dialogs.front());
        Dialogs.pop_front();
        return answer(request);
    }
    Text DirPath() override { return Path; }
    void SetDirPath(const Text& path) override {
        Calls.push_back("dir");
        // Trailing slashes go, but a lone "/" stays: "/out/sub/" becomes "/out/sub", and "/"
        // remains the root.
        Text clean = path;
        while (clean.size() > 1 && clean.back() == u'/') clean.pop_back();
        // An unchanged path raises no change event, though "dir" is already in Calls.
        if (clean == Path) return;
        // Stored before Dir_Change runs, so that a DirPath call from there returns the new path.
        Path = clean;
        if (Form != nullptr) Form->Dir_Change();
    }
    int ShowMessageBox(const Text& message, const Text& title, int style) override {
        Calls.push_back("message");
        Messages.push_back({message, title, style, Lines.size()});
        // The reply does not depend on style: even a box with just an OK button gets Abort when
        // nothing is queued.
        if (Answers.empty()) return kVbAbort;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    bool AskPassword(const PasswordRequest& request, Secret& password) override {
        Calls.push_back("password");
        PasswordRequests.push_back(request);
        // Runs before a password is taken, so the hook sees the state at the moment of the
        // question. On Cancel the caller's password is left untouched.
        if (OnPassword) OnPassword();
        if (Passwords.empty()) return false;  // Cancel
        password = Secret::FromUtf8(Passwords.front());
        Passwords.pop_front();
        return true;
    }
    void DoEvents() override {
        // Counted first, so the hook gets 1 at the first yield. Yields leave no entry in Calls.
        ++Yields;
        if (OnYield) OnYield(Yields);
    }
    void ShowProgress(std::int32_t value, std::int32_t maximum, const Text& label) override {
        Calls.push_back("progress");
        Progress.push_back({value, maximum, label});
        if (OnShown) OnShown("progress");
    }
    bool ShowPrefixesDialog(PrefixesDialogRequest& request) override {
        Calls.push_back("prefixes");
        // Copies the request before the answer edits it, so the log shows what the logic offered
        // and not what the user typed.
        PrefixRequests.push_back(request);
        if (PrefixAnswers.empty()) return false;  // cancelled
        auto answer = std::move(PrefixAnswers.front());
        PrefixAnswers.pop_front();
        return answer(request);
    }
    void SetStatusFit(const StatusFit& fit) override { Fit = fit; }
    void CloseWindow() override {
        Calls.push_back("close");
        ++Closes;
    }
    Text InitialDirectory() override { return Initial; }
    bool InitialDirectoryIsStandIn() override { return InitialIsStandIn; }

    // ILayoutSurface
    float OuterWidth() override { return W; }
    float OuterHeight() override { return H; }
    void SetOuterWidth(float width) override {
        // The new width is in place before the hook runs, so a nested resize started from the hook
        // already reads it.
        W = width;
        ++OuterSets;
        if (OnOuterChange) OnOuterChange();
    }
    void SetOuterHeight(float height) override {
        H = height;
        ++OuterSets;
        if (OnOuterChange) OnOuterChange();
    }
    float ClientWidth() override { return W; }
    float ClientHeight() override { return H; }
    TwipsRect Rect(LayoutControl c) override { return Rects[static_cast<std::size_t>(c)]; }
    void Move(LayoutControl c, float left, float top) override {
        // Comes before any change, so a move that fails leaves the control's rectangle as it was.
        Step();
        auto& r = Rects[static_cast<std::size_t>(c)];
        r.Left = left;
        r.Top = top;
    }
    void Move(LayoutControl c, float left, float top, double width, float height) override {
        Step();
        if (width < 0 || height < 0) Raise(380, u"RecordingView.Move", u"Invalid property value");
        // Rounds down to whole lines: 6145 asked with lines of 195 gives 31 lines, or 6045. The
        // logic sees the difference when it reads the rectangle back.
        if (c == LayoutControl::Info && LineHeight > 0) height = std::floor(height / LineHeight) * LineHeight;
        Rects[static_cast<std::size_t>(c)] = TwipsRect{left, top, static_cast<float>(width), height};
    }
    // Places a control directly, without counting a move or triggering FailAtMove.
    void Set(LayoutControl c, TwipsRect r) { Rects[static_cast<std::size_t>(c)] = r; }
    [[nodiscard]] TwipsRect operator[](LayoutControl c) const { return Rects[static_cast<std::size_t>(c)]; }

    // Gives the control part of entries such as "disable cmdRun", which tests compare literally.
    static std::string Name(WindowControl control) {
        switch (control) {
        case WindowControl::txtDb: return "txtDb";
        case WindowControl::cmdOpen: return "cmdOpen";
        case WindowControl::cmdRun: return "cmdRun";
        case WindowControl::cmdCancel: return "cmdCancel";
        case WindowControl::lstInfo: return "lstInfo";
        case WindowControl::Dir: return "Dir";
        case WindowControl::Status: return "Status";
        case WindowControl::cmdPrefixes: return "cmdPrefixes";
        case WindowControl::cmdAbout: return "cmdAbout";
        }
        return "?";
    }

    // What the logic set.
    std::map<WindowControl, ControlState> Controls;
    // The prefixes dialog: each answer edits the request and says OK (true) or Cancel.
    std::deque<std::function<bool(PrefixesDialogRequest&)>> PrefixAnswers;
    std::vector<PrefixesDialogRequest> PrefixRequests;
    StatusFit Fit;
    std::vector<Text> Lines;
    int Blocks = 0;
    WindowControl Focus = WindowControl::Dir;
    Text Path;
    std::vector<FileDialogRequest> Requests;
    std::vector<Message> Messages;
    std::vector<ProgressShown> Progress;
    std::vector<Text> StatusLines;
    int Closes = 0;
    int Yields = 0;
    std::vector<std::string> Calls;

    // Scripts and hooks.
    Text Initial = u"/program/dir";
    bool InitialIsStandIn = false;
    std::deque<std::function<Text(const FileDialogRequest&)>> Dialogs;  // empty: Cancel
    std::deque<int> Answers;                                            // empty: Abort
    std::deque<std::string> Passwords;                                  // typed, then OK; empty: Cancel
    std::vector<PasswordRequest> PasswordRequests;
    std::function<void()> OnPassword;
    std::function<void(int yield)> OnYield;
    // After a block of lines or a progress is shown ("lines", "progress").
    std::function<void(const std::string& what)> OnShown;

    // Layout.
    float W = 10995;
    float H = 8625;
    float LineHeight = 0;  // 0: the list takes any height
    // Counted from the last reset of Moves, and the layout done at load counts too, so a test sets
    // Moves to 0 first.
    int FailAtMove = 0;    // the n-th move fails (0: none)
    int Moves = 0;
    int OuterSets = 0;
    std::function<void()> OnOuterChange;
    std::array<TwipsRect, kLayoutControlCount> Rects{};

private:
    void Step() {
        // Counting comes before the comparison, so 0 matches no move when Moves starts at 0. With
        // 4, three moves succeed, the fourth raises and the fifth works again.
        if (++Moves == FailAtMove) Raise(380, u"RecordingView.Move", u"Invalid property value");
    }
};

}  // namespace morvane::testkit
