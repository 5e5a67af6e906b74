// The window's operations on a controller, each run by a child quillon (one session per
// process): the child's arguments, the step and progress shown while it runs, from the lines
// it reports its waits in (estimated from the protocol's waits until the first arrives), and
// its outcome, read from the JSON document it prints with --json.
#pragma once

#include "cli/outcome.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace window {

enum class OperationKind {
    Save,    // backup TARGET FILE
    Preview, // restore FILE TARGET --dry-run: the changes a restore would write
    Restore, // restore FILE TARGET
    Compare, // diff FILE TARGET
    Show     // backup TARGET FILE into the window's own folder, to show every field
};

struct OperationRequest {
    OperationKind kind = OperationKind::Save;
    QString resource;
    QString file;
    bool keepAddresses = false;
    int batch = 0; // the window's batch of operations on several controllers; 0 for none
};

// The words after the program's name: the command, --json for the document and
// --progress-lines for its waits.
QStringList OperationArguments(const OperationRequest& request);

// The operation in words: "restore of a.json onto GPIB-VXI0::1::INSTR".
QString OperationText(const OperationRequest& request);

// One field that differs.
struct FieldChangeText {
    QString page;
    QString name;
    QString before;
    QString after;
};

struct OperationOutcome {
    cli::Outcome outcome = cli::Outcome::Failed;
    int exitStatus = 1;
    QString message; // the causes the command told, one a line
    std::vector<FieldChangeText> changes;
    QStringList warnings; // without the "warning: " the command line prints before each
    QString signal;       // what ended a child that did not tell its end: "SIGKILL"
};

// The outcome of a child that ended (exitCode: its exit status, or the signal that ended it
// when it crashed): its JSON document; without one, or when it ended by a signal or its exit
// status and document disagree, "failed", with what standard error says (warnings as
// warnings) and what the controller may be left in.
OperationOutcome ReadOutcome(const OperationRequest& request, int exitCode, bool crashed,
                             const QString& out, const QString& err);

// A sentence for the window, the outcome's own (cli::WindowSentence): "Written and verified:
// GPIB-VXI0::1::INSTR holds the configuration of a.json.", "Failed: <cause>"; a Show that
// read the controller says "Read the configuration of GPIB-VXI0::1::INSTR."
QString OutcomeSentence(const OperationRequest& request, const OperationOutcome& outcome);

// The operation succeeded (nothing for the person to act on): its outcome is a success and
// its exit status agrees.
bool OutcomeIsSuccess(const OperationOutcome& outcome);

// The outcome's name, as the command line's --json gives it: "dry run".
QString OutcomeName(const OperationOutcome& outcome);

// "VXI: Logical Address: 5 -> 0"
QString ChangeText(const FieldChangeText& change);

// Where a running operation is, as far as the protocol's waits tell: the step's name and the
// share of the whole done, in thousandths (never 1000 before the child has ended).
struct OperationStep {
    QString text;
    int permille = 0;
};
OperationStep StepAt(OperationKind kind, double elapsedSeconds);
// The same from one of the child's progress lines (without its mark): "writing
// GPIB-VXI0::1::INSTR", a tab, the milliseconds done, a tab, the step's total. Nothing for a
// line that is none.
std::optional<OperationStep> StepFromLine(OperationKind kind, const QString& line);
// The whole operation's expected length in seconds.
double ExpectedSeconds(OperationKind kind);

} // namespace window
