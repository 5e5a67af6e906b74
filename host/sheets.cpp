#include "sheets.h"

#include "cli/commands.h"
#include "cli/outside_text.h"
#include "desktop_identity.h"
#include "display_probe.h"
#include "module_host/sheet_signals.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <utility>

namespace {

// QApplication keeps references to argc and argv for its whole life.
int g_argc = 1;
char g_name[] = "quillon";
char* g_argv[] = {g_name, nullptr};

// Another session holds the controller, or its lock cannot be taken: said on standard error
// and in a message box, with the caption of the module's.
void Refuse(const std::string& refusal) {
    std::fprintf(stderr, "quillon: %s\n", refusal.c_str());
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("QLN"),
                    QString::fromStdString(refusal + "."), QMessageBox::Ok);
    box.exec();
}

// The exit status of a call that ran or was stopped, after what it leaves to say.
int Conclude(const module_host::ConfigureResult& outcome, int received) {
    if (outcome.leftConfigMode && !outcome.abandoned.isEmpty()) {
        std::fprintf(stderr, "quillon: note: %s has now left configuration mode\n",
                     cli::EscapeControls(outcome.controller).c_str());
    }
    if (received != 0) {
        return 128 + received;
    }
    if (!outcome.leftConfigMode) {
        return kSheetsExitStillInConfigMode;
    }
    return outcome.called ? outcome.result : cli::kExitUsage;
}

} // namespace

int RunSheets(std::string modulePath, const SheetCall& call) {
    DisplayHold display;
    if (const std::string problem = DisplayProblem(display); !problem.empty()) {
        std::fprintf(stderr,
                     "quillon: there is no display to show the configuration on (%s); run it\n"
                     "on a desktop session or under a virtual display, e.g. xvfb-run -a quillon "
                     "...\n",
                     problem.c_str());
        return cli::kExitUsage;
    }
    // The module uses this application rather than one of its own, so that the signals below
    // reach its loop and the module's word on the close step reaches this function.
    g_argc = 1;
    QApplication app(g_argc, g_argv);
    window::IdentifyApplication();
    display.Release();
    const module_host::SheetSignals sheetSignals;

    module_host::CallSteps steps;
    steps.locked = [](const std::string& abandoned) {
        if (!abandoned.empty()) {
            std::fprintf(stderr, "quillon: warning: %s\n", cli::EscapeControls(abandoned).c_str());
        }
    };
    // A signal during the loading leaves the module uncalled.
    steps.proceed = [&sheetSignals] { return sheetSignals.received() == 0; };
    const module_host::ModuleHost host(std::move(modulePath));
    const module_host::ConfigureResult outcome = host.Configure(call, steps);
    if (outcome.refused) {
        Refuse(outcome.problem.toStdString());
        return cli::kExitFailed;
    }
    if (!outcome.called && !outcome.problem.isEmpty()) {
        std::fprintf(stderr, "quillon: %s\n", outcome.problem.toStdString().c_str());
        return cli::kExitUsage;
    }
    return Conclude(outcome, sheetSignals.received());
}
