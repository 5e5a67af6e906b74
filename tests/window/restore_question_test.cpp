// The confirmation of a restore onto several controllers: who is asked about, what the question
// says of each, and the answer.
#include "confirmation_text.h"
#include "restore_question.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using window::FieldChangeText;
using window::OperationOutcome;
using window::RestoreQuestion;

// Hand-made preview outcomes, keyed by resource name, go into a RestoreQuestion, and the tests
// check whom it asks about and what the answer leaves behind. Ask blocks until its dialog closes,
// so AskAndAnswer starts a timer first and presses the button from inside the dialog's own event
// loop. The choice on the addresses is read from the question once Ask has returned.
const QString kFirst = QStringLiteral("GPIB-VXI0::1::INSTR");
const QString kSecond = QStringLiteral("GPIB-VXI0::2::INSTR");
const QString kThird = QStringLiteral("GPIB-VXI0::3::INSTR");
const QString kFourth = QStringLiteral("GPIB-VXI0::4::INSTR");
const FieldChangeText kRegion{"pSOS", "Region 1 Size", "0x10000", "0xe0000"};
const FieldChangeText kAddress{"VXI", "Logical Address", "17", "0"};

OperationOutcome Outcome(cli::Outcome outcome, std::vector<FieldChangeText> changes = {},
                         QStringList warnings = {}) {
    OperationOutcome result;
    result.outcome = outcome;
    result.changes = std::move(changes);
    result.warnings = std::move(warnings);
    return result;
}

// Asks question, answering once the dialog is up: answer reads its text and presses a button.
bool AskAndAnswer(RestoreQuestion& question,
                  const std::function<void(window::RestoreConfirmation&)>& answer) {
    bool answered = false;
    QTimer poll;
    // The lambda refers to locals of this function, which stay alive because Ask returns only
    // after the dialog has closed.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Until the dialog is up the cast gives null, and the tick does nothing; the next one
        // tries again 10 ms later.
        if (auto* box =
                qobject_cast<window::RestoreConfirmation*>(QApplication::activeModalWidget())) {
            answered = true;
            // Stopped before answering, so that a later tick cannot answer the same dialog twice
            // if the answer lets events run.
            poll.stop();
            answer(*box);
        }
    });
    poll.start(10);
    const bool confirmed = question.Ask(QStringLiteral("/t/a.json"), nullptr);
    EXPECT_TRUE(answered) << "the question was shown";
    return confirmed;
}

TEST(RestoreQuestion, AsksAboutTheControllersWhoseDryRunFoundWritesInTheOrderChosen) {
    const std::map<QString, OperationOutcome> previews = {
        {kFirst, Outcome(cli::Outcome::NothingToWrite)},
        {kSecond, Outcome(cli::Outcome::DryRun, {kRegion})},
        // kThird: its preview has not ended (a signal took it)
        {kFourth, Outcome(cli::Outcome::DryRun, {kRegion})},
    };
    // The list is given as 4, 3, 2, 1 while the map sorts its keys as 1, 2, 4. The expected 4, 2
    // therefore shows that the order comes from the list and not from the map.
    const RestoreQuestion question({kFourth, kThird, kSecond, kFirst}, previews);
    EXPECT_EQ(question.resources(), (QStringList{kFourth, kSecond}));

    // Two different reasons for leaving a controller out: kFirst has an outcome without writes,
    // kThird has no entry in the map.
    const RestoreQuestion none({kFirst, kThird}, previews);
    EXPECT_TRUE(none.resources().isEmpty()) << "nothing to ask: each had nothing to write";
}

// The command line's word on the addresses names its option; the question has the choice
// beside it instead. Other warnings are said with their controller.
TEST(RestoreQuestion, TellsTheWarningsButNotTheCommandLinesOption) {
    const std::map<QString, OperationOutcome> previews = {
        {kFirst, Outcome(cli::Outcome::DryRun, {kAddress, kRegion},
                         {QStringLiteral("the addresses change; --keep-addresses keeps them"),
                          QStringLiteral("the file was saved from another controller")})},
    };
    RestoreQuestion question({kFirst}, previews);
    QString text;
    const bool confirmed = AskAndAnswer(question, [&text](window::RestoreConfirmation& box) {
        text = windowtest::ConfirmationText(box);
        // The box is ticked before Write is clicked, as the click ends the dialog and with it the
        // chance to choose.
        box.findChild<QCheckBox*>(QStringLiteral("keepCheck"))->setChecked(true);
        box.findChild<QPushButton*>(QStringLiteral("writeButton"))->click();
    });
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(question.keepAddresses()) << "the answer's choice";
    EXPECT_TRUE(text.contains(kFirst + ": the file was saved from another controller"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("--keep-addresses")) << text.toStdString();
}

TEST(RestoreQuestion, CancelIsNoConfirmation) {
    const std::map<QString, OperationOutcome> previews = {
        {kFirst, Outcome(cli::Outcome::DryRun, {kRegion})}};
    RestoreQuestion question({kFirst}, previews);
    const bool confirmed = AskAndAnswer(question, [](window::RestoreConfirmation& box) {
        box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    EXPECT_FALSE(confirmed);
    EXPECT_FALSE(question.keepAddresses());
}

} // namespace
