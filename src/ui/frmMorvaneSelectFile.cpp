// The main window's file dialog: SelectFile.
#include "text/Err.h"
#include "ui/frmMorvane.h"

namespace morvane {

namespace {
// What the dialog's cancel raises.
constexpr std::int32_t kDialogCancelled = 32755;
}  // namespace

Text frmMorvane::SelectFile(std::int32_t vFileType, const Text& vTitle, std::int32_t vMode, const Text& vInitDirectory,
                            const Text& vDefaultFileName) {
    // Step-tolerant: a failing step is skipped, but it stays pending and makes the result empty.
    bool failed = false;
    const auto step = [&failed](auto&& action) {
        if (!Step(action)) failed = true;
    };
    Text result;
    FileDialogRequest request;
    step([&] { request.Flags = kOfnFileMustExist | kOfnHideReadOnly; });
    step([&] {
        request.Filter = FileFilter(vFileType);
        request.DefaultExt = FileDefaultExt(vFileType);
    });
    step([&] { request.Title = vTitle; });
    if (!vInitDirectory.empty()) {
        step([&] { request.InitialDirectory = vInitDirectory; });
    }
    const auto show = [&](FileDialogMode mode) {
        request.Mode = mode;
        // The dialog's file name (the previous choice, or the preset of a save) comes preset.
        request.FileName = mDialogFileName;
        const Text chosen = mView.ShowFileDialog(request);
        if (chosen.empty()) Raise(kDialogCancelled, u"CommonDialog", u"Cancel was selected.");
        mDialogFileName = chosen;
    };
    if (vMode == 1) {
        step([&] { show(FileDialogMode::Open); });
    } else if (vMode == 2) {
        step([&] { mDialogFileName = vDefaultFileName; });
        step([&] { show(FileDialogMode::Save); });
    }
    if (!failed && !mDialogFileName.empty()) result = mDialogFileName;
    return result;
}

}  // namespace morvane
