#include "main_window.h"

#include "interface_list.h"
#include "operation_runner.h"
#include "progress_delegate.h"
#include "search_job.h"
#include "ui_main_window.h"

#include "cli/outside_text.h"
#include "cli/rack.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>

#include <algorithm>
#include <utility>

namespace window {

namespace {

// The settings: $XDG_CONFIG_HOME/tessel/quillon.conf.
constexpr const char* kOrganization = "tessel";
constexpr const char* kApplication = "quillon";
constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kFolderKey = "files/lastFolder";
constexpr const char* kFileFilter = "Configuration backups (*.json);;All files (*)";
// The children that run at once; more wait for one to end.
constexpr std::size_t kMaxChildren = 32;
// How often the window looks whether it can close after a signal.
constexpr int kEndPollMs = 50;

// What the row's status says an operation on it is doing.
QString BusyText(OperationKind kind, const QString& step) {
    static const char* const kVerbs[] = {"saving", "reading the changes", "restoring", "comparing"};
    return QStringLiteral("%1: %2").arg(QLatin1String(kVerbs[static_cast<int>(kind)]),
                                        step.toLower());
}

// The outcome sentence with the warnings and changes below it.
QString DetailedSentence(const OperationRequest& request, const OperationOutcome& outcome) {
    QString text = OutcomeSentence(request, outcome);
    for (const QString& warning : outcome.warnings) {
        text += QStringLiteral("\nWarning: ") + warning;
    }
    for (const FieldChangeText& change : outcome.changes) {
        text += QStringLiteral("\n  ") + ChangeText(change);
    }
    return text;
}

// "gpib-vxi0-1.json" for GPIB-VXI0::1::INSTR: the name a backup of it is offered.
QString SuggestedFile(const QString& resource) {
    QString name = resource.toLower();
    name.remove(QStringLiteral("::instr"));
    name.replace(QStringLiteral("::"), QStringLiteral("-"));
    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9._-]")), QStringLiteral("_"));
    return name + QStringLiteral(".json");
}

QString JoinMissing(const std::vector<std::string>& missing) {
    QStringList names;
    for (const std::string& name : missing) {
        names << QString::fromStdString(name);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

MainWindow::MainWindow(WindowOptions options, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()), options_(std::move(options)),
      module_(options_.modulePath), search_(std::make_unique<SearchJob>(options_.visaLibrary)) {
    ui_->setupUi(this);
    ui_->instrumentView->setModel(&model_);
    ui_->instrumentView->setItemDelegateForColumn(InstrumentModel::kOperation,
                                                  new ProgressDelegate(ui_->instrumentView));
    ui_->instrumentView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui_->instrumentView->horizontalHeader()->setStretchLastSection(true);
    ui_->noticeLabel->hide();
    ui_->stepLabel->setText(QStringLiteral("No operation under way"));

    // The menus hold every action with its shortcut; the buttons the same with mnemonics.
    struct ActionEntry {
        const char* menu;
        const char* text;
        QKeySequence shortcut;
        void (MainWindow::*slot)();
        QPushButton* button;
    };
    const ActionEntry actions[] = {
        {"&File", "&Save Configuration...", QKeySequence::Save, &MainWindow::Save, ui_->saveButton},
        {"&File", "Res&tore Configuration...", QKeySequence(Qt::CTRL | Qt::Key_R),
         &MainWindow::Restore, ui_->restoreButton},
        {"&File", "Co&mpare with File...", QKeySequence(Qt::CTRL | Qt::Key_D), &MainWindow::Compare,
         ui_->compareButton},
        {"&Instrument", "&Configure...", QKeySequence(Qt::CTRL | Qt::Key_Return),
         &MainWindow::Configure, ui_->configureButton},
        {"&Instrument", "&Refresh", QKeySequence(Qt::Key_F5), &MainWindow::Refresh,
         ui_->refreshButton},
    };
    std::map<QString, QMenu*> menus;
    for (const ActionEntry& entry : actions) {
        QMenu*& menu = menus[QString::fromLatin1(entry.menu)];
        if (menu == nullptr) {
            menu = menuBar()->addMenu(QString::fromLatin1(entry.menu));
        }
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        action->setShortcut(entry.shortcut);
        connect(action, &QAction::triggered, this, entry.slot);
        connect(entry.button, &QPushButton::clicked, this, entry.slot);
    }
    menus[QStringLiteral("&File")]->addSeparator();
    QAction* quit = menus[QStringLiteral("&File")]->addAction(QStringLiteral("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    // Enter or a double click on a row configures it.
    connect(ui_->instrumentView, &QAbstractItemView::activated, this, &MainWindow::Configure);
    connect(ui_->instrumentView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::UpdateActions);
    connect(&model_, &QAbstractItemModel::dataChanged, this, &MainWindow::UpdateActions);
    connect(&model_, &QAbstractItemModel::modelReset, this, &MainWindow::UpdateActions);
    connect(ui_->resourceEdit, &QLineEdit::returnPressed, this, &MainWindow::AddTyped);
    connect(ui_->addButton, &QPushButton::clicked, this, &MainWindow::AddTyped);

    connect(search_.get(), &SearchJob::libraryReported, this, &MainWindow::OnLibrary);
    connect(search_.get(), &SearchJob::answered, this, &MainWindow::OnAnswer);
    connect(search_.get(), &SearchJob::finished, this, &MainWindow::OnSearchEnded);

    ender_.setInterval(kEndPollMs);
    connect(&ender_, &QTimer::timeout, this, &MainWindow::EndIfDone);

    const QSettings settings{QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication)};
    restoreGeometry(settings.value(QLatin1String(kGeometryKey)).toByteArray());
    UpdateActions();
    Refresh();
}

MainWindow::~MainWindow() = default;

bool MainWindow::searching() const {
    return search_->running();
}

void MainWindow::Refresh() {
    if (search_->running()) {
        refreshAgain_ = true;
        return;
    }
    std::vector<InstrumentModel::Interface> interfaces;
    std::string problem;
    interfaceProblem_.clear();
    if (!ListGpibInterfaces(options_.driverLibrary, &interfaces, &problem)) {
        interfaceProblem_ = QString::fromStdString(problem);
    }
    model_.SetInterfaces(interfaces);
    std::vector<std::string> typed;
    for (int i = 0; i < model_.rowCount(); ++i) {
        if (model_.row(i).typed) {
            typed.push_back(model_.row(i).resource.toStdString());
        }
    }
    statusBar()->showMessage(QStringLiteral("Searching for GPIB-VXI instruments..."));
    search_->Search(typed);
}

void MainWindow::OnLibrary(const cli::VisaLibraryReport& report,
                           const std::vector<std::string>& listed) {
    library_ = report;
    libraryKnown_ = true;
    model_.SetListed(report.usable() ? listed : std::vector<std::string>{});
    QString text = QStringLiteral("VISA library %1").arg(QString::fromStdString(report.name));
    if (!report.loaded) {
        text += QStringLiteral(": not found");
    } else {
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(report.path));
        if (!report.manufacturer.empty()) {
            text += QStringLiteral(", %1").arg(
                QString::fromStdString(cli::EscapeControls(report.manufacturer)));
        }
        if (!report.version.empty()) {
            text += QStringLiteral(" %1").arg(QString::fromStdString(report.version));
        }
        text += report.missing.empty()
                    ? QStringLiteral(", all ten functions")
                    : QStringLiteral(", lacks %1").arg(JoinMissing(report.missing));
    }
    statusBar()->showMessage(text);
    ShowNotice();
}

void MainWindow::OnAnswer(const cli::InstrumentAnswer& answer) {
    model_.SetAnswer(answer);
}

void MainWindow::OnSearchEnded() {
    ShowNotice();
    if (ui_->instrumentView->currentIndex().row() < 0 && model_.rowCount() > 0) {
        ui_->instrumentView->selectRow(0);
    }
    UpdateActions();
    emit searchEnded();
    if (refreshAgain_) {
        refreshAgain_ = false;
        Refresh();
        return;
    }
    if (!identifyAfterSearch_.empty()) {
        search_->Identify(std::exchange(identifyAfterSearch_, {}));
        return;
    }
    if (!configureAfterSearch_.isEmpty()) {
        const QString resource = std::exchange(configureAfterSearch_, {});
        if (const std::optional<int> at = model_.Find(RowKind::Instrument, resource)) {
            ui_->instrumentView->selectRow(*at);
            Configure();
        }
    }
}

void MainWindow::ShowNotice() {
    QString notice;
    if (libraryKnown_ && !library_.loaded) {
        notice = QStringLiteral(
                     "There is no VISA library: %1 could not be loaded (%2).\n"
                     "Install a VISA library that puts %1 on the library search path (or in "
                     "/etc/ld.so.conf.d), or start quillon with LD_LIBRARY_PATH naming the folder "
                     "that holds it; a library of another name or folder is named with "
                     "quillon --visa-library PATH or the key visa-library in "
                     "~/.config/tessel/libraries.conf. Then press Refresh (F5).")
                     .arg(QString::fromStdString(library_.name),
                          QString::fromStdString(library_.loadError));
    } else if (libraryKnown_ && !library_.missing.empty()) {
        notice = QStringLiteral("The VISA library %1 (%2) lacks %3: the module cannot use it. "
                                "Install a complete VISA library, then press Refresh (F5).")
                     .arg(QString::fromStdString(library_.name),
                          QString::fromStdString(library_.path), JoinMissing(library_.missing));
    } else if (libraryKnown_ && !library_.searchProblem.empty()) {
        notice = QStringLiteral("The VISA library could not search for instruments: %1. "
                                "Press Refresh (F5) to try again.")
                     .arg(QString::fromStdString(library_.searchProblem));
    } else if (libraryKnown_ && !search_->running() && model_.instrumentCount() == 0) {
        notice = QStringLiteral("The VISA library lists no GPIB-VXI instrument (%1). Check that "
                                "the controller is powered and connected and press Refresh (F5), "
                                "or type its resource name or alias in the Resource name field "
                                "below.")
                     .arg(QLatin1String(cli::kGpibVxiPattern));
    }
    if (!interfaceProblem_.isEmpty()) {
        notice += (notice.isEmpty() ? QString() : QStringLiteral("\n")) +
                  QStringLiteral("No GPIB interfaces are listed: %1.").arg(interfaceProblem_);
    }
    ui_->noticeLabel->setText(notice);
    ui_->noticeLabel->setVisible(!notice.isEmpty());
}

const InstrumentRow* MainWindow::Selected(bool forOperation) {
    const int at = ui_->instrumentView->currentIndex().row();
    if (at < 0 || at >= model_.rowCount()) {
        ShowOutcome(QStringLiteral("Choose an instrument in the list first."), false);
        return nullptr;
    }
    const InstrumentRow& row = model_.row(at);
    const QString why = WhyNot(row, forOperation);
    if (why.isEmpty()) {
        return &row;
    }
    ShowOutcome(why, false);
    return nullptr;
}

QStringList MainWindow::SelectedForOperation() {
    std::vector<int> rows;
    for (const QModelIndex& index : ui_->instrumentView->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    if (rows.size() < 2) {
        const InstrumentRow* row = Selected(true);
        return row != nullptr ? QStringList{row->resource} : QStringList{};
    }
    std::sort(rows.begin(), rows.end());
    QStringList resources;
    QStringList refusals;
    for (const int at : rows) {
        const QString why = WhyNot(model_.row(at), true);
        if (why.isEmpty()) {
            resources << model_.row(at).resource;
        } else {
            refusals << why;
        }
    }
    if (!refusals.isEmpty()) {
        ShowOutcome(refusals.join(QLatin1Char('\n')), false);
        return {};
    }
    return resources;
}

QString MainWindow::WhyNot(const InstrumentRow& row, bool forOperation) {
    const bool can =
        forOperation ? InstrumentModel::CanOperate(row) : InstrumentModel::CanConfigure(row);
    if (can) {
        return {};
    }
    QString why;
    if (!row.busy.isEmpty()) {
        why = QStringLiteral("%1 is busy (%2); wait until it ends.").arg(row.resource, row.busy);
    } else if (forOperation && row.kind == RowKind::Interface) {
        why = QStringLiteral("%1 is a GPIB interface: it has no configuration to save, restore "
                             "or compare; Configure hands it to the GPIB driver's utility.")
                  .arg(row.resource);
    } else {
        why = QStringLiteral("%1 %2.").arg(row.resource, InstrumentModel::StatusText(row));
    }
    return why;
}

void MainWindow::Configure() {
    if (configuring_) {
        return;
    }
    const int at = ui_->instrumentView->currentIndex().row();
    if (at >= 0 && at < model_.rowCount() && model_.row(at).state == RowState::Identifying &&
        model_.row(at).busy.isEmpty()) {
        // Configured as soon as its identification has arrived.
        configureAfterSearch_ = model_.row(at).resource;
        ShowOutcome(QStringLiteral("%1 is being identified; its sheet opens when it has answered.")
                        .arg(model_.row(at).resource),
                    true);
        return;
    }
    const InstrumentRow* row = Selected(false);
    if (row == nullptr) {
        return;
    }
    const InstrumentRow chosen = *row;
    configuring_ = true;
    UpdateActions();
    activateWindow();
    const ConfigureResult result = chosen.kind == RowKind::Interface
                                       ? module_.ConfigureInterface(chosen.key)
                                       : module_.ConfigureInstrument(chosen.resource.toStdString());
    configuring_ = false;
    activateWindow();
    raise();
    if (!result.called) {
        ShowOutcome(
            QStringLiteral("%1 was not configured: %2.").arg(chosen.resource, result.problem),
            false);
    } else if (!result.leftConfigMode) {
        ShowOutcome(QStringLiteral("%1 may still be in configuration mode: the close step failed.")
                        .arg(chosen.resource),
                    false);
    } else if (chosen.kind == RowKind::Interface) {
        ShowOutcome(QStringLiteral("The GPIB driver's utility for %1 returned %2.")
                        .arg(chosen.resource)
                        .arg(result.result),
                    result.result == 0);
    } else {
        ShowOutcome(result.result == 0
                        ? QStringLiteral("The configuration of %1 is closed.").arg(chosen.resource)
                        : QStringLiteral("%1 could not be configured (the message said why).")
                              .arg(chosen.resource),
                    result.result == 0);
    }
    if (chosen.kind == RowKind::Instrument && endSignal_ == 0) {
        Identify(chosen.resource);
    }
    UpdateActions();
}

void MainWindow::Identify(const QString& resource) {
    model_.SetIdentifying(resource);
    if (search_->running()) {
        identifyAfterSearch_.push_back(resource.toStdString());
        return;
    }
    search_->Identify({resource.toStdString()});
}

void MainWindow::AddTyped() {
    const QString name = ui_->resourceEdit->text().trimmed();
    if (name.isEmpty()) {
        ShowOutcome(QStringLiteral("Type a VISA resource name or alias in the Resource name "
                                   "field, then press Enter."),
                    false);
        ui_->resourceEdit->setFocus();
        return;
    }
    const int at = model_.AddTyped(name);
    ui_->instrumentView->selectRow(at);
    ui_->resourceEdit->clear();
    ShowNotice();
    Identify(name);
    ui_->instrumentView->setFocus();
}

QString MainWindow::AskFile(const QString& caption, bool forSaving, const QString& suggested) {
    QSettings settings{QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication)};
    const QString folder = settings.value(QLatin1String(kFolderKey), QDir::homePath()).toString();
    QFileDialog dialog(this, caption, folder, QLatin1String(kFileFilter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (forSaving) {
        dialog.setDefaultSuffix(QStringLiteral("json"));
        dialog.selectFile(suggested);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    QString file = dialog.selectedFiles().front();
    settings.setValue(QLatin1String(kFolderKey), QFileInfo(file).absolutePath());
    return file;
}

void MainWindow::Save() {
    const QStringList resources = SelectedForOperation();
    if (resources.size() > 1) {
        QSettings settings{QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication)};
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Save Configurations of %1 Controllers").arg(resources.size()),
            settings.value(QLatin1String(kFolderKey), QDir::homePath()).toString(),
            QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        if (!folder.isEmpty()) {
            settings.setValue(QLatin1String(kFolderKey), folder);
            StartSaves(resources, folder);
        }
        return;
    }
    if (resources.isEmpty()) {
        return;
    }
    const QString& resource = resources.front();
    const QString file = AskFile(QStringLiteral("Save Configuration of %1").arg(resource), true,
                                 SuggestedFile(resource));
    if (!file.isEmpty()) {
        StartOperation({OperationKind::Save, resource, file, false});
    }
}

void MainWindow::Restore() {
    const QStringList resources = SelectedForOperation();
    if (resources.isEmpty()) {
        return;
    }
    const QString targets = resources.size() == 1
                                ? resources.front()
                                : QStringLiteral("%1 Controllers").arg(resources.size());
    const QString file =
        AskFile(QStringLiteral("Restore Configuration to %1").arg(targets), false, {});
    if (!file.isEmpty()) {
        StartRestore(resources, file);
    }
}

void MainWindow::Compare() {
    const InstrumentRow* row = Selected(true);
    if (row == nullptr) {
        return;
    }
    const QString resource = row->resource;
    const QString file = AskFile(QStringLiteral("Compare %1 with File").arg(resource), false, {});
    if (!file.isEmpty()) {
        StartOperation({OperationKind::Compare, resource, file, false});
    }
}

bool MainWindow::AnyBusy(const QStringList& resources) {
    for (const QString& resource : resources) {
        if (runners_.count(resource) != 0) {
            ShowOutcome(QStringLiteral("%1 is busy with another operation; wait until it ends.")
                            .arg(resource),
                        false);
            return true;
        }
    }
    return false;
}

int MainWindow::NewBatch(const QString& file, const QStringList& resources) {
    Batch& batch = batches_[++lastBatch_];
    batch.file = file;
    batch.resources = resources;
    batch.pending = static_cast<int>(resources.size());
    return lastBatch_;
}

bool MainWindow::StartRestore(const QStringList& resources, const QString& file) {
    if (resources.isEmpty() || endSignal_ != 0 || AnyBusy(resources)) {
        return false;
    }
    const int batch = NewBatch(file, resources);
    for (const QString& resource : resources) {
        StartOperation({OperationKind::Preview, resource, file, false, batch});
    }
    return true;
}

bool MainWindow::StartSaves(const QStringList& resources, const QString& folder) {
    if (resources.isEmpty() || endSignal_ != 0 || AnyBusy(resources)) {
        return false;
    }
    const int batch = NewBatch(folder, resources);
    for (const QString& resource : resources) {
        const QString file = QDir(folder).filePath(
            QString::fromStdString(cli::BackupFileName(resource.toStdString())));
        StartOperation({OperationKind::Save, resource, file, false, batch});
    }
    return true;
}

bool MainWindow::StartOperation(const OperationRequest& request) {
    if (request.batch == 0 && request.kind == OperationKind::Preview) {
        return StartRestore({request.resource}, request.file);
    }
    if (endSignal_ != 0 || AnyBusy({request.resource})) {
        return false;
    }
    auto runner = std::make_unique<OperationRunner>(options_.program, request);
    OperationRunner* started = runner.get();
    connect(started, &OperationRunner::progressed, this,
            [this, started](const OperationStep& step) { OnStep(started, step); });
    connect(started, &OperationRunner::finished, this,
            [this, started](const OperationOutcome& outcome) { OnEnded(started, outcome); });
    runners_[request.resource] = std::move(runner);
    model_.SetOutcome(request.resource, {}, {}, true);
    ui_->outcomeLabel->clear();
    if (runners_.size() - waiting_.size() > kMaxChildren) {
        waiting_.push_back(started);
        model_.SetBusy(request.resource, BusyText(request.kind, QStringLiteral("waiting")));
        model_.SetProgress(request.resource, 0);
    } else {
        Launch(started);
    }
    UpdateActions();
    return true;
}

void MainWindow::Launch(OperationRunner* runner) {
    shown_ = runner;
    runner->Start();
}

void MainWindow::OnStep(const OperationRunner* runner, const OperationStep& step) {
    model_.SetBusy(runner->request().resource, BusyText(runner->request().kind, step.text));
    model_.SetProgress(runner->request().resource, step.permille);
    if (runner == shown_) {
        ui_->stepLabel->setText(
            QStringLiteral("%1: %2").arg(runner->request().resource, step.text));
        ui_->operationProgress->setValue(step.permille);
    }
}

void MainWindow::OnEnded(OperationRunner* runner, const OperationOutcome& outcome) {
    const OperationRequest request = runner->request();
    model_.SetBusy(request.resource, {});
    model_.SetProgress(request.resource, -1);
    if (runner == shown_) {
        shown_ = nullptr;
        ui_->operationProgress->setValue(ui_->operationProgress->maximum());
        ui_->stepLabel->setText(QStringLiteral("%1: done").arg(request.resource));
    }
    // The runner goes once its signal has returned.
    runners_.at(request.resource).release()->deleteLater();
    runners_.erase(request.resource);
    if (!waiting_.empty() && endSignal_ == 0) {
        Launch(waiting_.front());
        waiting_.pop_front();
    }
    UpdateActions();

    const bool preview =
        request.kind == OperationKind::Preview && outcome.outcome == QLatin1String("dry run");
    if (!preview) {
        model_.SetOutcome(request.resource, outcome.outcome, OutcomeSentence(request, outcome),
                          OutcomeIsSuccess(outcome));
    }
    if (request.batch != 0) {
        EndedInBatch(request, outcome);
    } else {
        ShowOutcome(DetailedSentence(request, outcome), OutcomeIsSuccess(outcome));
    }
    if (request.kind == OperationKind::Restore && endSignal_ == 0) {
        Identify(request.resource);
    }
    emit operationEnded(request, outcome);
}

void MainWindow::EndedInBatch(const OperationRequest& request, const OperationOutcome& outcome) {
    const auto found = batches_.find(request.batch);
    if (found == batches_.end()) {
        return;
    }
    Batch& batch = found->second;
    if (request.kind == OperationKind::Preview) {
        batch.previews[request.resource] = outcome;
    }
    if (request.kind != OperationKind::Preview || outcome.outcome != QLatin1String("dry run")) {
        batch.sentences[request.resource] = DetailedSentence(request, outcome);
        batch.allGood = batch.allGood && OutcomeIsSuccess(outcome);
    }
    if (--batch.pending > 0) {
        if (request.kind != OperationKind::Preview) {
            ShowBatch(batch);
        }
        return;
    }
    if (request.kind == OperationKind::Preview && endSignal_ == 0) {
        ConfirmRestore(request.batch);
        return;
    }
    ShowBatch(batch);
    batches_.erase(found);
}

void MainWindow::ShowBatch(const Batch& batch) {
    QStringList lines;
    for (const QString& resource : batch.resources) {
        const auto sentence = batch.sentences.find(resource);
        if (sentence != batch.sentences.end()) {
            lines << sentence->second;
        }
    }
    ShowOutcome(lines.join(QLatin1Char('\n')), batch.allGood);
}

void MainWindow::ConfirmRestore(int id) {
    Batch& batch = batches_.at(id);
    QStringList targets;
    bool warned = false;
    QString details;
    for (const QString& resource : batch.resources) {
        const OperationOutcome& outcome = batch.previews[resource];
        if (outcome.outcome != QLatin1String("dry run")) {
            continue;
        }
        targets << resource;
        warned = warned || !outcome.warnings.isEmpty();
        for (const QString& warning : outcome.warnings) {
            details += QStringLiteral("Warning: ") + warning + QStringLiteral("\n\n");
        }
        details += QStringLiteral("Changes to %1:\n").arg(resource);
        for (const FieldChangeText& change : outcome.changes) {
            details += QStringLiteral("  ") + ChangeText(change) + QLatin1Char('\n');
        }
        details += QLatin1Char('\n');
    }
    if (targets.isEmpty()) {
        // Each had nothing to write or failed: its row says so.
        ShowBatch(batch);
        batches_.erase(id);
        return;
    }
    const QString names = targets.join(QStringLiteral(", "));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Restore Configuration"),
                    QStringLiteral("Write the configuration of %1 to %2?")
                        .arg(QFileInfo(batch.file).fileName(), names),
                    QMessageBox::NoButton, this);
    box.setInformativeText(details.trimmed());
    QPushButton* write = box.addButton(QStringLiteral("&Write"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(write);
    QCheckBox keep(
        targets.size() == 1
            ? QStringLiteral("&Keep %1's own VXI logical address and GPIB primary address")
                  .arg(names)
            : QStringLiteral("&Keep each controller's own VXI logical address and GPIB primary "
                             "address"));
    if (warned) {
        box.setCheckBox(&keep);
    }
    box.exec();
    activateWindow();
    // The batch may have gone while the question was up (a signal).
    const auto found = batches_.find(id);
    if (found == batches_.end()) {
        return;
    }
    if (box.clickedButton() != write || endSignal_ != 0) {
        QString text = QStringLiteral("Not restored: nothing was written to %1.").arg(names);
        for (const auto& [resource, sentence] : found->second.sentences) {
            text += QLatin1Char('\n') + sentence;
        }
        ShowOutcome(text, true);
        batches_.erase(found);
        return;
    }
    found->second.pending = static_cast<int>(targets.size());
    for (const QString& resource : targets) {
        StartOperation(
            {OperationKind::Restore, resource, found->second.file, keep.isChecked(), id});
    }
    ShowBatch(found->second);
}

void MainWindow::EndOnSignal(int number) {
    if (endSignal_ != 0) {
        return;
    }
    endSignal_ = number;
    // The operations not started yet are dropped; the running ones end with their close step.
    for (OperationRunner* runner : waiting_) {
        const QString resource = runner->request().resource;
        model_.SetBusy(resource, {});
        model_.SetProgress(resource, -1);
        runners_.erase(resource);
    }
    waiting_.clear();
    for (const auto& [resource, runner] : runners_) {
        runner->Signal(number);
    }
    statusBar()->showMessage(
        runners_.empty() ? QStringLiteral("Stopping on a signal...")
                         : QStringLiteral("Stopping on a signal: waiting for %1 operation(s) to "
                                          "end with their close step...")
                               .arg(runners_.size()));
    ender_.start();
    EndIfDone();
}

void MainWindow::EndIfDone() {
    // Closes once no operation, no sheet and no dialog is left (the signals close those).
    if (endSignal_ == 0 || configuring_ || !runners_.empty() ||
        QApplication::activeModalWidget() != nullptr) {
        return;
    }
    ender_.stop();
    close();
}

void MainWindow::ShowOutcome(const QString& text, bool good) {
    ui_->outcomeLabel->setText(text);
    ui_->outcomeLabel->setStyleSheet(good ? QString() : QStringLiteral("color: #a00000;"));
}

void MainWindow::UpdateActions() {
    // The other actions stay enabled, so that a press on a row they cannot act on says why.
    ui_->configureButton->setEnabled(!configuring_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!runners_.empty() && endSignal_ == 0) {
        QStringList busy;
        for (const auto& [resource, runner] : runners_) {
            busy << resource;
        }
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Quit Quillon"),
            QStringLiteral("An operation is under way on %1. Quit anyway? The operation stops "
                           "after its current step and the controller leaves configuration mode.")
                .arg(busy.join(QStringLiteral(", "))));
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    QSettings settings{QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication)};
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
    runners_.clear();
    QMainWindow::closeEvent(event);
}

} // namespace window
