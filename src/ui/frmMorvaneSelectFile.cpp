// The main window's file dialog: SelectFile.
#include "ui/frmMorvane.h"

#include <QFileDialog>
#include <QStringList>

#include "text/Err.h"

namespace morvane {

namespace {
// What the dialog's cancel raises.
constexpr std::int32_t kDialogCancelled = 32755;
}  // namespace

Text frmMorvane::SelectFile(std::int32_t vFileType, const Text& vTitle, std::int32_t vMode,
                            const Text& vInitDirectory, const Text& vDefaultFileName) {
    // Step-tolerant: a failing step is skipped, but it stays pending and makes the result empty.
    bool failed = false;
    const auto step = [&failed](auto&& action) {
        if (!Step(action)) failed = true;
    };
    Text result;
    QFileDialog& dialog = *cdlDialog;

    // The chosen file must exist; there is no read-only check box to hide in this dialog.
    step([&] {
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(QFileDialog::ExistingFile);
    });
    step([&] {
        const QString filter = DialogNameFilter(QString::fromStdU16String(FileFilter(vFileType)));
        dialog.setNameFilters(filter.isEmpty() ? QStringList() : filter.split(QStringLiteral(";;")));
        QString suffix = QString::fromStdU16String(FileDefaultExt(vFileType));
        if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
        dialog.setDefaultSuffix(suffix);
    });
    step([&] { dialog.setWindowTitle(QString::fromStdU16String(vTitle)); });
    if (!vInitDirectory.empty()) {
        step([&] { dialog.setDirectory(QString::fromStdU16String(vInitDirectory)); });
    }
    const auto show = [&](QFileDialog::AcceptMode mode) {
        dialog.setAcceptMode(mode);
        // The dialog's file name (the previous choice, or the preset of a save) is preselected.
        if (!mDialogFileName.isEmpty()) dialog.selectFile(mDialogFileName);
        if (dialog.exec() != QDialog::Accepted) Raise(kDialogCancelled, u"CommonDialog", u"Cancel was selected.");
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty()) mDialogFileName = chosen.front();
    };
    if (vMode == 1) {
        step([&] { show(QFileDialog::AcceptOpen); });
    } else if (vMode == 2) {
        step([&] { mDialogFileName = QString::fromStdU16String(vDefaultFileName); });
        step([&] { show(QFileDialog::AcceptSave); });
    }
    if (!failed && !mDialogFileName.isEmpty()) result = mDialogFileName.toStdU16String();
    return result;
}

}  // namespace morvane
