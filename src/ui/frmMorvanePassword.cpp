// The main window's password dialog: a database that refuses to open without its password asks
// for it, and a wrong one asks again. The attempt's generator holds the password until its open,
// the open database (for the files its tables link to) until it is closed; the next Run asks
// again.
#include "text/Err.h"
#include "ui/frmMorvane.h"

namespace morvane {

Text frmMorvane::NoPasswordText(const Text& dbPath) { return u"Not run: no password was given for " + dbPath; }

bool frmMorvane::InitGenerator(const MorvaneServices& services, const Text& dbPath, const Text& tblDefsPath,
                               const Text& qryDefsPath) {
    Secret password;
    bool asked = false;
    for (;;) {
        MorvaneServices attempt = services;
        attempt.Password = std::move(password);
        m_Morvane = std::make_unique<CDbMorvane>(std::move(attempt));
        m_Morvane->SetEvents(this);
        // Init opens the database before anything is moved aside or written.
        if (m_Morvane->Init(dbPath, tblDefsPath, qryDefsPath, true)) return true;
        const RunOutcome& outcome = m_Morvane->Outcome();
        if (outcome.State != RunState::OpenFailed || !outcome.Error ||
            outcome.Error->Number != errc::NotValidPassword) {
            return false;
        }
        // The lines so far are shown before the dialog comes up, as before the locked-file box.
        FlushInfoLines();
        FlushProgress();
        PasswordRequest request;
        request.Title = u"Morvane";
        request.Prompt = u"The database " + dbPath + u" is protected by a password.";
        if (asked) request.Problem = u"Not a valid password.";
        request.DatabasePath = dbPath;
        asked = true;
        password = Secret();
        if (!mView.AskPassword(request, password)) {
            mPasswordCancelled = true;
            return false;
        }
    }
}

}  // namespace morvane
