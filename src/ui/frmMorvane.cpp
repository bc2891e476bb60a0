// The main window's logic: its construction, the log listener, and the small look-ups the
// handlers use.
#include "ui/frmMorvane.h"

#include <chrono>
#include <iterator>

#include "diagnostics/ILog.h"
#include "diagnostics/modToolDbg.h"
#include "platform/ProgramPath.h"
#include "text/modTool.h"

namespace morvane {

Text gDbPath;

std::int64_t SteadyClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

struct FileType {
    const char16_t* Filter;
    const char16_t* DefaultExt;
};
// Type 1 lists both database forms the reader reads; its default extension stays ".mdb".
constexpr FileType kFileTypes[] = {
    {u"MS Access database (*.mdb;*.accdb)|*.mdb;*.accdb", u".mdb"},
    {u"JPEG (*.jpg)|*.jpg", u".jpg"},
    {u"Textfile (*.txt)|*.txt", u".txt"},
    {u"MS Excel file (*.xls)|*.xls", u".xls"},
    {u"Visio XML Drawing (*.vdx)|*.vdx", u".vdx"},
    {u"XML file (*.xml)|*.xml", u".xml"},
};

const FileType* FindFileType(std::int32_t vFileType) {
    if (vFileType < 1 || vFileType > static_cast<std::int32_t>(std::size(kFileTypes))) return nullptr;
    return &kFileTypes[vFileType - 1];
}

}  // namespace

// Hands the error lines of the trace sink to the window while a run is in progress.
class frmMorvane::LogListener final : public ILog {
public:
    explicit LogListener(frmMorvane* window) : mWindow(window) {}
    void Error(const Text& rhs) override { mWindow->AppendErrorTrace(rhs); }
    void TraceIn(const Text&) override {}
    void Traceout(const Text&) override {}
    // The warning trace lines go to the list, as the error lines do.
    void Trace(const Text& rhs) override {
        if (rhs.compare(0, 5, u"Warn:") == 0) mWindow->AppendErrorTrace(rhs);
    }

private:
    frmMorvane* mWindow;
};

frmMorvane::frmMorvane(IMorvaneView& view, MorvaneWindowServices services)
    : mView(view), mServices(std::move(services)), mLogListener(std::make_shared<LogListener>(this)) {}

frmMorvane::~frmMorvane() { LogRemove(mLogListener); }

Text frmMorvane::FileFilter(std::int32_t vFileType) {
    const FileType* type = FindFileType(vFileType);
    return type ? Text(type->Filter) : Text();
}

Text frmMorvane::FileDefaultExt(std::int32_t vFileType) {
    const FileType* type = FindFileType(vFileType);
    return type ? Text(type->DefaultExt) : Text();
}

Text frmMorvane::ModulePath(const Text& directory, const Text& fileName) {
    return platform::JoinPath(directory, fileName);
}

void frmMorvane::ArrangeControls() { morvane::ArrangeControls(mView, mArrangeBusy); }

}  // namespace morvane
