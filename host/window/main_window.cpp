/*
 * Drives the instrument window: it finds instruments and GPIB interfaces, hands a chosen row to
 * the configuration module, and runs saves, restores, comparisons and reads as operations. A
 * search reports through OnLibrary, OnAnswer and OnSearchEnded, which update the model and start
 * what was put off meanwhile. An operation goes from a menu slot through StartOperation to OnStep
 * and OnEnded; runners_ owns its runner by resource, so a resource has one at a time. Several
 * resources share a Batch, and a restore runs as previews, one question, then the writes. Once
 * EndOnSignal has set endSignal_, no new operation starts.
 */
#include "main_window.h"

#include "change_table.h"
#include "configuration_view.h"
#include "interface_list.h"
#include "operation_runner.h"
#include "progress_delegate.h"
#include "restore_confirmation.h"
#include "search_job.h"
#include "sheets_summary.h"
#include "shown_text.h"
#include "ui_main_window.h"

#include "cli/file_io.h"
#include "cli/install_kind.h"
#include "cli/rack.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
#include <QTableWidget>
#include <QTableWidgetItem>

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
// How often the window looks whether it can close after a signal.
constexpr int kEndPollMs = 50;

// What the row's status says an operation on it is doing.
QString BusyText(OperationKind kind, const QString& step) {
    // The kind's number is the index here and in ActionName, so both arrays must follow the order
    // of the OperationKind enumerators, and a new kind needs an entry in each. A queued save reads
    // "saving: waiting".
    static const char* const kVerbs[] = {"saving", "reading the changes", "restoring", "comparing",
                                         "reading"};
    return QStringLiteral("%1: %2").arg(QLatin1String(kVerbs[static_cast<int>(kind)]),
                                        step.toLower());
}

// The action an operation belongs to, as its menu names it.
QString ActionName(OperationKind kind) {
    // The second and third entries are equal because a preview is the first half of a restore.
    static const char* const kNames[] = {"Save", "Restore", "Restore", "Compare", "Show"};
    return QLatin1String(kNames[static_cast<int>(kind)]);
}

// The outcome sentence with the warnings below it; the changes go to the table.
QString DetailedSentence(const OperationRequest& request, const OperationOutcome& outcome) {
    QString text = OutcomeSentence(request, outcome);
    for (const QString& warning : outcome.warnings) {
        text += QStringLiteral("\nWarning: ") + warning;
    }
    return text;
}

// What the table's last two columns hold for an operation's changes.
std::pair<QString, QString> ChangeHeaders(OperationKind kind) {
    // Save and Show also get the second pair; when they bring no changes, ShowChanges hides the
    // table and the headers stay unseen.
    if (kind == OperationKind::Compare) {
        return {QStringLiteral("In the file"), QStringLiteral("On the controller")};
    }
    return {QStringLiteral("On the controller"), QStringLiteral("Written")};
}

// "the last session ..." as the start of a sentence.
QString Capitalised(QString text) {
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

// A label whose text is news: a screen reader reads its text as its name, and hears when it
// changes.
void Announce(QLabel* label, const QString& text) {
    // Text and name are set before the event goes out, since an assistive client answers a name
    // change by asking for the name. The event is sent even when the text is the same as before.
    label->setText(text);
    label->setAccessibleName(text);
    QAccessibleEvent event(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString JoinMissing(const std::vector<std::string>& missing) {
    QStringList names;
    for (const std::string& name : missing) {
        names << QString::fromStdString(name);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

// The parameter is moved into options_, so the members after it read options_ instead. This needs
// options_ to be declared before module_ and search_, because members are initialised in the order
// of their declaration, whatever the order here.
MainWindow::MainWindow(WindowOptions options, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::MainWindow>()), options_(std::move(options)),
      module_(options_.modulePath), search_(std::make_unique<SearchJob>(options_.visaLibrary)) {
    ui_->setupUi(this);
    // The view gets its selection model for this model here, so this must come before the
    // connection to selectionModel() further down.
    ui_->instrumentView->setModel(&model_);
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
        // A reference into the map, so the assignment below keeps the new menu for later entries.
        // Entries with equal menu text share a menu: the three "&File" entries create one. The
        // menu bar follows the first appearance in the array, not the map's sorting.
        QMenu*& menu = menus[QString::fromLatin1(entry.menu)];
        if (menu == nullptr) {
            menu = menuBar()->addMenu(QString::fromLatin1(entry.menu));
        }
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        action->setShortcut(entry.shortcut);
        connect(action, &QAction::triggered, this, entry.slot);
        connect(entry.button, &QPushButton::clicked, this, entry.slot);
    }
    // Quit stands outside the array because it calls the inherited close and has no button. The
    // close still passes through closeEvent, which can refuse it.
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

    // Connected before the Refresh at the end of the constructor starts the first search, so that
    // its reports find their receivers.
    connect(search_.get(), &SearchJob::libraryReported, this, &MainWindow::OnLibrary);
    connect(search_.get(), &SearchJob::answered, this, &MainWindow::OnAnswer);
    connect(search_.get(), &SearchJob::finished, this, &MainWindow::OnSearchEnded);

    ender_.setInterval(kEndPollMs);
    connect(&ender_, &QTimer::timeout, this, &MainWindow::EndIfDone);

    const QSettings settings{QString::fromLatin1(kOrganization), QString::fromLatin1(kApplication)};
    // On a first start nothing is stored, the value is an empty array, and restoreGeometry leaves
    // the size as the form set it.
    restoreGeometry(settings.value(QLatin1String(kGeometryKey)).toByteArray());
    UpdateActions();
    Refresh();
}

// Defined here because destroying ui_ and search_ needs their complete types, which the includes
// above bring in.
MainWindow::~MainWindow() = default;

// Starts a search unless one is running. A request made meanwhile only sets refreshAgain_, so
// several presses of F5 during one search lead to a single further search. The interfaces are read
// at once, while the instruments arrive later through the search's signals.
void MainWindow::Refresh() {
    if (search_->running()) {
        refreshAgain_ = true;
        return;
    }
    std::vector<InstrumentModel::Interface> interfaces;
    std::string problem;
    interfaceProblem_.clear();
    // After a failure the list is empty and still goes to the model, so the interfaces of an
    // earlier read are not kept as current. The cause waits in interfaceProblem_ for ShowNotice.
    if (!ListGpibInterfaces(options_.driverLibrary, &interfaces, &problem)) {
        interfaceProblem_ = QString::fromStdString(problem);
    }
    model_.SetInterfaces(interfaces);
    std::vector<std::string> typed;
    // Names typed by the person are handed to the search as well, since the library's own listing
    // need not contain them.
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
    // An unusable library counts as listing nothing, even if names came with its report.
    model_.SetListed(report.usable() ? listed : std::vector<std::string>{});
    // Builds, for example, "VISA library libvisa.so (/usr/lib/libvisa.so), lacks viOpen".
    // Manufacturer and version appear only when the report has them, and for a library that did
    // not load the text ends with "not found".
    QString text = QStringLiteral("VISA library %1").arg(QString::fromStdString(report.name));
    if (!report.loaded) {
        text += QStringLiteral(": not found");
    } else {
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(report.path));
        if (!report.manufacturer.empty()) {
            text += QStringLiteral(", %1").arg(Shown(report.manufacturer));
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
    // Both names are looked up because the answer may be for an alias while the operation runs
    // under the controller's own name.
    if (answer.verdict == cli::InstrumentVerdict::InUse &&
        (runners_.count(QString::fromStdString(answer.resource)) != 0 ||
         runners_.count(QString::fromStdString(answer.controller)) != 0)) {
        // Locked by this window's own operation: the row keeps what it knows, and says what
        // runs on it.
        return;
    }
    // Noted before SetAnswer, which can fold the row into another and so change the current index.
    const int current = ui_->instrumentView->currentIndex().row();
    const bool wasCurrent =
        current >= 0 && model_.row(current).resource.toStdString() == answer.resource;
    model_.SetAnswer(answer);
    // An alias folded into its controller's row: the selection follows it there.
    if (wasCurrent && !answer.controller.empty() && answer.controller != answer.resource) {
        if (const std::optional<int> at =
                model_.Find(RowKind::Instrument, QString::fromStdString(answer.controller))) {
            ui_->instrumentView->selectRow(*at);
        }
    }
}

// Runs when a search or an identification ends and starts at most one follow-up: first a postponed
// refresh, then queued identifications, then a postponed Configure. The first two use the search
// job again, so what remains waits for the next call. This needs search_->running() to be false by
// the time finished is emitted; otherwise Refresh would only set refreshAgain_ again.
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
        // The exchange empties the queue before the call, so names that arrive from now on form
        // the next round.
        search_->Identify(std::exchange(identifyAfterSearch_, {}));
        return;
    }
    if (!configureAfterSearch_.isEmpty()) {
        const QString resource = std::exchange(configureAfterSearch_, {});
        // If the row has gone meanwhile, the request is dropped without a word. If the row is
        // there but cannot be configured, Configure tells why.
        if (const std::optional<int> at = model_.Find(RowKind::Instrument, resource)) {
            ui_->instrumentView->selectRow(*at);
            Configure();
        }
    }
}

// Picks the first library problem that applies: not loaded, incomplete, failed search, nothing
// found. Before the first report libraryKnown_ is false and none of them applies. Nothing found is
// said only when no search is running, because a list still being filled proves nothing. The
// interface problem is independent of these and is added on a line of its own.
void MainWindow::ShowNotice() {
    QString notice;
    if (libraryKnown_ && !library_.loaded) {
        // One arg call fills the three places in a single pass. Chained calls would look through
        // text already inserted, so a load error that happened to contain "%3" would have the
        // advice put into it.
        notice = QStringLiteral("There is no VISA library: %1 could not be loaded (%2).\n%3 Then "
                                "press Refresh (F5).")
                     .arg(QString::fromStdString(library_.name),
                          QString::fromStdString(library_.loadError),
                          QString::fromStdString(cli::NoVisaLibraryAdvice()));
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
    Announce(ui_->noticeLabel, notice);
    ui_->noticeLabel->setVisible(!notice.isEmpty());
}

// Returns the current row if the action may run on it. On null the reason has already been shown,
// so callers simply return. The pointer leads into the model; callers copy what they need from it
// before a dialog or any other step that can change the rows.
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

// Gives the resources in list order, or an empty list once the reason has been shown. With fewer
// than two rows selected the current row decides, as for the actions on one instrument. With more
// it is all or nothing: one busy row among three stops all three, and each refused row adds its
// reason.
QStringList MainWindow::SelectedForOperation() {
    std::vector<int> rows;
    for (const QModelIndex& index : ui_->instrumentView->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    if (rows.size() < 2) {
        const InstrumentRow* row = Selected(true);
        return row != nullptr ? QStringList{row->resource} : QStringList{};
    }
    // The selection need not come in list order. Sorting gives the batch, and with it the
    // sentences and the table of changes, the order seen in the window.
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

// An empty result means that the action is allowed. Being busy is told first because it passes by
// itself. The reason about interfaces applies to file operations only, and in the remaining cases
// the row's status completes the sentence.
QString MainWindow::WhyNot(const InstrumentRow& row, bool forOperation) {
    const bool can =
        forOperation ? InstrumentModel::CanOperate(row) : InstrumentModel::CanConfigure(row);
    if (can) {
        return {};
    }
    QString why;
    if (!row.busy.isEmpty()) {
        why = QStringLiteral("%1 is busy in this window (%2); wait until it ends.")
                  .arg(row.resource, row.busy);
    } else if (forOperation && row.kind == RowKind::Interface) {
        why = QStringLiteral("%1 is a GPIB interface: it has no configuration to save, restore "
                             "or compare; Configure hands it to the GPIB driver's utility.")
                  .arg(row.resource);
    } else {
        why = QStringLiteral("%1 %2.").arg(row.resource, InstrumentModel::StatusText(row));
    }
    return why;
}

// Hands the current row to the module and shows what came of it. UpdateActions disables only the
// button, so the menu entry and a double click can still arrive here during the call; configuring_
// turns them away. The flag also keeps EndIfDone from closing the window while the module is at
// work.
void MainWindow::Configure() {
    if (configuring_) {
        return;
    }
    const int at = ui_->instrumentView->currentIndex().row();
    // A row that is busy is not put off here; it goes on to Selected, which says what it is busy
    // with. configureAfterSearch_ holds a single name, so a later choice replaces an earlier one.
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
    // A copy, because row points into the model and the rows may change before the module returns.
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
        ShowOutcome(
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
        ShowOutcome(before + summary, good);
        statusBar()->showMessage(summary);
        std::vector<ControllerChange> changes;
        for (const FieldChangeText& change : SheetsChanges(result)) {
            changes.push_back({chosen.resource, change});
        }
        ShowChanges(QStringLiteral("Before"), QStringLiteral("After"), changes);
    }
    // Called a second time because configuring_ is false again, which gives the button back.
    UpdateActions();
}

// The row is marked in both cases, before any search starts, so that Configure sees it is being
// identified and waits. The search job is given one task at a time: a name that comes during a
// search is queued for OnSearchEnded.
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
    // The new row can put an end to the notice that no instrument is listed.
    ShowNotice();
    // Uses the name as the model holds it in the row, not the text as typed, so that the
    // identification refers to that row.
    Identify(model_.row(at).resource);
    ui_->instrumentView->setFocus();
}

// Returns the chosen path, or an empty string if the dialog is cancelled. It opens in the last
// folder used, at first the home directory, and a new folder is remembered only after a choice.
// When saving, a name without an extension gets one: "rack" becomes "rack.json". When opening,
// only an existing file is accepted.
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

// One resource asks for a file name; several ask for a folder, in which StartSaves names a file
// for each. Both ways share the remembered folder. An empty list needs no message here, since
// SelectedForOperation has already given the reason.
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

// Even a single resource goes through StartRestore, so the changes are previewed and confirmed
// before anything is written.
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

// Reads a configuration by saving it to a file in readFolder_, so the person is not asked for a
// name. When the outcome is "saved", OnEnded passes the request to OpenConfigurationView, which
// loads that file and removes it.
void MainWindow::ShowConfiguration() {
    const InstrumentRow* row = Selected(true);
    if (row == nullptr) {
        return;
    }
    if (!readFolder_.isValid()) {
        ShowOutcome(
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
    // Removed whether or not the read succeeded: the view is loaded from the text in memory and
    // has no need of the file.
    QFile::remove(request.file);
    if (!read || !view->Load(text, &error)) {
        // WA_DeleteOnClose takes effect when a view closes. This one was never opened, so it is
        // deleted by hand.
        delete view;
        ShowOutcome(QStringLiteral("The configuration of %1 cannot be shown: %2.")
                        .arg(request.resource, read ? error : QString::fromStdString(why)),
                    false);
        return;
    }
    // Returns at once, so OnEnded finishes its work while the view is up.
    view->open();
}

void MainWindow::Compare() {
    const InstrumentRow* row = Selected(true);
    if (row == nullptr) {
        return;
    }
    // Copied before the file dialog opens, because the dialog runs an event loop in which a search
    // can change the rows that row points into.
    const QString resource = row->resource;
    const QString file = AskFile(QStringLiteral("Compare %1 with File").arg(resource), false, {});
    if (!file.isEmpty()) {
        StartOperation({OperationKind::Compare, resource, file, false});
    }
}

// Looks in runners_, which also holds the operations still waiting for their turn. Only the first
// busy resource found is told.
bool MainWindow::AnyBusy(const QStringList& resources) {
    for (const QString& resource : resources) {
        if (const auto running = runners_.find(resource); running != runners_.end()) {
            ShowOutcome(QStringLiteral("%1 is busy in this window (%2); wait until it ends.")
                            .arg(resource, ActionName(running->second->request().kind)),
                        false);
            return true;
        }
    }
    return false;
}

// In a request, batch 0 stands for no batch, so the number is raised before it is used. pending
// starts at the number of resources and EndedInBatch lowers it by one for each end, so each
// resource must bring exactly one end per round.
int MainWindow::NewBatch(const QString& file, const QStringList& resources) {
    Batch& batch = batches_[++lastBatch_];
    batch.file = file;
    batch.resources = resources;
    batch.pending = static_cast<int>(resources.size());
    return lastBatch_;
}

bool MainWindow::StartRestore(const QStringList& resources, const QString& file) {
    // The whole list is checked before the batch exists. If a resource were refused halfway, its
    // end would not come, pending would stay above zero and the question would not be asked.
    if (resources.isEmpty() || endSignal_ != 0 || AnyBusy(resources)) {
        return false;
    }
    const int batch = NewBatch(file, resources);
    for (const QString& resource : resources) {
        StartOperation({OperationKind::Preview, resource, file, false, batch});
    }
    return true;
}

// The checks come before the batch for the same reason as in StartRestore. No question follows
// here, so the last save to end also removes the batch.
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

// Registers a runner for the request and starts it, or queues it when enough are running; true
// covers both. False means that nothing was started, because the window is stopping or the
// resource is busy.
bool MainWindow::StartOperation(const OperationRequest& request) {
    // A preview without a batch would have no place to keep its result for the question, so it
    // gets a batch of one. StartRestore calls back with that batch's number, and the second call
    // passes this test.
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
    // Stored before the start, because OnEnded looks the runner up here. The plain pointers in the
    // two lambdas and in waiting_ are good only as long as the runner lives, and this map owns it.
    runners_[request.resource] = std::move(runner);
    model_.SetOutcome(request.resource, {}, {}, true);
    Announce(ui_->outcomeLabel, {});
    // As many children at once as the rack runner starts; more wait for one to end.
    if (runners_.size() - waiting_.size() > cli::kMaxJobs) {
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
    runner->Start();
}

void MainWindow::OnStep(const OperationRunner* runner, const OperationStep& step) {
    const QString& resource = runner->request().resource;
    model_.SetBusy(resource, BusyText(runner->request().kind, step.text));
    model_.SetProgress(resource, step.permille);
    steps_[resource] = step;
    ShowSteps();
}

// Joins the latest step of each operation and sets the bar to their mean: steps at 200 and 700
// give 900 / 2 = 450. A preview waiting for its answer counts as 0, and a queued operation is left
// out until it reports its first step. The early return also keeps the division from a count of
// zero.
void MainWindow::ShowSteps() {
    if (steps_.empty()) {
        return; // the last one's end stays said
    }
    QStringList parts;
    int permille = 0;
    for (const auto& [resource, step] : steps_) {
        parts << QStringLiteral("%1: %2").arg(resource, step.text.toLower());
        permille += step.permille;
    }
    Announce(ui_->stepLabel, parts.join(QStringLiteral("; ")));
    ui_->operationProgress->setValue(permille / static_cast<int>(steps_.size()));
}

// Takes an ended operation out of the shared state, lets a waiting one start, and then shows the
// result by itself or through its batch. The order matters: the resource must be gone from
// runners_ before EndedInBatch, because ConfirmRestore may start the restore of the same resource,
// and AnyBusy would refuse it.
void MainWindow::OnEnded(OperationRunner* runner, const OperationOutcome& outcome) {
    const OperationRequest& request = runner->request();
    // Only a preview that reports "dry run" leads to a question. One that failed or had nothing to
    // write ends like any other operation.
    const bool preview =
        request.kind == OperationKind::Preview && outcome.outcome == QLatin1String("dry run");
    steps_.erase(request.resource);
    if (preview && endSignal_ == 0) {
        // Nothing is done yet: the restore waits for the person's answer.
        const OperationStep waiting{QStringLiteral("Waiting for your answer"), 0};
        // This entry outlasts the runner; ConfirmRestore removes it after the answer.
        steps_[request.resource] = waiting;
        model_.SetBusy(request.resource, BusyText(OperationKind::Restore, waiting.text));
        model_.SetProgress(request.resource, -1);
        ShowSteps();
    } else {
        model_.SetBusy(request.resource, {});
        model_.SetProgress(request.resource, -1);
        if (steps_.empty()) {
            ui_->operationProgress->setValue(ui_->operationProgress->maximum());
            Announce(ui_->stepLabel,
                     QStringLiteral("%1: done (%2)").arg(request.resource, outcome.outcome));
        } else {
            ShowSteps();
        }
    }
    // The runner goes once its signal has returned.
    runners_.at(request.resource).release()->deleteLater();
    // The release above left a null pointer in the map, so this drops the entry without deleting
    // the runner. request still refers into the runner and is used to the end of this method: a
    // deferred delete waits until control is back in the event loop it was asked from, even if a
    // dialog runs a nested one first.
    runners_.erase(request.resource);
    // One end frees one place, so one waiting operation is started.
    if (!waiting_.empty() && endSignal_ == 0) {
        Launch(waiting_.front());
        waiting_.pop_front();
    }
    UpdateActions();

    if (!preview) {
        // A Show is a save to a file of the window's own, so its "saved" appears in the row as
        // "read".
        const bool shown =
            request.kind == OperationKind::Show && outcome.outcome == QLatin1String("saved");
        model_.SetOutcome(request.resource, shown ? QStringLiteral("read") : outcome.outcome,
                          OutcomeSentence(request, outcome), OutcomeIsSuccess(outcome));
    }
    if (request.batch != 0) {
        EndedInBatch(request, outcome);
    } else {
        ShowOutcome(DetailedSentence(request, outcome), OutcomeIsSuccess(outcome));
        if (request.kind == OperationKind::Show && outcome.outcome == QLatin1String("saved") &&
            endSignal_ == 0) {
            OpenConfigurationView(request);
        }
        const auto [before, after] = ChangeHeaders(request.kind);
        std::vector<ControllerChange> changes;
        for (const FieldChangeText& change : outcome.changes) {
            changes.push_back({request.resource, change});
        }
        ShowChanges(before, after, changes);
    }
    // Comes last, so for the preview that completes a batch it is sent only after the question has
    // been answered.
    emit operationEnded(request, outcome);
}

// Counts the ends of a batch and acts on the last one. A restore passes through here in two
// rounds: with three resources pending goes from 3 to 0 over the previews, then ConfirmRestore
// sets it to the number of restores and it counts down again.
void MainWindow::EndedInBatch(const OperationRequest& request, const OperationOutcome& outcome) {
    const auto found = batches_.find(request.batch);
    if (found == batches_.end()) {
        return;
    }
    Batch& batch = found->second;
    if (request.kind == OperationKind::Preview) {
        batch.previews[request.resource] = outcome;
    }
    // A dry run is only the halfway point and adds no sentence. Any other end is final for its
    // resource, also that of a failed preview, whose sentence stays in the batch while the others
    // are restored.
    if (request.kind != OperationKind::Preview || outcome.outcome != QLatin1String("dry run")) {
        batch.sentences[request.resource] = DetailedSentence(request, outcome);
        batch.ended[request.resource] = outcome;
        batch.kind = request.kind;
        // One failure keeps this false for the rest of the batch, so later successes do not hide
        // it.
        batch.allGood = batch.allGood && OutcomeIsSuccess(outcome);
    }
    if (--batch.pending > 0) {
        // Saves and restores are shown as they end; the ends of previews are held back until all
        // are in.
        if (request.kind != OperationKind::Preview) {
            ShowBatch(batch);
        }
        return;
    }
    if (request.kind == OperationKind::Preview && endSignal_ == 0) {
        // ConfirmRestore can erase the batch, so neither batch nor found may be used after it.
        ConfirmRestore(request.batch);
        return;
    }
    ShowBatch(batch);
    batches_.erase(found);
}

// Follows the order of batch.resources, not the order in which they ended. A resource without a
// final end is left out, so this can be called midway, and later calls show a longer text.
void MainWindow::ShowBatch(const Batch& batch) {
    QStringList lines;
    std::vector<ControllerChange> changes;
    for (const QString& resource : batch.resources) {
        const auto sentence = batch.sentences.find(resource);
        if (sentence != batch.sentences.end()) {
            lines << sentence->second;
        }
        if (const auto ended = batch.ended.find(resource); ended != batch.ended.end()) {
            for (const FieldChangeText& change : ended->second.changes) {
                changes.push_back({resource, change});
            }
        }
    }
    ShowOutcome(lines.join(QLatin1Char('\n')), batch.allGood);
    const auto [before, after] = ChangeHeaders(batch.kind);
    ShowChanges(before, after, changes);
}

void MainWindow::ShowChanges(const QString& before, const QString& after,
                             const std::vector<ControllerChange>& changes) {
    QTableWidget* table = ui_->changesTable;
    table->setRowCount(0);
    // The table takes ownership of a header item and deletes the one it replaces, so setting new
    // ones for each result leaks nothing.
    table->setHorizontalHeaderItem(3, new QTableWidgetItem(before));
    table->setHorizontalHeaderItem(4, new QTableWidgetItem(after));
    for (const ControllerChange& entry : changes) {
        AppendChangeRow(table, entry.resource, entry.change);
    }
    table->resizeColumnsToContents();
    table->setVisible(!changes.empty());
}

// Asks once for all resources whose preview was a dry run, and starts their restores if the person
// agrees. The question runs its own event loop, in which other operations can end and a signal can
// arrive, so the batch and endSignal_ are looked at afresh afterwards.
void MainWindow::ConfirmRestore(int id) {
    Batch& batch = batches_.at(id);
    std::vector<RestoreConfirmation::Target> targets;
    QStringList names;
    for (const QString& resource : batch.resources) {
        const OperationOutcome& outcome = batch.previews[resource];
        if (outcome.outcome != QLatin1String("dry run")) {
            continue;
        }
        names << resource;
        RestoreConfirmation::Target target{resource, outcome.changes, {}};
        for (const QString& warning : outcome.warnings) {
            // The command line's word on the addresses names its option; the question says
            // the same in its own words, with the choice beside it.
            if (!warning.contains(QLatin1String("--keep-addresses"))) {
                target.warnings << warning;
            }
        }
        targets.push_back(std::move(target));
    }
    if (targets.empty()) {
        // Each had nothing to write or failed: its row says so.
        ShowBatch(batch);
        batches_.erase(id);
        return;
    }
    // targets is moved into the question; names keeps the resources for the steps after it.
    RestoreConfirmation question(QFileInfo(batch.file).fileName(), std::move(targets), this);
    const bool confirmed = question.exec() == QDialog::Accepted;
    activateWindow();
    // The waiting entries that OnEnded made are cleared whatever the answer; a restore that starts
    // below sets its own.
    for (const QString& resource : names) {
        steps_.erase(resource);
        model_.SetBusy(resource, {});
    }
    // The batch may have gone while the question was up (a signal).
    const auto found = batches_.find(id);
    if (found == batches_.end()) {
        return;
    }
    if (!confirmed || endSignal_ != 0) {
        const QString text = QStringLiteral("Not restored: nothing was written to %1.")
                                 .arg(names.join(QStringLiteral(", ")));
        Announce(ui_->stepLabel, text);
        // Resources whose preview ended in another way still have their sentences, which go below
        // the line about the others.
        QString all = text;
        for (const auto& [resource, sentence] : found->second.sentences) {
            all += QLatin1Char('\n') + sentence;
        }
        ShowOutcome(all, true);
        batches_.erase(found);
        return;
    }
    // The second round counts only the resources asked about: if one of three previews failed,
    // pending starts at 2.
    found->second.pending = static_cast<int>(names.size());
    for (const QString& resource : names) {
        StartOperation(
            {OperationKind::Restore, resource, found->second.file, question.keepAddresses(), id});
    }
    // StartOperation has emptied the outcome label, so the sentences of resources that dropped out
    // at the preview are put back here.
    ShowBatch(found->second);
}

// Begins an orderly stop; a second signal changes nothing. endSignal_ is set before anything else
// because it makes StartOperation refuse and keeps OnEnded from launching a waiting operation or
// leading to a question.
void MainWindow::EndOnSignal(int number) {
    if (endSignal_ != 0) {
        return;
    }
    endSignal_ = number;
    // The operations not started yet are dropped; the running ones end with their close step.
    for (OperationRunner* runner : waiting_) {
        // A copy, because the erase below destroys the runner that holds the request.
        const QString resource = runner->request().resource;
        model_.SetBusy(resource, {});
        model_.SetProgress(resource, -1);
        runners_.erase(resource);
    }
    // Its pointers lead to the runners just destroyed, so they must not stay for OnEnded to
    // launch.
    waiting_.clear();
    for (const auto& [resource, runner] : runners_) {
        runner->Signal(number);
    }
    statusBar()->showMessage(
        runners_.empty() ? QStringLiteral("Stopping on a signal...")
                         : QStringLiteral("Stopping on a signal: waiting for %1 operation(s) to "
                                          "end with their close step...")
                               .arg(runners_.size()));
    // The direct check that follows covers a window with nothing running; otherwise the timer
    // repeats it every 50 ms.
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
    // Goes through closeEvent, which does not ask the person this time because endSignal_ is set.
    close();
}

// Also empties and hides the table of changes, so that the changes of an earlier operation do not
// stand below a new sentence. A caller with changes to show must therefore call ShowChanges after
// this, not before. The empty style sheet takes back the red of an earlier failure.
void MainWindow::ShowOutcome(const QString& text, bool good) {
    ui_->changesTable->setRowCount(0);
    ui_->changesTable->hide();
    Announce(ui_->outcomeLabel, text);
    ui_->outcomeLabel->setStyleSheet(good ? QString() : QStringLiteral("color: #a00000;"));
}

void MainWindow::UpdateActions() {
    // The other actions stay enabled, so that a press on a row they cannot act on says why.
    ui_->configureButton->setEnabled(!configuring_);
}

// Asks only when the person closes the window with operations in runners_, those still waiting
// included. In a stop by signal EndIfDone has already waited for them. A refused close returns
// before the geometry is stored, so the settings change only when the window really closes.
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
