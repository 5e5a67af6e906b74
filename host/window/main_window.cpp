#include "main_window.h"

#include "configuration_view.h"
#include "progress_delegate.h"
#include "sheets_summary.h"
#include "ui_main_window.h"

#include "cli/file_io.h"
#include "cli/rack.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>

#include <map>
#include <utility>
#include <vector>

namespace window {

namespace {

// The settings: $XDG_CONFIG_HOME/tessel/quillon.conf.
constexpr const char* kOrganization = "tessel";
constexpr const char* kApplication = "quillon";
constexpr const char* kGeometryKey = "window/geometry";
constexpr const char* kFolderKey = "files/lastFolder";
constexpr const char* kFileFilter = "Configuration backups (*.json);;All files (*)";
// How often the window looks whether it can close after a signal.
constexpr int kEndPollMs = 50;

// "the last session ..." as the start of a sentence.
QString Capitalised(QString text) {
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

} // namespace

MainWindow::MainWindow(WindowOptions options, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()), options_(std::move(options)),
      module_(options_.modulePath) {
    ui_->setupUi(this);
    outcome_ = std::make_unique<OutcomePanel>(ui_->outcomeLabel, ui_->changesTable);
    list_ = std::make_unique<InstrumentList>(
        options_.visaLibrary, options_.driverLibrary,
        InstrumentList::Widgets{ui_->instrumentView, ui_->resourceEdit, ui_->noticeLabel,
                                statusBar()},
        *outcome_, [this](const QString& resource) {
            return operations_ != nullptr && operations_->Busy(resource);
        });
    operations_ = std::make_unique<Operations>(
        options_.program, list_->model(),
        Operations::Widgets{ui_->stepLabel, ui_->operationProgress}, *outcome_, this);
    ui_->instrumentView->setItemDelegateForColumn(InstrumentModel::kOperation,
                                                  new ProgressDelegate(ui_->instrumentView));
    ui_->instrumentView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui_->instrumentView->horizontalHeader()->setStretchLastSection(true);
    ui_->noticeLabel->hide();
    ui_->changesTable->hide();
    ui_->changesTable->horizontalHeader()->setStretchLastSection(true);
    Announce(ui_->stepLabel, QStringLiteral("No operation under way"));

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
        {"&Instrument", "S&how Configuration...", QKeySequence(Qt::CTRL | Qt::Key_I),
         &MainWindow::ShowConfiguration, ui_->showButton},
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
    connect(&list_->model(), &QAbstractItemModel::dataChanged, this, &MainWindow::UpdateActions);
    connect(&list_->model(), &QAbstractItemModel::modelReset, this, &MainWindow::UpdateActions);
    connect(ui_->resourceEdit, &QLineEdit::returnPressed, this, &MainWindow::AddTyped);
    connect(ui_->addButton, &QPushButton::clicked, this, &MainWindow::AddTyped);

    connect(list_.get(), &InstrumentList::searchEnded, this, [this] {
        UpdateActions();
        emit searchEnded();
    });
    connect(list_.get(), &InstrumentList::configureReady, this, &MainWindow::Configure);
    connect(operations_.get(), &Operations::operationEnded, this, &MainWindow::OnEnded);

    ender_.setInterval(kEndPollMs);
    connect(&ender_, &QTimer::timeout, this, &MainWindow::EndIfDone);

    const QSettings settings{QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication)};
    restoreGeometry(settings.value(QLatin1String(kGeometryKey)).toByteArray());
    UpdateActions();
    Refresh();
}

MainWindow::~MainWindow() = default;

void MainWindow::Refresh() {
    list_->Refresh();
}

void MainWindow::AddTyped() {
    list_->AddTyped();
}

QStringList MainWindow::SelectedForOperation() {
    return list_->SelectedForOperation();
}

bool MainWindow::StartOperation(const OperationRequest& request) {
    return operations_->Start(request);
}

bool MainWindow::StartRestore(const QStringList& resources, const QString& file) {
    return operations_->StartRestore(resources, file);
}

bool MainWindow::StartSaves(const QStringList& resources, const QString& folder) {
    return operations_->StartSaves(resources, folder);
}

void MainWindow::OnEnded(const OperationRequest& request, const OperationOutcome& outcome) {
    if (request.batch == 0 && request.kind == OperationKind::Show &&
        outcome.outcome == cli::Outcome::Saved && !operations_->stopping()) {
        OpenConfigurationView(request);
    }
    emit operationEnded(request, outcome);
}

void MainWindow::Configure() {
    if (configuring_) {
        return;
    }
    if (list_->ConfigureWhenIdentified()) {
        return;
    }
    const InstrumentRow* row = list_->Selected(false);
    if (row == nullptr) {
        return;
    }
    const InstrumentRow chosen = *row;
    configuring_ = true;
    UpdateActions();
    activateWindow();
    const module_host::ConfigureResult result =
        chosen.kind == RowKind::Interface
            ? module_.ConfigureInterface(chosen.key)
            : module_.ConfigureInstrument(chosen.resource.toStdString());
    configuring_ = false;
    activateWindow();
    raise();
    if (chosen.kind == RowKind::Interface) {
        // What the driver's utility returns is its own (Cancel gives a result of its own, too):
        // told, not judged.
        outcome_->Show(
            result.called
                ? QStringLiteral("The GPIB driver's utility for %1 ended with result %2.")
                      .arg(chosen.resource)
                      .arg(result.result)
                : QStringLiteral("%1 was not configured: %2.").arg(chosen.resource, result.problem),
            result.called);
    } else {
        bool good = false;
        const QString summary = SheetsSummary(chosen.resource, result, &good);
        // A session that died there before is told first, with the news that it is over.
        const QString before = result.abandoned.isEmpty() || !result.leftConfigMode
                                   ? QString()
                                   : QStringLiteral("%1: %2 has now left configuration mode.\n")
                                         .arg(Capitalised(result.abandoned), chosen.resource);
        outcome_->Show(before + summary, good);
        statusBar()->showMessage(summary);
        std::vector<ControllerChange> changes;
        for (const FieldChangeText& change : SheetsChanges(result)) {
            changes.push_back({chosen.resource, change});
        }
        outcome_->ShowChanges(QStringLiteral("Before"), QStringLiteral("After"), changes);
    }
    UpdateActions();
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
    const QString file =
        AskFile(QStringLiteral("Save Configuration of %1").arg(resource), true,
                QString::fromStdString(cli::BackupFileName(resource.toStdString())));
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

void MainWindow::ShowConfiguration() {
    const InstrumentRow* row = list_->Selected(true);
    if (row == nullptr) {
        return;
    }
    if (!readFolder_.isValid()) {
        outcome_->Show(
            QStringLiteral("No folder for what is read: %1.").arg(readFolder_.errorString()),
            false);
        return;
    }
    const QString resource = row->resource;
    const QString file =
        readFolder_.filePath(QString::fromStdString(cli::BackupFileName(resource.toStdString())));
    StartOperation({OperationKind::Show, resource, file, false});
}

void MainWindow::OpenConfigurationView(const OperationRequest& request) {
    std::string text;
    std::string why;
    QString error;
    auto* view = new ConfigurationView(request.resource, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    const bool read = cli::ReadFile(request.file.toStdString(), &text, &why);
    QFile::remove(request.file);
    if (!read || !view->Load(text, &error)) {
        delete view;
        outcome_->Show(QStringLiteral("The configuration of %1 cannot be shown: %2.")
                           .arg(request.resource, read ? error : QString::fromStdString(why)),
                       false);
        return;
    }
    view->open();
}

void MainWindow::Compare() {
    const InstrumentRow* row = list_->Selected(true);
    if (row == nullptr) {
        return;
    }
    const QString resource = row->resource;
    const QString file = AskFile(QStringLiteral("Compare %1 with File").arg(resource), false, {});
    if (!file.isEmpty()) {
        StartOperation({OperationKind::Compare, resource, file, false});
    }
}

void MainWindow::EndOnSignal(int number) {
    if (operations_->stopping()) {
        return;
    }
    // The operations not started yet are dropped; the running ones end with their close step.
    operations_->Stop(number);
    statusBar()->showMessage(
        operations_->empty()
            ? QStringLiteral("Stopping on a signal...")
            : QStringLiteral("Stopping on a signal: waiting for %1 operation(s) to end with "
                             "their close step...")
                  .arg(operations_->count()));
    ender_.start();
    EndIfDone();
}

void MainWindow::EndIfDone() {
    // Closes once no operation, no sheet and no dialog is left (the signals close those).
    if (!operations_->stopping() || configuring_ || !operations_->empty() ||
        QApplication::activeModalWidget() != nullptr) {
        return;
    }
    ender_.stop();
    close();
}

void MainWindow::UpdateActions() {
    // The other actions stay enabled, so that a press on a row they cannot act on says why.
    ui_->configureButton->setEnabled(!configuring_);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!operations_->empty() && !operations_->stopping()) {
        const QStringList busy = operations_->BusyResources();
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
    operations_->Clear();
    QMainWindow::closeEvent(event);
}

} // namespace window
