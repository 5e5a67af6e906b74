// The Quillon window: the instruments the VISA library finds and the GPIB interfaces the
// driver library names, configured on the module's sheets, and their configurations saved,
// restored and compared by child quillon processes, with the step and progress shown.
#pragma once

#include "instrument_model.h"
#include "module_host/module_host.h"
#include "operation.h"

#include <QMainWindow>
#include <QString>

#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace Ui {
class MainWindow;
}

namespace window {

class OperationRunner;
class SearchJob;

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

    InstrumentModel& model() { return model_; }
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
    bool operating() const { return !runners_.empty(); }

signals:
    // An operation has ended and its outcome is shown.
    void operationEnded(const window::OperationRequest& request,
                        const window::OperationOutcome& outcome);
    void searchEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnLibrary(const cli::VisaLibraryReport& report, const std::vector<std::string>& listed);
    void OnAnswer(const cli::InstrumentAnswer& answer);
    void OnSearchEnded();
    void OnStep(const OperationRunner* runner, const OperationStep& step);
    void OnEnded(OperationRunner* runner, const OperationOutcome& outcome);
    // The step line and the bar from steps_.
    void ShowSteps();
    // Operations started together: the file, the controllers, and what has ended of them.
    struct Batch {
        QString file;
        QStringList resources;
        std::map<QString, OperationOutcome> previews;
        std::map<QString, QString> sentences;
        std::map<QString, OperationOutcome> ended; // the outcomes other than previews
        OperationKind kind = OperationKind::Save;  // what it ended with
        bool allGood = true;
        int pending = 0;
    };
    int NewBatch(const QString& file, const QStringList& resources);
    bool AnyBusy(const QStringList& resources);
    void Launch(OperationRunner* runner);
    void EndedInBatch(const OperationRequest& request, const OperationOutcome& outcome);
    void ConfirmRestore(int batch);
    void ShowBatch(const Batch& batch);
    void OpenConfigurationView(const OperationRequest& request);
    // The changes below the outcome as a table, before and after naming the two value columns;
    // no table when there are none.
    struct ControllerChange {
        QString resource;
        FieldChangeText change;
    };
    void ShowChanges(const QString& before, const QString& after,
                     const std::vector<ControllerChange>& changes);
    void EndIfDone();
    void UpdateActions();
    void ShowNotice();
    void ShowOutcome(const QString& text, bool good);
    // The selected row, or nothing with the reason said in the window.
    const InstrumentRow* Selected(bool forOperation);
    // Why an action cannot act on a row now, empty when it can.
    static QString WhyNot(const InstrumentRow& row, bool forOperation);
    QString AskFile(const QString& caption, bool forSaving, const QString& suggested);
    void Identify(const QString& resource);

    std::unique_ptr<Ui::MainWindow> ui_;
    WindowOptions options_;
    InstrumentModel model_;
    module_host::ModuleHost module_;
    std::unique_ptr<SearchJob> search_;
    std::map<QString, std::unique_ptr<OperationRunner>> runners_;
    std::deque<OperationRunner*> waiting_; // runners not started: as many run at once as fit
    std::map<int, Batch> batches_;
    int lastBatch_ = 0;
    int endSignal_ = 0; // the signal the window is ending on, 0 for none
    QTimer ender_;
    // What each operation is doing, by controller, for the step line: its step, or waiting for
    // the person's answer; gone once it has ended.
    std::map<QString, OperationStep> steps_;
    // Where a read for Show Configuration puts its backup until it is shown.
    QTemporaryDir readFolder_;
    cli::VisaLibraryReport library_;
    bool libraryKnown_ = false;
    QString interfaceProblem_;
    bool refreshAgain_ = false;
    QString configureAfterSearch_;
    std::vector<std::string> identifyAfterSearch_;
    bool configuring_ = false;
};

} // namespace window
