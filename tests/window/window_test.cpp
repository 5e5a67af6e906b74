// The window on the offscreen platform: what it says without a library and with nothing found,
// a name typed in, a restore asked for and confirmed, a second operation on a busy controller
// refused, and its size kept between runs. The operations run a stand-in for quillon.
#include "confirmation_text.h"
#include "main_window.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using window::MainWindow;
using window::OperationKind;

// Each test opens a real MainWindow over the simulated controllers, drives it through
// StartOperation, key presses or its widgets, and reads the result from labels, tables and the
// model. Searches and operations end later, by signal, so a test waits on a QSignalSpy before it
// looks at their outcome. Configure has to come before Open where controllers matter, because the
// simulator reads its configuration when the library is loaded. Widgets are found by object name,
// so renaming one in the window breaks these tests.
class WindowTest : public windowtest::SimRack {
protected:
    // Returns once the first search has ended, or records a failure after 20 seconds. The spy is
    // made before show(), so that a search started by showing the window cannot end unseen. EXPECT
    // is used because ASSERT cannot stand in a function that returns a value.
    std::unique_ptr<MainWindow> Open(const std::string& visaLibrary = windowtest::SimVisaPath()) {
        auto main = std::make_unique<MainWindow>(window::WindowOptions{
            "/nonexistent/libqxgpibconf.so", QString::fromLatin1(TESSEL_WINDOW_FAKE_QUILLON),
            visaLibrary, (dir_ / "no-driver" / "libbusifcfg.so").string()});
        QSignalSpy ended(main.get(), &MainWindow::searchEnded);
        main->show();
        EXPECT_TRUE(ended.wait(20000));
        return main;
    }

    static QString Text(const MainWindow& main, const char* label) {
        return main.findChild<QLabel*>(QLatin1String(label))->text();
    }
};

TEST_F(WindowTest, WithoutALibraryItSaysWhyAndWhatToDo) {
    // Nothing creates the folder "none", so loading fails with the loader's own "No such file",
    // which the notice must pass on.
    const auto main = Open((dir_ / "none" / "libvisa.so").string());
    const QString notice = Text(*main, "noticeLabel");
    EXPECT_TRUE(main->findChild<QLabel*>(QStringLiteral("noticeLabel"))->isVisible());
    EXPECT_TRUE(notice.contains(QLatin1String("There is no VISA library"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QLatin1String("No such file"))) << "the loader's reason";
    EXPECT_TRUE(notice.contains(QLatin1String("quillon --visa-library PATH")));
    EXPECT_TRUE(notice.contains(QLatin1String("No GPIB interfaces are listed")));
    EXPECT_TRUE(main->statusBar()->currentMessage().contains(QLatin1String("not found")));
    EXPECT_EQ(main->model().instrumentCount(), 0);
}

TEST_F(WindowTest, WithNothingFoundItPointsAtTheResourceField) {
    // With an empty list the library loads but has no instrument to give, which is a different
    // notice from the one for a missing library.
    Configure(nlohmann::json::array());
    const auto main = Open();
    const QString notice = Text(*main, "noticeLabel");
    EXPECT_TRUE(notice.contains(QLatin1String("lists no GPIB-VXI instrument")))
        << notice.toStdString();
    EXPECT_TRUE(notice.contains(QLatin1String("Resource name field")));
    EXPECT_TRUE(main->statusBar()->currentMessage().contains(QLatin1String("all ten functions")));

    // A name typed into the field becomes a row and is asked.
    QSignalSpy ended(main.get(), &MainWindow::searchEnded);
    auto* field = main->findChild<QLineEdit*>(QStringLiteral("resourceEdit"));
    field->setText(QStringLiteral("GPIB-VXI4::4::INSTR"));
    QTest::keyClick(field, Qt::Key_Return);
    // The row is there as soon as the key is handled; only its state has to wait for the search to
    // end. No controller is configured at that name, hence NoAnswer.
    ASSERT_EQ(main->model().instrumentCount(), 1);
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(main->model().row(0).state, window::RowState::NoAnswer);
    EXPECT_FALSE(Text(*main, "noticeLabel").contains(QLatin1String("lists no GPIB-VXI")));
}

TEST_F(WindowTest, ARestoreShowsItsChangesAndWritesOnlyWhenConfirmed) {
    // The second controller, at logical address 1, is the target and sits in row 1 of the model.
    Configure(nlohmann::json::array({{{"board", 0}, {"la", 0}}, {{"board", 0}, {"la", 1}}}));
    const auto main = Open();
    ASSERT_EQ(main->model().instrumentCount(), 2);
    const QString target = QStringLiteral("GPIB-VXI0::1::INSTR");

    QString asked;
    bool keepOffered = false;
    // Runs when the event loop next turns, which is inside the wait below, so the polling is in
    // place when the question comes up.
    QTimer::singleShot(0, [&] {
        // The preview ends in the question; answer it with Write.
        QTimer* poll = new QTimer(main.get());
        // poll is captured by value, since the local pointer is gone when the outer lambda
        // returns. The rest are the test's own locals, alive until it ends.
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            auto* box =
                qobject_cast<window::RestoreConfirmation*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            poll->stop();
            asked = windowtest::ConfirmationText(*box);
            // Text and check box are read before the click, which closes the dialog. isVisible()
            // can be used here because the dialog is really on screen.
            keepOffered = box->findChild<QCheckBox*>(QStringLiteral("keepCheck"))->isVisible();
            box->findChild<QPushButton*>(QStringLiteral("writeButton"))->click();
        });
        poll->start(20);
    });
    // One spy serves both operations: the preview's end is its first signal and the restore's its
    // second.
    QSignalSpy ended(main.get(), &MainWindow::operationEnded);
    ASSERT_TRUE(
        main->StartOperation({OperationKind::Preview, target, QStringLiteral("/t/a.json")}));
    // Checked before any wait, while the preview is still under way and the row is busy.
    EXPECT_FALSE(main->model().row(1).busy.isEmpty()) << "the row says what runs on it";

    // A second operation on the busy controller is refused, in the window.
    EXPECT_FALSE(main->StartOperation({OperationKind::Save, target, QStringLiteral("/t/b.json")}));
    // A preview is what runs, but the message calls it Restore, the operation the user asked for.
    EXPECT_EQ(Text(*main, "outcomeLabel").toStdString(),
              "GPIB-VXI0::1::INSTR is busy in this window (Restore); wait until it ends.");

    ASSERT_TRUE(ended.wait(20000));
    EXPECT_TRUE(
        asked.contains(QLatin1String("Write the configuration of a.json to " + target.toLatin1())))
        << asked.toStdString();
    // The controller's own value comes first and the file's second: address 1 would become 0.
    EXPECT_TRUE(asked.contains(QLatin1String("VXI | Logical Address | 1 | 0")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(
        QLatin1String("1 field changes; its VXI logical address and GPIB primary address are "
                      "taken from the file.")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(QLatin1String(": the file was read from another")))
        << asked.toStdString();
    EXPECT_FALSE(asked.contains(QLatin1String("warning:"), Qt::CaseInsensitive));
    EXPECT_TRUE(keepOffered);
    // wait() counts only signals that arrive during the call, so this is the end of the restore,
    // after the preview's.
    ASSERT_TRUE(ended.wait(20000)) << "the restore itself";
    // The test itself started only a preview; the kind of the last request shows that the window
    // went on to the restore after Write.
    const auto request = ended.last().at(0).value<window::OperationRequest>();
    EXPECT_EQ(request.kind, OperationKind::Restore);
    EXPECT_TRUE(Text(*main, "outcomeLabel")
                    .startsWith(QLatin1String("Written and verified: GPIB-VXI0::1::INSTR")))
        << Text(*main, "outcomeLabel").toStdString();
    EXPECT_EQ(main->findChild<QProgressBar*>(QStringLiteral("operationProgress"))->value(), 1000);
    EXPECT_TRUE(main->model().row(1).busy.isEmpty());
}

TEST_F(WindowTest, ACompareShowsItsDifferencesAsATable) {
    Configure(nlohmann::json::array({{{"board", 0}, {"la", 0}}}));
    const auto main = Open();
    QSignalSpy ended(main.get(), &MainWindow::operationEnded);
    ASSERT_TRUE(main->StartOperation({OperationKind::Compare, QStringLiteral("GPIB-VXI0::0::INSTR"),
                                      QStringLiteral("/t/a.json")}));
    ASSERT_TRUE(ended.wait(20000));
    const auto* table = main->findChild<QTableWidget*>(QStringLiteral("changesTable"));
    ASSERT_TRUE(table->isVisible());
    ASSERT_EQ(table->rowCount(), 1);
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column) {
        // Header and cell are joined as one pair per column, so a single comparison covers the
        // order of the columns, their titles and their values.
        cells << table->horizontalHeaderItem(column)->text() + "=" + table->item(0, column)->text();
    }
    EXPECT_EQ(cells.join(", ").toStdString(),
              "Controller=GPIB-VXI0::0::INSTR, Page=GPIB, Field=GPIB Primary Address, "
              "In the file=1, On the controller=2");
    EXPECT_FALSE(Text(*main, "outcomeLabel").contains(QLatin1String(" -> ")))
        << "the changes are in the table, not in lines of text";

    // The next outcome without changes takes the table away.
    ASSERT_TRUE(main->StartOperation(
        {OperationKind::Save, QStringLiteral("GPIB-VXI0::0::INSTR"), QStringLiteral("/t/b.json")}));
    ASSERT_TRUE(ended.wait(20000));
    // The same table widget is kept and hidden, which is why the pointer found earlier still
    // serves.
    EXPECT_FALSE(table->isVisible());
}

TEST_F(WindowTest, TabFollowsTheScreenFromTheListDown) {
    Configure(nlohmann::json::array({{{"board", 0}, {"la", 0}}}));
    const auto main = Open();
    // Without an active window focusWidget() may be null, and the loop below uses it unchecked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    main->findChild<QWidget*>(QStringLiteral("instrumentView"))->setFocus();
    QStringList order;
    // Each pass notes the focused widget and then moves on, so nine passes give the nine names
    // expected. Tab skips disabled widgets, so every button named must be enabled, with one
    // controller in the list.
    for (int i = 0; i < 9; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order.join(' ').toStdString(),
              "instrumentView resourceEdit addButton configureButton showButton saveButton "
              "restoreButton compareButton refreshButton");
}

TEST_F(WindowTest, ItsSizeIsKeptBetweenRuns) {
    Configure(nlohmann::json::array());
    {
        // The inner block destroys the first window before the second opens, so the size can only
        // come from what was stored.
        const auto first = Open();
        first->resize(731, 517);
        first->close();
    }
    const auto second = Open();
    // An odd size such as 731 by 517 is unlikely to be a default, so a match means it was
    // restored.
    EXPECT_EQ(second->size(), QSize(731, 517));
}

} // namespace
