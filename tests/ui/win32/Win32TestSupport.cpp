#include "Win32TestSupport.h"

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>

#include "platform/FileSystem.h"
#include "support/HostDoubles.h"
#include "ui/frmMorvane.h"
#include "ui/win32/Win32Text.h"

namespace morvane::testkit {

using win32::FromWide;
using win32::Wide;

Text T(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }
std::string A(const Text& text) { return TextToUtf8(text); }

Text WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
    return FromWide(text);
}

std::vector<Text> FileLines(const std::string& bytes) {
    const Text text = AnsiToText(bytes);
    std::vector<Text> lines;
    for (const TextView piece : SplitAtLineEnds(text)) lines.emplace_back(piece);
    return lines;
}

// ---- dialogs ----

namespace {

constexpr UINT_PTR kSubclassId = 0x4d52;
DialogAnswers* gAnswers = nullptr;  // the one of the running test (the timer has no context)

bool IsDialogOfThisThread(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    return wcscmp(name, L"#32770") == 0 && IsWindowVisible(hwnd) &&
           GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// The file name box of a file dialog: the combo box of the explorer form, or the edit box.
HWND FileNameBox(HWND dialog) {
    for (const int id : {cmb13, edt1}) {
        if (HWND box = GetDlgItem(dialog, id)) return box;
    }
    return nullptr;
}

void PressButton(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

}  // namespace

DialogAnswers::DialogAnswers(HWND owner) : mOwner(owner) {
    gAnswers = this;
    SetWindowSubclass(mOwner, &DialogAnswers::OwnerProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    // For a dialog whose loop does not report its idle time: look for it now and then.
    mTimer = SetTimer(nullptr, 0, 100, &DialogAnswers::OnTimer);
}

DialogAnswers::~DialogAnswers() {
    KillTimer(nullptr, mTimer);
    if (IsWindow(mOwner)) RemoveWindowSubclass(mOwner, &DialogAnswers::OwnerProc, kSubclassId);
    gAnswers = nullptr;
}

LRESULT CALLBACK DialogAnswers::OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR data) {
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
        reinterpret_cast<DialogAnswers*>(data)->Look(reinterpret_cast<HWND>(lParam));
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void CALLBACK DialogAnswers::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (gAnswers == nullptr) return;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM) -> BOOL {
            if (gAnswers != nullptr && IsDialogOfThisThread(hwnd)) gAnswers->Look(hwnd);
            return TRUE;
        },
        0);
}

void DialogAnswers::Look(HWND dialog) {
    if (dialog == nullptr || !IsDialogOfThisThread(dialog)) return;
    if (std::find(mAnswered.begin(), mAnswered.end(), dialog) != mAnswered.end()) return;
    mAnswered.push_back(dialog);
    SeenDialog seen;
    seen.Title = WindowText(dialog);
    if (HWND text = GetDlgItem(dialog, 0xFFFF)) seen.Message = WindowText(text);
    if (HWND box = FileNameBox(dialog)) seen.FileName = WindowText(box);
    Seen.push_back(seen);
    if (Script.empty()) {
        ++Unanswered;
        PressButton(dialog, IDCANCEL);
        return;
    }
    Answer answer = std::move(Script.front());
    Script.pop_front();
    answer(dialog);
}

DialogAnswers::Answer DialogAnswers::ChooseFile(const Text& path) {
    return [path](HWND dialog) {
        SetWindowTextW(FileNameBox(dialog), Wide(path));
        PressButton(dialog, IDOK);
    };
}

DialogAnswers::Answer DialogAnswers::Cancel() {
    return [](HWND dialog) { PressButton(dialog, IDCANCEL); };
}

DialogAnswers::Answer DialogAnswers::Press(int buttonId) {
    return [buttonId](HWND dialog) { PressButton(dialog, buttonId); };
}

// ---- posted actions ----

namespace {
constexpr UINT_PTR kPostedId = 0x4d53;
UINT PostedMessage() {
    static const UINT message = RegisterWindowMessageW(L"MorvaneTestPostedAction");
    return message;
}
}  // namespace

PostedAction::PostedAction(HWND window, std::function<void()> action) : mWindow(window), mAction(std::move(action)) {
    SetWindowSubclass(mWindow, &PostedAction::Proc, kPostedId, reinterpret_cast<DWORD_PTR>(this));
    PostMessageW(mWindow, PostedMessage(), 0, 0);
}

PostedAction::~PostedAction() {
    if (IsWindow(mWindow)) RemoveWindowSubclass(mWindow, &PostedAction::Proc, kPostedId);
}

LRESULT CALLBACK PostedAction::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == PostedMessage()) {
        auto* self = reinterpret_cast<PostedAction*>(data);
        self->mRan = true;
        self->mAction();
        return 0;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// ---- databases ----

std::shared_ptr<MemoryDatabase> SmallDatabase() {
    auto db = std::make_shared<MemoryDatabase>();
    auto& customer = db->AddTable(u"tblCustomer");
    customer.AddField(u"lngCustomerId");
    customer.AddField(u"strName");
    db->AddTable(u"Customers").AddField(u"Id");
    auto& query = db->AddQuery(u"qryOpenOrders");
    query.AddField(u"lngOrderId");
    query.AddParameter(u"[Since]");
    return db;
}

std::shared_ptr<MemoryDatabase> ManyTables(int tables) {
    auto db = std::make_shared<MemoryDatabase>();
    for (int t = 0; t < tables; ++t) {
        std::string name = std::to_string(t);
        name.insert(0, 5 - std::min<std::size_t>(5, name.size()), '0');
        db->AddTable(u"tblT" + T(name)).AddField(u"fld");
    }
    db->AddQuery(u"qryFirst").AddField(u"a");
    return db;
}

// ---- the window ----

Win32Window::Win32Window(std::shared_ptr<MemoryDatabase> db, std::shared_ptr<IFileSystem> files)
    : Engine(std::make_shared<MemoryEngine>(std::move(db))) {
    Make(Engine, std::move(files), "stand-in");
}

Win32Window::Win32Window(std::shared_ptr<ISchemaEngine> engine, const std::string& dbBytes) {
    Make(std::move(engine), {}, dbBytes);
}

void Win32Window::Make(std::shared_ptr<ISchemaEngine> engine, std::shared_ptr<IFileSystem> files,
                       const std::string& dbBytes) {
    gDbPath.clear();
    temp.WriteFile("db.mdb", dbBytes);
    Dir = temp.Path("");
    while (!Dir.empty() && Dir.back() == u'\\') Dir.pop_back();
    win32::MorvaneWin32Services services;
    services.Engine = std::move(engine);
    services.Files = std::move(files);
    services.Clock = std::make_shared<FixedClock>();
    services.ProgramDir = Dir;
    View = std::make_unique<win32::frmMorvaneWin32>(std::move(services));
    ShowWindow(View->Handle(), SW_SHOWNOACTIVATE);
    Dialogs = std::make_unique<DialogAnswers>(View->Handle());
    View->PumpMessages();
}

Win32Window::~Win32Window() {
    Dialogs.reset();
    View.reset();
    gDbPath.clear();
}

void Win32Window::Choose(const Text& path) {
    Dialogs->Script.push_back(DialogAnswers::ChooseFile(path));
    Click(WindowControl::cmdOpen);
}

std::vector<Text> Win32Window::ListLines() const {
    const HWND list = Get(WindowControl::lstInfo);
    std::vector<Text> lines;
    const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        std::wstring text(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, row, 0)) + 1, L'\0');
        text.resize(
            static_cast<std::size_t>(SendMessageW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()))));
        lines.push_back(FromWide(text));
    }
    return lines;
}

Text Win32Window::ToolTip(HWND control) const {
    wchar_t buffer[1024] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = View->Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.uFlags = TTF_IDISHWND;
    tool.lpszText = buffer;
    SendMessageW(View->ToolTips(), TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    return FromWide(buffer);
}

}  // namespace morvane::testkit
