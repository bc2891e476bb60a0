#pragma once
// The main window as a Qt 6 Widgets dialog: a thin view of the window's logic (frmMorvane). It
// holds the controls, carries out what the logic asks of them, and hands every control event to
// the logic's handlers.

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

#include "ui/IMorvaneView.h"
#include "ui/frmMorvane.h"

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace morvane {

class CStatusLabel;

class CDirList;
class CInfoListView;

// What the Qt window is built with: the logic's services and where it starts.
struct MorvaneQtServices : MorvaneWindowServices {
    QString ProgramDir;  // empty: the directory of the running program
};

class frmMorvaneQt : public QDialog, public IMorvaneView {
    Q_OBJECT
public:
    explicit frmMorvaneQt(MorvaneQtServices services, QWidget* parent = nullptr);
    ~frmMorvaneQt() override;

    // The window's logic, whose handlers the controls call.
    [[nodiscard]] frmMorvane& Form() noexcept { return mForm; }

    // The controls, under the names the window's code uses.
    QGroupBox* frDbOpen = nullptr;
    CDirList* Dir = nullptr;
    QLineEdit* txtDb = nullptr;
    QPushButton* cmdOpen = nullptr;
    CInfoListView* lstInfo = nullptr;
    QPushButton* cmdRun = nullptr;
    QPushButton* cmdCancel = nullptr;
    // Right of the status area: the prefixes of the chosen database, and the About box.
    QPushButton* cmdPrefixes = nullptr;
    QPushButton* cmdAbout = nullptr;
    // The file dialog while it is shown (made for each showing); else null.
    QFileDialog* cdlDialog = nullptr;
    // The status area right of cmdCancel: a progress bar during a run, a line after it.
    QStackedWidget* staStatus = nullptr;
    QProgressBar* prgRun = nullptr;
    CStatusLabel* lblStatus = nullptr;

    // The lines of the message list, lines still waiting for the next yield included.
    [[nodiscard]] QStringList InfoLines();
    // Lays the window out (the resize handler's work), with the size and position of a control
    // afterwards in twips, as the layout reads them.
    void Arrange() { mForm.ArrangeControls(); }
    [[nodiscard]] TwipsRect ControlTwips(LayoutControl control) { return Rect(control); }
    [[nodiscard]] float OuterWidthTwips() { return OuterWidth(); }
    [[nodiscard]] float OuterHeightTwips() { return OuterHeight(); }
    [[nodiscard]] float ClientWidthTwips() { return ClientWidth(); }
    [[nodiscard]] float ClientHeightTwips() { return ClientHeight(); }

    // Turns a filter of "description|pattern" pairs into the dialog's form ("description
    // (pattern pattern)" entries joined by ";;"); patterns joined by ";" become a list.
    [[nodiscard]] static QString DialogNameFilter(const QString& vbFilter);
    // The directory a fresh window writes to: the program's directory, or the home directory
    // when the program's directory cannot be written.
    [[nodiscard]] static QString InitialTargetDir(const QString& programDir);
    // A folder programs are installed in (/usr/..., /bin, /sbin, /opt/..., /snap/...), no place
    // for a project's modules even where it can be written (as root).
    [[nodiscard]] static bool IsSystemFolder(const QString& dir);
    // A fixed-pitch font of the given size: the family when it is installed and fixed-pitch,
    // else what the type-writer and fixed-pitch hints give, else the system's fixed font, else
    // the first fixed-pitch family installed.
    [[nodiscard]] static QFont FixedPitchFont(const QString& family, qreal pointSize);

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
    // For tests: runs with the prefixes dialog once it is shown (instead of a person).
    std::function<void(QDialog&)> OnPrefixesDialog;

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    // The parts of CreateControls: the frame and its controls, the list and the buttons below
    // it, the status area, and the tab order with the controls' signals.
    void CreateFrameControls();
    void CreateLowerControls();
    void CreateStatusArea();
    void ConnectControls();
    [[nodiscard]] QWidget* Widget(WindowControl control) const;
    [[nodiscard]] QWidget* Widget(LayoutControl control) const;
    [[nodiscard]] double DpiX() const;
    [[nodiscard]] double DpiY() const;
    void SetDesignedGeometry();

    QString mProgramDir;
    frmMorvane mForm;

    // Sizes in twips as last set; a control reports them back unless it took another size.
    std::array<TwipsRect, kLayoutControlCount> mTwips{};
    float mOuterWidth = 0;
    float mOuterHeight = 0;
};

}  // namespace morvane
