// The window with the real quillon as its child and the simulated controller's real waits, on
// the offscreen platform: closed during a restore and answered "Yes", the window ends the child
// with SIGTERM, which the child answers with its close step, so the controller is left out of
// configuration mode ("6", STX, both sessions closed) before the window is gone; Show
// Configuration; a search while the window's own child holds a controller.
#include "configuration_view.h"
#include "main_window.h"
#include "window_fixture.h"

#include "cli/backup_file.h"
#include "config/cfg_factory.h"
#include "support/sim_config.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using window::MainWindow;
using window::OperationKind;

const QString kTarget = QStringLiteral("GPIB-VXI0::0::INSTR");

class RealChildTest : public windowtest::SimRack {
protected:
    RealChildTest() {
        testsupport::SimConfig(dir_).Controller(testsupport::SimController(0)).Write();
        // The child binds the simulated library by its plain name.
        testos::SetEnv("LD_LIBRARY_PATH",
                       std::filesystem::path(windowtest::SimVisaPath()).parent_path().string());
    }
    ~RealChildTest() override { testos::UnsetEnv("LD_LIBRARY_PATH"); }

    // A backup of the factory configuration with another logical address: a restore of it
    // writes, so that the child is in its session for seconds.
    std::filesystem::path BackupFile() const {
        CfgRecord record{};
        CfgLoadFactoryDefaults(&record);
        record.logicalAddr = 9;
        cli::Backup backup;
        CfgEncode(&record, backup.image);
        backup.resource = kTarget.toStdString();
        backup.identification = "Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C";
        backup.time = cli::BackupTimeNow();
        const std::filesystem::path file = dir_ / "other.json";
        std::ofstream(file) << cli::BackupToJson(backup);
        return file;
    }

    // The window with the real quillon as its program, the simulated library by its path and
    // no driver library; not shown yet.
    std::unique_ptr<MainWindow> NewWindow() const {
        return std::make_unique<MainWindow>(window::WindowOptions{
            "/nonexistent/libqxgpibconf.so", QString::fromLatin1(TESSEL_QUILLON),
            windowtest::SimVisaPath(), (dir_ / "no-driver" / "libbusifcfg.so").string()});
    }

    bool Sent(const std::string& bytes) const {
        const std::vector<std::string> writes = testsupport::SimWrites(dir_);
        return std::find(writes.begin(), writes.end(), bytes) != writes.end();
    }
};

TEST_F(RealChildTest, ClosedDuringARestoreTheChildEndsWithItsCloseStep) {
    const std::filesystem::path file = BackupFile();
    const std::unique_ptr<MainWindow> main = NewWindow();
    QSignalSpy searched(main.get(), &MainWindow::searchEnded);
    main->show();
    ASSERT_TRUE(searched.wait(20000));
    const std::size_t searchCalls = testsupport::SimTranscript(dir_).size();

    ASSERT_TRUE(main->StartOperation(
        {OperationKind::Restore, kTarget, QString::fromStdString(file.string())}));
    // In configuration mode: the image is requested once the wait of "CONF" is over.
    QTRY_VERIFY_WITH_TIMEOUT(Sent("38"), 20000);

    QString asked;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        poll.stop();
        asked = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    poll.start(20);
    main->close();
    EXPECT_TRUE(asked.contains(QLatin1String("Quit anyway?"))) << asked.toStdString();
    EXPECT_FALSE(main->isVisible());

    // The window waited for the child: its close step is in the transcript already.
    const std::vector<nlohmann::json> calls = testsupport::SimTranscript(dir_);
    ASSERT_GT(calls.size(), searchCalls + 4);
    std::vector<std::string> tail;
    for (auto call = calls.end() - 4; call != calls.end(); ++call) {
        tail.push_back(call->value("function", "") + " " + call->value("bytes", ""));
    }
    EXPECT_EQ(tail, (std::vector<std::string>{"viWrite 36", "viWrite 02", "viClose ", "viClose "}));
}

// The same window and child: Show Configuration reads the controller once and shows every
// field of it by page; what was read saves into a file as it is.
TEST_F(RealChildTest, ShowConfigurationShowsEveryFieldAndSavesWhatWasRead) {
    const std::unique_ptr<MainWindow> main = NewWindow();
    QSignalSpy searched(main.get(), &MainWindow::searchEnded);
    QSignalSpy ended(main.get(), &MainWindow::operationEnded);
    main->show();
    ASSERT_TRUE(searched.wait(20000));
    const std::size_t opens = testsupport::SimTranscript(dir_).size();
    main->ShowConfiguration();
    ASSERT_TRUE(ended.wait(20000));
    auto* view = main->findChild<window::ConfigurationView*>();
    ASSERT_NE(view, nullptr) << main->findChild<QLabel*>("outcomeLabel")->text().toStdString();
    QTRY_VERIFY(view->isVisible());
    EXPECT_EQ(view->windowTitle(), "Configuration of GPIB-VXI0::0::INSTR");
    const auto* table = view->findChild<QTableWidget*>(QStringLiteral("fieldsTable"));
    std::vector<std::string> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* value = table->item(row, 1);
        rows.push_back(table->item(row, 0)->text().toStdString() +
                       (value != nullptr ? " = " + value->text().toStdString() : ""));
    }
    const auto has = [&](const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    EXPECT_TRUE(has("General / VXI")) << "a page's fields under its name";
    EXPECT_TRUE(has("Logical Address = 0"));
    EXPECT_TRUE(has("Advanced / pSOS"));
    EXPECT_GT(rows.size(), 60U) << "every field";
    // One read: one session opened and closed.
    const std::vector<nlohmann::json> calls = testsupport::SimTranscript(dir_);
    EXPECT_EQ(std::count_if(calls.begin() + static_cast<std::ptrdiff_t>(opens), calls.end(),
                            [](const nlohmann::json& c) { return c.value("bytes", "") == "38"; }),
              1);

    const std::filesystem::path saved = dir_ / "shown.json";
    QString error;
    ASSERT_TRUE(view->SaveTo(QString::fromStdString(saved.string()), &error))
        << error.toStdString();
    cli::Backup backup;
    std::string text;
    std::getline(std::ifstream(saved), text, '\0');
    std::string why;
    std::vector<std::string> notes;
    ASSERT_TRUE(cli::BackupFromJson(text, &backup, &why, &notes)) << why;
    EXPECT_EQ(backup.resource, "GPIB-VXI0::0::INSTR");
    view->close();
}

// The same window and child: a search while the window's own child holds the controller finds
// it locked, and the row keeps what it knows of the controller instead of calling it another
// session's.
TEST_F(RealChildTest, ARefreshDuringAnOperationKeepsTheRowsIdentity) {
    const std::unique_ptr<MainWindow> main = NewWindow();
    QSignalSpy searched(main.get(), &MainWindow::searchEnded);
    QSignalSpy ended(main.get(), &MainWindow::operationEnded);
    main->show();
    ASSERT_TRUE(searched.wait(20000));
    ASSERT_EQ(main->model().row(0).answer.serial, "SIM00000");

    ASSERT_TRUE(main->StartOperation(
        {OperationKind::Save, kTarget, QString::fromStdString((dir_ / "saved.json").string())}));
    QTRY_VERIFY_WITH_TIMEOUT(Sent("38"), 20000);
    main->Refresh();
    ASSERT_TRUE(searched.wait(20000));
    const window::InstrumentRow& row = main->model().row(0);
    EXPECT_EQ(row.answer.serial, "SIM00000") << "the row lost its identity";
    EXPECT_NE(row.state, window::RowState::InUse);
    EXPECT_EQ(window::InstrumentModel::StatusText(row).left(7), "saving:")
        << window::InstrumentModel::StatusText(row).toStdString();
    ASSERT_TRUE(ended.wait(20000));
}

} // namespace
