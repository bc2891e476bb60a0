#pragma once
// Start-up: sets up the diagnostics and shows the main window modally; the program ends when it
// closes.

#include <QApplication>

#include <memory>

#include "diagnostics/IDebug.h"
#include "generator/SchemaSource.h"
#include "text/Err.h"
#include "text/Text.h"
#include "ui/StartUp.h"
#include "ui/frmMorvane.h"

namespace morvane {

// The trace object made at start; kept until the program ends.
extern std::shared_ptr<IDebug> mDebug;
// gDbPath, the database file chosen in the main window, is declared with the window's logic.

// The program's entry procedure: listener registry, trace object, DbgInit, then the window.
void Main();
// Creates a main window and shows it modally; returns when it has been closed.
void ShowMainForm();

// The trace prefix for a program file: its name without directory and without extension.
[[nodiscard]] Text TracePrefixOf(const QString& programFile);
// Shows an unhandled failure (number, source, description) in a message box.
void ShowUnhandledFailure(const ErrRecord& failure);
// The text of that message box.
[[nodiscard]] QString UnhandledFailureText(const ErrRecord& failure);

// The application object of the program: a failure that escapes an event handler is shown
// and ends the program.
class CMorvaneApplication : public QApplication {
public:
    CMorvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace morvane
