/*
 * Turns an operation request into a child's command line, and what the child prints back into
 * steps, an outcome and sentences for the window. Two step tables carry the timing: StepAt walks
 * them by the clock, StepFromLine by the child's own progress lines, and both scale to the total
 * of ExpectedSeconds, so the bar keeps one scale when the source changes. After the child has
 * ended, ReadOutcome condenses its output, and OutcomeSentence and OutcomeIsSuccess go by the
 * outcome's name. The functions keep no state between calls; the caller holds the request and
 * passes the same one to each.
 */
#include "operation.h"

#include "link/protocol.h"

#include "cli/child_end.h"
#include "cli/progress_line.h"
#include "cli/result.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace window {

namespace {

// The protocol's waits, in seconds, of the steps a child goes through.
constexpr double kOpenSeconds =
    (kCfgCmdIdentify.waitMs + kCfgCmdEnterConfigMode.waitMs + kCfgCmdRequestImage.waitMs) / 1000.0;
constexpr double kWriteSeconds = (kCfgCmdAnnounceWrite.waitMs + kCfgImageWriteWaitMs +
                                  kCfgCmdAfterImage.waitMs + kCfgCmdEndOfWrite.waitMs) /
                                 1000.0;
// The identify wait is counted in kOpenSeconds alone; reading back enters configuration mode and
// requests the image again.
constexpr double kReadBackSeconds =
    (kCfgCmdEnterConfigMode.waitMs + kCfgCmdRequestImage.waitMs) / 1000.0;
constexpr double kCloseSeconds = kCfgCmdLeaveConfigMode.waitMs / 1000.0;

// A step: its name in the window, the first words of the child's progress line for it, and
// its waits.
struct Step {
    const char* text;
    const char* childWord;
    // Doubles as the step's weight in the bar: a step of twice the seconds takes twice the width.
    double seconds;
};

constexpr std::array<Step, 2> kReadSteps{
    {{"Reading the configuration", "reading", kOpenSeconds},
     {"Leaving configuration mode", "closing", kCloseSeconds}}};
// The order is the order in which the child works: StepAt and StepFromLine both add up the seconds
// of the earlier rows to find where a step begins.
constexpr std::array<Step, 4> kRestoreSteps{
    {{"Reading the configuration", "reading", kOpenSeconds},
     {"Writing the configuration", "writing", kWriteSeconds},
     {"Reading it back", "reading back", kReadBackSeconds},
     {"Leaving configuration mode", "closing", kCloseSeconds}}};

// Preview, Compare, Show and Save all get the two reading steps, since none of them writes to the
// controller. A vector gives the two arrays of different length one type.
std::vector<Step> Steps(OperationKind kind) {
    if (kind == OperationKind::Restore) {
        return {kRestoreSteps.begin(), kRestoreSteps.end()};
    }
    return {kReadSteps.begin(), kReadSteps.end()};
}

QStringList Texts(const std::vector<std::string>& texts) {
    QStringList out;
    for (const std::string& text : texts) {
        out << QString::fromStdString(text);
    }
    return out;
}

} // namespace

// Each word is a list element of its own, so a file name with spaces stays one argument. The place
// of the target depends on the command: before the file for backup, after it for restore and diff.
QStringList OperationArguments(const OperationRequest& request) {
    const QStringList target{QStringLiteral("--resource"), request.resource};
    QStringList words;
    switch (request.kind) {
    case OperationKind::Save:
    case OperationKind::Show:
        words << QStringLiteral("backup") << target << request.file;
        break;
    case OperationKind::Preview:
    case OperationKind::Restore:
        words << QStringLiteral("restore") << request.file << target;
        if (request.kind == OperationKind::Preview) {
            words << QStringLiteral("--dry-run");
        }
        // Applies to the preview as well, so that the changes it lists are those the restore with
        // the same setting would write.
        if (request.keepAddresses) {
            words << QStringLiteral("--keep-addresses");
        }
        break;
    case OperationKind::Compare:
        words << QStringLiteral("diff") << request.file << target;
        break;
    }
    words << QStringLiteral("--json") << QStringLiteral("--progress-lines");
    return words;
}

QString OperationText(const OperationRequest& request) {
    switch (request.kind) {
    case OperationKind::Save:
        return QStringLiteral("backup of %1 into %2").arg(request.resource, request.file);
    case OperationKind::Preview:
        return QStringLiteral("dry run of %1 on %2").arg(request.file, request.resource);
    case OperationKind::Restore:
        return QStringLiteral("restore of %1 onto %2").arg(request.file, request.resource);
    case OperationKind::Show:
        return QStringLiteral("read of %1").arg(request.resource);
    case OperationKind::Compare:
        break;
    }
    return QStringLiteral("comparison of %1 with %2").arg(request.resource, request.file);
}

OperationOutcome ReadOutcome(const OperationRequest& request, int exitCode, bool crashed,
                             const QString& out, const QString& err) {
    // A preview runs the restore command too, but the last member is true for Restore alone: a dry
    // run writes nothing.
    const cli::ChildTask task{
        request.resource.toStdString(),
        request.kind == OperationKind::Save || request.kind == OperationKind::Show ? "backup"
        : request.kind == OperationKind::Compare                                   ? "diff"
                                                                                   : "restore",
        request.file.toStdString(), request.kind == OperationKind::Restore};
    cli::ChildReport report;
    // Standard error goes in before Conclude, which draws the result from the report together with
    // the exit and the document.
    report.TakeText(err.toStdString());
    const cli::Result result = report.Conclude(task, {crashed, exitCode}, out.toStdString());
    OperationOutcome outcome;
    outcome.outcome = QString::fromStdString(result.outcome);
    outcome.exitStatus = result.exitStatus;
    outcome.message = Texts(result.messages).join(QLatin1Char('\n'));
    // The window says "Warning:" itself.
    for (const QString& warning : Texts(result.warnings)) {
        // The prefix is 9 characters long, space included: "warning: old file" becomes "old file",
        // and a text without it passes unchanged.
        outcome.warnings << (warning.startsWith(QLatin1String("warning: ")) ? warning.mid(9)
                                                                            : warning);
    }
    outcome.signal = QString::fromStdString(result.signal);
    for (const cli::FieldChange& change : result.changes) {
        outcome.changes.push_back(
            {QString::fromStdString(change.page), QString::fromStdString(change.name),
             QString::fromStdString(change.before), QString::fromStdString(change.after)});
    }
    return outcome;
}

// The names are compared exactly, case included. "different" is not among them, so a comparison
// that finds differences does not count as a success.
bool OutcomeIsSuccess(const OperationOutcome& outcome) {
    static const QStringList kGood{QStringLiteral("verified"), QStringLiteral("nothing to write"),
                                   QStringLiteral("dry run"), QStringLiteral("saved"),
                                   QStringLiteral("equal")};
    return kGood.contains(outcome.outcome);
}

QString ChangeText(const FieldChangeText& change) {
    // One arg call with all four values fills the places in a single pass; chained calls would
    // replace a "%1" that happens to stand inside a value.
    return QStringLiteral("%1: %2: %3 -> %4")
        .arg(change.page, change.name, change.before, change.after);
}

QString OutcomeSentence(const OperationRequest& request, const OperationOutcome& outcome) {
    struct Sentence {
        const char* outcome;
        const char* text; // %1 the controller, %2 the file
    };
    static constexpr Sentence kSentences[] = {
        {"verified", "Written and verified: %1 holds the configuration of %2."},
        {"nothing to write", "Nothing to write: %1 holds the configuration of %2 already."},
        {"dry run", "The changes a restore of %2 would write to %1."},
        {"saved", "Saved the configuration of %1 in %2."},
        {"equal", "%1 and %2 hold the same configuration."},
        {"different", "%1 and %2 differ."},
        {"not written", "Not written: %1 keeps its old configuration."},
        {"not verified", "Written but not verified: the read-back from %1 failed; compare it "
                         "with %2 to see what it holds."},
        {"refused", "Refused: %2 holds values the pages refuse; nothing was written to %1."},
        {"in use", "%1 is in use by another session; nothing was done."},
        {"interrupted", "Interrupted; %1 left configuration mode."},
        {"not configurable", "%1 cannot be configured: its firmware is too old."},
        {"not started", "Not started: nothing was done to %1."},
    };
    // A Show's file lies in the window's own folder, so the sentence leaves it out.
    if (request.kind == OperationKind::Show && outcome.outcome == QLatin1String("saved")) {
        return QStringLiteral("Read the configuration of %1.").arg(request.resource);
    }
    // Stays as it is, its place still unfilled, when no row of the table matches; the test for
    // "Failed" below relies on that.
    QString sentence = QStringLiteral("Failed: %1");
    for (const Sentence& entry : kSentences) {
        if (outcome.outcome == QLatin1String(entry.outcome)) {
            // Some sentences name the controller alone.
            const QString text = QString::fromLatin1(entry.text);
            // QString::arg warns when it gets more values than the text has places, hence the
            // choice by whether %2 occurs.
            sentence = text.contains(QLatin1String("%2")) ? text.arg(request.resource, request.file)
                                                          : text.arg(request.resource);
            break;
        }
    }
    if (sentence.startsWith(QLatin1String("Failed"))) {
        return sentence.arg(
            outcome.message.isEmpty()
                ? QStringLiteral("quillon ended with status %1").arg(outcome.exitStatus)
                : outcome.message);
    }
    // The cause goes on a second line for outcomes such as "not written" or "in use". A difference
    // is a result and not a failure, so its sentence stands alone.
    const bool saysWhy = !OutcomeIsSuccess(outcome) &&
                         outcome.outcome != QLatin1String("different") &&
                         !outcome.message.isEmpty();
    return saysWhy ? sentence + QLatin1Char('\n') + outcome.message : sentence;
}

double ExpectedSeconds(OperationKind kind) {
    double total = 0;
    for (const Step& step : Steps(kind)) {
        total += step.seconds;
    }
    return total;
}

// If the steps took 6 and 2 seconds, 3 seconds elapsed would give the first step and 3 / 8 * 1000
// = 375.
OperationStep StepAt(OperationKind kind, double elapsedSeconds) {
    const std::vector<Step> steps = Steps(kind);
    const double total = ExpectedSeconds(kind);
    double start = 0;
    for (const Step& step : steps) {
        // The last step also takes any time beyond the total, so a slow child stays at "Leaving
        // configuration mode". Comparing addresses works because the loop variable is a reference
        // into steps.
        if (elapsedSeconds < start + step.seconds || &step == &steps.back()) {
            const int permille = static_cast<int>(std::max(0.0, elapsedSeconds) / total * 1000);
            // Capped at 999, as the full 1000 is kept for a child that has ended.
            return {QString::fromLatin1(step.text), std::min(permille, 999)};
        }
        start += step.seconds;
    }
    return {};
}

} // namespace window

namespace window {

std::optional<OperationStep> StepFromLine(OperationKind kind, const QString& line) {
    const std::optional<cli::ProgressReport> report = cli::ParseProgressReport(line.toStdString());
    if (!report) {
        return std::nullopt;
    }
    const QString stepText = QString::fromStdString(report->step);
    const double doneMs = report->doneMs;
    const double totalMs = report->totalMs;
    const std::vector<Step> steps = Steps(kind);
    // The longest first word that matches: "reading back" before "reading".
    const Step* found = nullptr;
    double before = 0;
    double start = 0;
    for (const Step& step : steps) {
        // The space makes the word match whole, with the controller's name after it.
        const QString word = QString::fromLatin1(step.childWord) + QLatin1Char(' ');
        if (stepText.startsWith(word) &&
            (found == nullptr ||
             std::string_view(step.childWord).size() > std::string_view(found->childWord).size())) {
            found = &step;
            before = start;
        }
        start += step.seconds;
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    // A step reported with a total of 0 counts as done, which also avoids the division by zero;
    // more time than the total counts as the whole step, so the bar does not run into the next
    // one.
    const double share = totalMs > 0 ? std::min(1.0, doneMs / totalMs) : 1.0;
    // With 4 seconds of earlier steps and a step of 2 seconds half done, this is 5; of 10 seconds
    // in all that makes 500.
    const double seconds = before + share * found->seconds;
    const int permille = static_cast<int>(seconds / ExpectedSeconds(kind) * 1000);
    return OperationStep{QString::fromLatin1(found->text), std::min(permille, 999)};
}

} // namespace window
