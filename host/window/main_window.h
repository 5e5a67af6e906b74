// The Quillon window: the instruments the VISA library finds and the GPIB interfaces the
// driver library names, configured on the module's sheets, and their configurations saved,
// restored and compared by child quillon processes, with the step and progress shown.
#pragma once

#include "instrument_list.h"
#include "module_host/module_host.h"
#include "operation.h"
#include "operations.h"
#include "outcome_panel.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <string>

namespace Ui {
class MainWindow;
}

namespace window {

struct WindowOptions {
    std::string modulePath;    // the configuration module; empty for the default
    QString program;           // the quillon that runs the operations
    std::string visaLibrary;   // the VISA library's file name
    std::string driverLibrary; // the GPIB driver configuration library's file name
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(WindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    InstrumentModel& model() { return list_->model(); }
    // Searches again (F5): the library, its instruments and the interfaces.
    void Refresh();
    // The actions, on the selected row.
    void Configure();
    void Save();
    void Restore();
    void Compare();
    // Reads the selected controller and shows every field of it, with Save from there.
    void ShowConfiguration();
    // Adds the name in the resource field as a row and identifies it.
    void AddTyped();
    // Starts an operation without a file dialog (the actions above ask for the file first). A
    // preview is the first half of a restore: its confirmation writes.
    bool StartOperation(const OperationRequest& request);
    // A restore of one file onto several controllers: a preview of each, one confirmation for
    // all, then the writes, each in its own row. False, with the reason shown, when one is busy.
    bool StartRestore(const QStringList& resources, const QString& file);
    // Each controller's configuration saved into folder under the name backup --all gives it.
    bool StartSaves(const QStringList& resources, const QString& folder);
    // The selected rows' resources for an operation (the current row when none is selected),
    // or none with the reason said in the window.
    QStringList SelectedForOperation();
    // A signal the process received: passed on to the operations' children, which end with
    // their close step; the window closes once they and any sheet have ended.
    void EndOnSignal(int number);
    bool operating() const { return !operations_->empty(); }

signals:
    // An operation has ended and its outcome is shown.
    void operationEnded(const window::OperationRequest& request,
                        const window::OperationOutcome& outcome);
    void searchEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnEnded(const OperationRequest& request, const OperationOutcome& outcome);
    void OpenConfigurationView(const OperationRequest& request);
    void EndIfDone();
    void UpdateActions();
    QString AskFile(const QString& caption, bool forSaving, const QString& suggested);

    std::unique_ptr<Ui::MainWindow> ui_;
    WindowOptions options_;
    std::unique_ptr<OutcomePanel> outcome_;
    std::unique_ptr<InstrumentList> list_;
    std::unique_ptr<Operations> operations_;
    module_host::ModuleHost module_;
    QTimer ender_;
    // Where a read for Show Configuration puts its backup until it is shown.
    QTemporaryDir readFolder_;
    bool configuring_ = false;
};

} // namespace window
