#pragma once
// The main window: pick a database (Open), pick the output directory (directory list), start a
// run (Run) and stop it (Cancel). The window drives one generator at a time, receives its two
// events, answers its Abort/Retry/Ignore question and shows what it reports in the message list.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

#include "generator/CDbMorvane.h"
#include "generator/MorvaneHost.h"
#include "ui/ArrangeControls.h"

class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace morvane {

class CDirList;
class CInfoListView;
class ILog;

// What the window builds its generators with, and where it starts.
struct MorvaneWindowServices {
    std::shared_ptr<ISchemaEngine> Engine;   // required for a run
    std::shared_ptr<IFileSystem> Files;      // unset: the real file system
    std::shared_ptr<IClock> Clock;           // unset: the system clock
    QString ProgramDir;                      // empty: the directory of the running program
};

class frmMorvane : public QDialog, public IMorvaneEvents, public IPrompt, private ILayoutSurface {
    Q_OBJECT
public:
    explicit frmMorvane(MorvaneWindowServices services, QWidget* parent = nullptr);
    ~frmMorvane() override;

    // The controls, under the names the window's code uses.
    QGroupBox* frDbOpen = nullptr;
    CDirList* Dir = nullptr;
    QLineEdit* txtDb = nullptr;
    QPushButton* cmdOpen = nullptr;
    CInfoListView* lstInfo = nullptr;
    QPushButton* cmdRun = nullptr;
    QPushButton* cmdCancel = nullptr;
    QFileDialog* cdlDialog = nullptr;

    // Shows the file dialog. vFileType picks the filter (1 to 6, else none); vMode 1 opens, 2
    // saves (preset with vDefaultFileName), any other value shows nothing. Returns the chosen
    // file's full path, or empty text when the dialog was cancelled or anything failed.
    Text SelectFile(std::int32_t vFileType, const Text& vTitle, std::int32_t vMode, const Text& vInitDirectory,
                    const Text& vDefaultFileName);

    // The generator's events.
    void m_Morvane_checkCancel(bool& vCancel);
    void m_Morvane_Report(const Text& vInfo);

    // The locked-file question: Abort, Retry, Ignore, critical icon, Abort as default.
    int AbortRetryIgnore(const Text& message, const Text& title) override;

    // The window's state, for its owner and tests.
    [[nodiscard]] const Text& TargetDir() const noexcept { return mTargetDir; }
    [[nodiscard]] bool CancelRequested() const noexcept { return mCancel; }
    [[nodiscard]] bool RunInProgress() const noexcept { return mRunDepth > 0; }
    [[nodiscard]] const CDbMorvane* Generator() const noexcept { return m_Morvane.get(); }
    // The lines of the message list, lines still waiting for the next yield included.
    [[nodiscard]] QStringList InfoLines();
    // Lays the window out (the resize handler's work), with the size and position of a control
    // afterwards in twips, as the layout reads them.
    void Arrange();
    [[nodiscard]] TwipsRect ControlTwips(LayoutControl control);
    [[nodiscard]] float OuterWidthTwips() { return OuterWidth(); }
    [[nodiscard]] float OuterHeightTwips() { return OuterHeight(); }
    [[nodiscard]] float ClientWidthTwips() { return ClientWidth(); }
    [[nodiscard]] float ClientHeightTwips() { return ClientHeight(); }
    [[nodiscard]] std::int32_t ArrangeBusy() const noexcept { return mArrangeBusy; }

    // Turns a filter of "description|pattern" pairs into the dialog's form
    // ("description (pattern)" entries joined by ";;").
    [[nodiscard]] static QString DialogNameFilter(const QString& vbFilter);
    [[nodiscard]] static Text FileFilter(std::int32_t vFileType);
    [[nodiscard]] static Text FileDefaultExt(std::int32_t vFileType);
    // The module file in a directory: the directory, "/", the file name; nothing is added or
    // removed, so a directory ending in "/" gives two in a row.
    [[nodiscard]] static Text ModulePath(const Text& directory, const Text& fileName);
    // The pieces of a reported text, one per list line: split at every CR LF pair (a lone CR or
    // LF does not split); empty pieces count, and an empty text has no pieces.
    [[nodiscard]] static QStringList ReportLines(const Text& vInfo);
    // The directory a fresh window writes to: the program's directory, or the home directory
    // when the program's directory cannot be written.
    [[nodiscard]] static QString InitialTargetDir(const QString& programDir);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class LogListener;

    // Controls and their settings.
    void CreateControls();
    // Handlers.
    void Form_Load();
    void Form_Resize();
    void Dir_Change();
    void cmdOpen_Click();
    void cmdRun_Click();
    void cmdCancel_Click();
    // IMorvaneEvents, forwarded to the handlers above.
    void checkCancel(bool& vCancel) override { m_Morvane_checkCancel(vCancel); }
    void Report(const Text& vInfo) override { m_Morvane_Report(vInfo); }
    // The yield the generator calls: shows the lines reported since the last one, then serves
    // pending events.
    void ProcessPendingEvents();
    void FlushInfoLines();
    void AppendErrorTrace(const Text& line);
    // A listener that appends the sink's error lines to the message list.
    [[nodiscard]] std::shared_ptr<ILog> CreateLogListener();

    // ILayoutSurface over the widgets, in twips.
    [[nodiscard]] float OuterWidth() override;
    [[nodiscard]] float OuterHeight() override;
    void SetOuterWidth(float width) override;
    void SetOuterHeight(float height) override;
    [[nodiscard]] float ClientWidth() override;
    [[nodiscard]] float ClientHeight() override;
    [[nodiscard]] TwipsRect Rect(LayoutControl control) override;
    void Move(LayoutControl control, float left, float top) override;
    void Move(LayoutControl control, float left, float top, double width, float height) override;
    [[nodiscard]] QWidget* Widget(LayoutControl control) const;
    [[nodiscard]] double DpiX() const;
    [[nodiscard]] double DpiY() const;
    void SetDesignedGeometry();

    MorvaneWindowServices mServices;
    bool mCancel = false;
    Text mTargetDir;
    std::unique_ptr<CDbMorvane> m_Morvane;
    std::int32_t mArrangeBusy = 0;

    // What the window remembers of the dialog between calls: its file name.
    QString mDialogFileName;
    // Lines reported since the last yield.
    QStringList mPendingLines;
    // How many Run handlers are on the call stack, and whether a close waits for the run.
    int mRunDepth = 0;
    bool mCloseAfterRun = false;
    std::shared_ptr<ILog> mLogListener;

    // Sizes in twips as last set; a control reports them back unless it took another size.
    std::array<TwipsRect, 7> mTwips{};
    float mOuterWidth = 0;
    float mOuterHeight = 0;
};

}  // namespace morvane
