// The window's operations on several selected controllers at once, on the offscreen platform
// with a stand-in for quillon: one file restored onto each (the previews, one confirmation for
// all, the writes side by side, each row with its progress and outcome, one of them failing),
// a second operation on a busy one refused, several saved into a folder, and a signal passed on
// to the children.
#include "confirmation_text.h"
#include "main_window.h"
#include "support/outcome_print.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using window::InstrumentModel;
using window::MainWindow;
using window::OperationKind;

// The numbers in the three names are the la values 0, 1 and 2 that the fixture configures on board
// 0, and the rows come in the same order, so Select({0, 2}) picks kFirst and kThird.
const QString kFirst = QStringLiteral("GPIB-VXI0::0::INSTR");
const QString kSecond = QStringLiteral("GPIB-VXI0::1::INSTR");
const QString kThird = QStringLiteral("GPIB-VXI0::2::INSTR");

class ManyTest : public windowtest::SimRack {
protected:
    ManyTest() {
        Configure(nlohmann::json::array(
            {{{"board", 0}, {"la", 0}}, {{"board", 0}, {"la", 1}}, {{"board", 0}, {"la", 2}}}));
        // Holds for the whole life of the fixture, so a write to kThird fails in any test; the
        // tests that need a good outcome use kFirst or kSecond.
        testos::SetEnv("FAKE_QUILLON_FAIL", kThird.toStdString());
        main_ = std::make_unique<MainWindow>(window::WindowOptions{
            "/nonexistent/libqxgpibconf.so", QString::fromLatin1(TESSEL_WINDOW_FAKE_QUILLON),
            windowtest::SimVisaPath(), (dir_ / "no-driver" / "libbusifcfg.so").string()});
        // The spy is connected before show(), so that no search can end unnoticed. wait() counts
        // only a signal that arrives while it runs the event loop.
        QSignalSpy ended(main_.get(), &MainWindow::searchEnded);
        main_->show();
        EXPECT_TRUE(ended.wait(20000));
        EXPECT_TRUE(QTest::qWaitForWindowActive(main_.get()));
    }
    // The variables belong to the whole process, so they are cleared here, where a test that an
    // ASSERT ended early still comes by. Two of them are set only by the signal test.
    ~ManyTest() override {
        testos::UnsetEnv("FAKE_QUILLON_FAIL");
        testos::UnsetEnv("FAKE_QUILLON_WAIT");
        testos::UnsetEnv("FAKE_QUILLON_STARTED");
    }

    // Selects the rows as a ctrl-click on each would.
    void Select(const std::vector<int>& rows) {
        auto* view = main_->findChild<QTableView*>(QStringLiteral("instrumentView"));
        view->clearSelection();
        for (const int at : rows) {
            // Select adds to the selection, so the rows before this one stay chosen, and Rows
            // widens the index in column 0 to its whole row.
            view->selectionModel()->select(main_->model().index(at, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    const window::InstrumentRow& Row(const QString& resource) {
        // The result of Find is dereferenced unchecked: resource must be one the search has
        // listed.
        return main_->model().row(*main_->model().Find(window::RowKind::Instrument, resource));
    }

    QString Outcome() const {
        // The window's one label, shared by all operations, unlike the outcome each row keeps. It
        // can hold the sentences of several operations, so the tests look for a part of it.
        return main_->findChild<QLabel*>(QStringLiteral("outcomeLabel"))->text();
    }

    std::unique_ptr<MainWindow> main_;
};

TEST_F(ManyTest, OneFileIsRestoredOntoEachSelectedControllerInItsOwnRow) {
    const std::string file = (dir_ / "a.json").string();
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the restore is given its path.
    std::ofstream(file) << "{}";
    Select({0, 2});

    // The one question for both; Write.
    QString asked;
    QString keepText;
    int questions = 0;
    // Stays -1 when the count below never ran, which tells that apart from a count of no busy
    // rows.
    int busyAfterWrite = -1;
    // Declared after the variables its callback captures by reference, so it is destroyed before
    // them even when an ASSERT returns early.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        // The cast gives null for no modal window as for one of another type, so such ticks do
        // nothing.
        if (auto* box = qobject_cast<window::RestoreConfirmation*>(top)) {
            ++questions;
            asked = windowtest::ConfirmationText(*box);
            keepText = box->findChild<QCheckBox*>(QStringLiteral("keepCheck"))->text();
            box->findChild<QPushButton*>(QStringLiteral("writeButton"))->click();
            // Runs once control is back in the event loop, after the click has been handled. A row
            // with a write under way has a permille of 0 or more, an idle one -1, so two writes
            // side by side count 1 + 1 = 2, while writes one after the other would give 1.
            QTimer::singleShot(0, [&] {
                busyAfterWrite = 0;
                for (const QString& resource : {kFirst, kThird}) {
                    busyAfterWrite += Row(resource).permille >= 0 ? 1 : 0;
                }
            });
        }
    });
    poll.start(20);
    QSignalSpy ended(main_.get(), &MainWindow::operationEnded);
    const QStringList chosen = main_->SelectedForOperation();
    ASSERT_EQ(chosen, (QStringList{kFirst, kThird})) << "the selected rows, in the list's order";
    ASSERT_TRUE(main_->StartRestore(chosen, QString::fromStdString(file)));
    // No event loop has run since StartRestore returned, so the rows must be marked busy by the
    // call itself.
    EXPECT_FALSE(Row(kFirst).busy.isEmpty());
    EXPECT_FALSE(Row(kThird).busy.isEmpty());
    EXPECT_TRUE(Row(kSecond).busy.isEmpty()) << "the row not selected is left alone";

    // A second operation on a controller of the batch is refused while it runs.
    EXPECT_FALSE(main_->StartOperation({OperationKind::Save, kThird, QStringLiteral("/t/b.json")}));
    EXPECT_TRUE(Outcome().contains(QLatin1String("busy")));

    // Two previews, then two writes.
    for (int i = 0; i < 4; ++i) {
        // One wait can take in several signals. If both previews end during the first, the count
        // is 2 and the pass with i = 1 must not wait, since 2 > 1; the pass with i = 2 waits
        // again.
        ASSERT_TRUE(ended.count() > i || ended.wait(20000)) << "operation " << i;
    }
    poll.stop();
    EXPECT_EQ(questions, 1) << "one confirmation for both";
    EXPECT_EQ(busyAfterWrite, 2) << "the writes run at once, each with its progress";
    EXPECT_TRUE(asked.contains(QLatin1String("Write the configuration of a.json to ") + kFirst +
                               QLatin1String(", ") + kThird))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(kFirst + QLatin1String(": 1 field changes")));
    EXPECT_TRUE(asked.contains(kThird + QLatin1String(": 1 field changes")));
    // One row of the changes table, its cells joined by ConfirmationText; the controller's name
    // comes first, so that rows of different controllers can be told apart.
    EXPECT_TRUE(asked.contains(kThird + QLatin1String(" | VXI | Logical Address | 1 | 0")));
    EXPECT_FALSE(asked.contains(kSecond));
    EXPECT_TRUE(keepText.contains(QLatin1String("each controller's own")))
        << keepText.toStdString();

    // Each row says its own outcome: one written, one not.
    struct Want {
        QString resource;
        const char* outcome;
        bool good;
    };
    for (const Want& want : {Want{kFirst, "verified", true}, Want{kThird, "not written", false}}) {
        const window::InstrumentRow& row = Row(want.resource);
        EXPECT_EQ(row.outcome.toStdString(), want.outcome) << want.resource.toStdString();
        EXPECT_EQ(row.outcomeGood, want.good) << want.resource.toStdString();
        EXPECT_TRUE(row.busy.isEmpty());
        // Back to the idle value, the one the count of busy rows above relies on.
        EXPECT_EQ(row.permille, -1);
        // Reads the cell through the model's roles as a view does, so the text shown is checked as
        // well as the row's own fields. Both outcomes must give a background.
        const QModelIndex cell =
            main_->model().index(*main_->model().Find(window::RowKind::Instrument, want.resource),
                                 InstrumentModel::kOperation);
        EXPECT_EQ(cell.data().toString().toStdString(), want.outcome);
        EXPECT_TRUE(cell.data(Qt::BackgroundRole).isValid());
    }
    EXPECT_TRUE(Row(kSecond).outcome.isEmpty());
    EXPECT_TRUE(Outcome().contains(QLatin1String("Written and verified: ") + kFirst))
        << Outcome().toStdString();
    EXPECT_TRUE(Outcome().contains(QLatin1String("Not written: ") + kThird));
}

TEST_F(ManyTest, AChildKilledDuringItsWriteIsToldInItsRowAsItEnded) {
    // Set before the operation starts, and for kSecond, which the fixture's failure setting does
    // not name, so the kill alone decides the outcome.
    testos::SetEnv("FAKE_QUILLON_KILL", kSecond.toStdString());
    QSignalSpy ended(main_.get(), &MainWindow::operationEnded);
    ASSERT_TRUE(main_->StartOperation({OperationKind::Restore, kSecond, QStringLiteral("a.json")}));
    ASSERT_TRUE(ended.wait(20000));
    testos::UnsetEnv("FAKE_QUILLON_KILL");
    const window::InstrumentRow& row = Row(kSecond);
    EXPECT_EQ(row.outcome.toStdString(), "failed");
    EXPECT_FALSE(row.outcomeGood);
    // A killed child cannot report how far it came, so the sentence leaves both states open and
    // gives the command that settles it, with the file name just as the request had it.
    EXPECT_EQ(row.outcomeSentence.toStdString(),
              "Failed: ended by SIGKILL: may still be in configuration mode; may hold its old "
              "configuration or the new one; `quillon diff a.json --resource " +
                  kSecond.toStdString() + "` tells");
    EXPECT_TRUE(Outcome().contains(QLatin1String("ended by SIGKILL"))) << Outcome().toStdString();
}

TEST_F(ManyTest, SeveralAreSavedIntoAFolderUnderTheirBackupNames) {
    QSignalSpy ended(main_.get(), &MainWindow::operationEnded);
    const QString folder = QString::fromStdString(dir_.string());
    ASSERT_TRUE(main_->StartSaves({kFirst, kSecond}, folder));
    ASSERT_TRUE(ended.wait(20000));
    // Both saves may have ended within the first wait; a second wait would then time out.
    ASSERT_TRUE(ended.count() == 2 || ended.wait(20000));
    QStringList files;
    for (const QList<QVariant>& call : ended) {
        files << call.at(0).value<window::OperationRequest>().file;
    }
    // The children run side by side and may end in either order, so the names are sorted before
    // they are compared. GPIB-VXI0::1::INSTR becomes gpib-vxi0-1.json.
    files.sort();
    EXPECT_EQ(files, (QStringList{folder + QStringLiteral("/gpib-vxi0-0.json"),
                                  folder + QStringLiteral("/gpib-vxi0-1.json")}));
    EXPECT_EQ(Row(kFirst).outcome.toStdString(), "saved");
    EXPECT_EQ(Row(kSecond).outcome.toStdString(), "saved");
    EXPECT_TRUE(Outcome().contains(QLatin1String("Saved the configuration of ") + kFirst));
    EXPECT_TRUE(Outcome().contains(QLatin1String("Saved the configuration of ") + kSecond));
}

TEST_F(ManyTest, ASignalIsPassedOnToTheChildrenAndTheWindowClosesWhenTheyHaveEnded) {
    testos::SetEnv("FAKE_QUILLON_WAIT", "30");
    testos::SetEnv("FAKE_QUILLON_STARTED", dir_.string());
    QSignalSpy ended(main_.get(), &MainWindow::operationEnded);
    ASSERT_TRUE(main_->StartSaves({kFirst, kSecond}, QString::fromStdString(dir_.string())));
    // Both children answer the signal before it comes.
    for (const char* name : {"GPIB-VXI0__0__INSTR", "GPIB-VXI0__1__INSTR"}) {
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(dir_ / name), 10000);
    }
    // Called directly, with no signal raised in the test process. The next check runs before any
    // event loop does, while the children cannot yet have been seen to end.
    main_->EndOnSignal(SIGTERM);
    EXPECT_TRUE(main_->isVisible()) << "the window waits for the children";
    ASSERT_TRUE(ended.wait(10000));
    ASSERT_TRUE(ended.count() == 2 || ended.wait(10000));
    for (const QList<QVariant>& call : ended) {
        EXPECT_EQ(call.at(1).value<window::OperationOutcome>().outcome, cli::Outcome::Interrupted);
    }
    // The window may close only after the last operationEnded has been delivered, so this keeps
    // the event loop running until it is hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!main_->isVisible(), 5000);
    EXPECT_FALSE(main_->operating());
    EXPECT_FALSE(main_->StartRestore({kThird}, QStringLiteral("/t/a.json")))
        << "nothing starts once the window is ending";
}

} // namespace
