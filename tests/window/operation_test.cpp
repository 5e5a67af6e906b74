// The operations' child commands, their outcomes as the command line's JSON document gives
// them, and the step and progress shown while they run.
#include "cli/result.h"
#include "operation.h"
#include "support/outcome_print.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using window::OperationKind;

// The joined arguments are compared as one string, so their order counts too: restore and diff
// take the file before the resource, backup takes it last. A preview is a restore with --dry-run.
TEST(OperationArguments, EachOperationIsOneSubcommandOnOneController) {
    struct Case {
        OperationKind kind;
        // Set for the restore alone, where it becomes --keep-addresses.
        bool keep;
        const char* words;
    };
    const Case cases[] = {
        {OperationKind::Save, false,
         "backup --resource GPIB-VXI0::1::INSTR /t/a.json --json --progress-lines"},
        {OperationKind::Preview, false,
         "restore /t/a.json --resource GPIB-VXI0::1::INSTR --dry-run --json --progress-lines"},
        {OperationKind::Restore, true,
         "restore /t/a.json --resource GPIB-VXI0::1::INSTR --keep-addresses --json "
         "--progress-lines"},
        {OperationKind::Compare, false,
         "diff /t/a.json --resource GPIB-VXI0::1::INSTR --json --progress-lines"},
    };
    for (const Case& c : cases) {
        const window::OperationRequest request{c.kind, QStringLiteral("GPIB-VXI0::1::INSTR"),
                                               QStringLiteral("/t/a.json"), c.keep};
        EXPECT_EQ(window::OperationArguments(request).join(QLatin1Char(' ')).toStdString(),
                  c.words);
    }
}

TEST(OperationOutcome, TheDocumentGivesOutcomeChangesAndWarnings) {
    // The document is made by the command line's own writer and read back by the window's reader,
    // so the two are tested against each other and a changed key in one of them shows here.
    cli::Result result;
    result.resource = "GPIB-VXI0::1::INSTR";
    result.outcome = cli::Outcome::DryRun;
    result.exitStatus = 0;
    result.warnings = {"a.json was read from GPIB-VXI0::0::INSTR"};
    // Page, field, old value and new value, in this order; ChangeText turns them into "VXI:
    // Logical Address: 1 -> 0".
    result.changes = {{"VXI", "Logical Address", "1", "0"}};
    const std::string document = cli::ResultsToJson("restore", "a.json", {result}, 0);

    // The request is empty and so is the error output: what is checked below comes from the
    // document and the exit status, which agree on 0.
    const window::OperationOutcome outcome =
        window::ReadOutcome({}, 0, false, QString::fromStdString(document), QString());
    EXPECT_EQ(outcome.outcome, cli::Outcome::DryRun);
    EXPECT_EQ(outcome.exitStatus, 0);
    ASSERT_EQ(outcome.warnings.size(), 1);
    EXPECT_EQ(outcome.warnings[0], QStringLiteral("a.json was read from GPIB-VXI0::0::INSTR"));
    ASSERT_EQ(outcome.changes.size(), 1U);
    EXPECT_EQ(window::ChangeText(outcome.changes[0]),
              QStringLiteral("VXI: Logical Address: 1 -> 0"));
    EXPECT_TRUE(window::OutcomeIsSuccess(outcome));
}

TEST(OperationOutcome, EachOutcomeIsSaidInAWindowSentence) {
    using cli::Outcome;
    // The status is the exit status that goes with the outcome. Success is a separate column
    // because it decides how the window treats the end, not how the sentence reads.
    struct Case {
        Outcome outcome;
        int status;
        const char* sentence; // the whole of it; a cause the command told is "the cause"
        bool success;
    };
    // Every result below carries the same message, but not every sentence shows it: the successes
    // and Different leave it out, Failed puts it after the colon, and the others add it on a
    // second line.
    const Case cases[] = {
        {Outcome::Verified, 0,
         "Written and verified: GPIB-VXI0::1::INSTR holds the configuration of a.json.", true},
        {Outcome::NothingToWrite, 0,
         "Nothing to write: GPIB-VXI0::1::INSTR holds the configuration of a.json already.", true},
        {Outcome::DryRun, 0, "The changes a restore of a.json would write to GPIB-VXI0::1::INSTR.",
         true},
        {Outcome::Saved, 0, "Saved the configuration of GPIB-VXI0::1::INSTR in a.json.", true},
        {Outcome::Equal, 0, "GPIB-VXI0::1::INSTR and a.json hold the same configuration.", true},
        {Outcome::Different, 1, "GPIB-VXI0::1::INSTR and a.json differ.", false},
        {Outcome::NotWritten, 1,
         "Not written: GPIB-VXI0::1::INSTR keeps its old configuration.\nthe cause", false},
        {Outcome::NotVerified, 1,
         "Written but not verified: the read-back from GPIB-VXI0::1::INSTR failed; compare it "
         "with a.json to see what it holds.\nthe cause",
         false},
        {Outcome::Refused, 1,
         "Refused: a.json holds values the pages refuse; nothing was written to "
         "GPIB-VXI0::1::INSTR.\nthe cause",
         false},
        {Outcome::InUse, 1,
         "GPIB-VXI0::1::INSTR is in use by another session; nothing was done.\nthe cause", false},
        {Outcome::Failed, 1, "Failed: the cause", false},
        {Outcome::Interrupted, 130,
         "Interrupted; GPIB-VXI0::1::INSTR left configuration mode.\nthe cause", false},
        {Outcome::NotConfigurable, 1,
         "GPIB-VXI0::1::INSTR cannot be configured: its firmware is too old.\nthe cause", false},
        {Outcome::NotStarted, 1, "Not started: nothing was done to GPIB-VXI0::1::INSTR.\nthe cause",
         false},
    };
    // Collects the outcomes the table covers, for the check after the loop.
    std::set<Outcome> said;
    for (const Case& c : cases) {
        SCOPED_TRACE(cli::OutcomeName(c.outcome));
        said.insert(c.outcome);
        // The status goes into the result, the document and the exit code alike. If they
        // disagreed, ReadOutcome would give Failed instead of the outcome under test.
        cli::Result result;
        result.outcome = c.outcome;
        result.exitStatus = c.status;
        result.messages = {"the cause"};
        const window::OperationOutcome outcome = window::ReadOutcome(
            {}, c.status, false,
            QString::fromStdString(cli::ResultsToJson("restore", "a.json", {result}, c.status)),
            QString());
        EXPECT_EQ(outcome.outcome, c.outcome);
        // The result names no resource, so the names in the sentence come from the request. The
        // kind stays Restore throughout, even for Saved and Equal, whose sentences follow from the
        // outcome.
        const QString sentence =
            window::OutcomeSentence({OperationKind::Restore, QStringLiteral("GPIB-VXI0::1::INSTR"),
                                     QStringLiteral("a.json"), false},
                                    outcome);
        EXPECT_EQ(sentence.toStdString(), c.sentence);
        EXPECT_EQ(window::OutcomeIsSuccess(outcome), c.success);
    }
    // An outcome added to kOutcomes without a row in the table fails here, so a new one cannot go
    // without a sentence.
    for (const Outcome outcome : cli::kOutcomes) {
        EXPECT_TRUE(said.contains(outcome)) << cli::OutcomeName(outcome) << " has no row";
    }
}

TEST(OperationOutcome, NamesFromOutsideAreSaidAsTheyAre) {
    // A name that holds a placeholder of the sentences is not filled in again; a failure
    // without a cause says how the child ended; a read shown in the window is a read.
    window::OperationOutcome saved;
    saved.outcome = cli::Outcome::Saved;
    saved.exitStatus = 0;
    // Filling a sentence by one arg call after another would break these names: in "%1 in %2" the
    // resource goes in first and brings its own %2, which the next call would then replace with
    // the file name.
    const window::OperationRequest odd{OperationKind::Save, QStringLiteral("GPIB-VXI0::%2::INSTR"),
                                       QStringLiteral("%1.json"), false};
    EXPECT_EQ(window::OutcomeSentence(odd, saved).toStdString(),
              "Saved the configuration of GPIB-VXI0::%2::INSTR in %1.json.");
    // The same outcome with another kind: a Show has no file the user chose, so its sentence names
    // the controller only.
    window::OperationRequest shown = odd;
    shown.kind = OperationKind::Show;
    EXPECT_EQ(window::OutcomeSentence(shown, saved).toStdString(),
              "Read the configuration of GPIB-VXI0::%2::INSTR.");
    // Only the exit status is set. The outcome a new OperationOutcome starts with reads as a
    // failure, and with no message to give, the sentence falls back on the status.
    window::OperationOutcome failed;
    failed.exitStatus = 3;
    EXPECT_EQ(window::OutcomeSentence(odd, failed).toStdString(),
              "Failed: quillon ended with status 3");
}

TEST(OperationOutcome, AChildThatDidNotTellItsEndFailedAsItHappened) {
    // A restore that read the controller, warned of the addresses, told its plan and was killed
    // during the write; a child refused before it opened anything; one whose document says 0
    // though it ended with 1.
    const QString restoring =
        QStringLiteral("\x1ereading GPIB-VXI0::1::INSTR\t100\t2800\n"
                       "quillon: warning: a.json was read from GPIB-VXI0::0::INSTR\n"
                       "\x1d[[\"VXI\",\"Logical Address\",\"1\",\"0\"]]\n"
                       "\x1ewriting GPIB-VXI0::1::INSTR\t500\t10750\n");
    // A complete report of success, used below with an exit status that contradicts it.
    cli::Result good;
    good.outcome = cli::Outcome::Verified;
    good.exitStatus = 0;
    const QString goodDocument =
        QString::fromStdString(cli::ResultsToJson("restore", "a.json", {good}, 0));
    // With crashed set, the exit code is the number of the signal, so 9 becomes SIGKILL; otherwise
    // signal stays empty.
    struct Case {
        const char* name;
        window::OperationKind kind;
        int exitCode;
        bool crashed;
        QString out;
        QString err;
        const char* message; // the whole of it
        const char* signal;
        int changes;
    };
    // The message depends on the last step the child told. With none, the controller was not
    // opened; after reading, it may still be in configuration mode; after writing, its contents
    // are in doubt too, and the message names the command that tells. The last row's document
    // holds no changes, so its one change is the plan from the error output.
    const Case cases[] = {
        {"killed while writing", OperationKind::Restore, 9, true, QString(), restoring,
         "ended by SIGKILL: may still be in configuration mode; may hold its old configuration or "
         "the new one; `quillon diff a.json --resource GPIB-VXI0::1::INSTR` tells",
         "SIGKILL", 1},
        {"killed while reading", OperationKind::Save, 9, true, QString(),
         QStringLiteral("\x1ereading GPIB-VXI0::1::INSTR\t100\t2800\n"),
         "ended by SIGKILL: may still be in configuration mode", "SIGKILL", 0},
        {"bad words", OperationKind::Restore, 2, false, QStringLiteral("not a document"),
         QStringLiteral("quillon: restore: unknown option --frobnicate\n"),
         "restore: unknown option --frobnicate\nended with exit status 2 without its report "
         "before it opened GPIB-VXI0::1::INSTR",
         "", 0},
        {"status and document disagree", OperationKind::Restore, 1, false, goodDocument, restoring,
         "ended with exit status 1, its report says 0: may still be in configuration mode; may "
         "hold its old configuration or the new one; `quillon diff a.json --resource "
         "GPIB-VXI0::1::INSTR` tells",
         "", 1},
    };
    for (const Case& c : cases) {
        const window::OperationRequest request{c.kind, QStringLiteral("GPIB-VXI0::1::INSTR"),
                                               QStringLiteral("a.json"), false};
        const window::OperationOutcome outcome =
            window::ReadOutcome(request, c.exitCode, c.crashed, c.out, c.err);
        // Even the document that says Verified gives Failed, because the exit status does not bear
        // it out.
        EXPECT_EQ(outcome.outcome, cli::Outcome::Failed) << c.name;
        EXPECT_EQ(outcome.message.toStdString(), c.message) << c.name;
        EXPECT_EQ(outcome.signal.toStdString(), c.signal) << c.name;
        EXPECT_EQ(static_cast<int>(outcome.changes.size()), c.changes) << c.name;
        EXPECT_FALSE(window::OutcomeIsSuccess(outcome)) << c.name;
        // The warning it printed stays a warning, never the failure's text.
        EXPECT_EQ(outcome.warnings.size(), c.err == restoring ? 1 : 0) << c.name;
        // The request supplies the names, while the reason comes from the message checked above.
        const QString sentence = window::OutcomeSentence(request, outcome);
        EXPECT_TRUE(sentence.startsWith(QLatin1String("Failed: "))) << sentence.toStdString();
        EXPECT_FALSE(sentence.contains(QLatin1String("warning"))) << sentence.toStdString();
    }
}

// A step's place is the waits before it plus its own elapsed time, over the sum of the operation's
// waits. Writing at 5000 ms in a restore is (2800 + 5000) / 17050, which is 457 permille with the
// fraction cut off.
TEST(OperationProgress, TheChildsLinesPlaceTheStepInTheWhole) {
    struct Case {
        OperationKind kind;
        // The line as it is after its \x1e marker has been taken off, with tabs between the text
        // and the two times.
        const char* line;
        const char* step; // nullptr: no step
        // Stops at 999: a save at the end of its closing wait would be 3800 of 3800, but 1000 is
        // kept for a child that has ended. A wait of 0 out of 0 counts as over, so it gives 999 as
        // well and nothing is divided by zero.
        int permille;
    };
    // A restore waits 2.8 s to read, 10.75 s to write, 2.5 s to read back and 1 s to close.
    const Case cases[] = {
        {OperationKind::Restore, "reading GPIB-VXI0::1::INSTR\t0\t2800",
         "Reading the configuration", 0},
        {OperationKind::Restore, "writing GPIB-VXI0::1::INSTR\t5000\t10750",
         "Writing the configuration", 457},
        {OperationKind::Restore, "reading back GPIB-VXI0::1::INSTR\t1250\t2500", "Reading it back",
         868},
        {OperationKind::Save, "reading GPIB-VXI0::1::INSTR\t2800\t2800",
         "Reading the configuration", 736},
        {OperationKind::Save, "closing GPIB-VXI0::1::INSTR\t1000\t1000",
         "Leaving configuration mode", 999},
        {OperationKind::Save, "closing GPIB-VXI0::1::INSTR\t0\t0", "Leaving configuration mode",
         999},
        {OperationKind::Save, "writing GPIB-VXI0::1::INSTR\t0\t10750", nullptr, 0},
        {OperationKind::Restore, "reading GPIB-VXI0::1::INSTR\tx\t2800", nullptr, 0},
        {OperationKind::Restore, "quillon: warning: a.json was read elsewhere", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto step = window::StepFromLine(c.kind, QString::fromLatin1(c.line));
        // The lines without a step are a write during a save, which has no such step, a time that
        // is not a number, and a warning that has no times at all. Stopping here also keeps a
        // wrong match from being compared with a null text.
        ASSERT_EQ(step.has_value(), c.step != nullptr);
        if (step) {
            EXPECT_EQ(step->text.toStdString(), c.step);
            EXPECT_EQ(step->permille, c.permille);
        }
    }
}

// Until the child has told a step, the window can go only by the time since the start; this walks
// that estimate through a whole restore.
TEST(OperationProgress, BeforeTheFirstLineTheWaitsEstimateIt) {
    // Below the lowest permille, so the first step, at 0, passes the check that the progress does
    // not go back.
    int last = -1;
    QStringList steps;
    // Runs to 30 seconds, well past the 17.05 a restore is expected to take, so a child that is
    // late is covered too: the estimate must hold at the last step, below 1000.
    for (double t = 0; t < 30; t += 0.25) {
        const window::OperationStep step = window::StepAt(OperationKind::Restore, t);
        EXPECT_GE(step.permille, last) << t;
        EXPECT_LT(step.permille, 1000) << "done only when the child has ended";
        last = step.permille;
        // A text is added only when it changes, so the list shows the order of the steps, and a
        // step that came back later would appear in it twice.
        if (steps.isEmpty() || steps.back() != step.text) {
            steps << step.text;
        }
    }
    EXPECT_EQ(steps, (QStringList{"Reading the configuration", "Writing the configuration",
                                  "Reading it back", "Leaving configuration mode"}));
    // The sum of the four waits, 2.8 + 10.75 + 2.5 + 1. A save only reads and closes: 2.8 + 1 =
    // 3.8. A changed wait moves these sums and the permille values of the test above.
    EXPECT_DOUBLE_EQ(window::ExpectedSeconds(OperationKind::Restore), 17.05);
    EXPECT_DOUBLE_EQ(window::ExpectedSeconds(OperationKind::Save), 3.8);
}

} // namespace
