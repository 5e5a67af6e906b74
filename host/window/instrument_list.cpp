/*
 * Runs the instrument search behind the table and decides which rows an action may use. Refresh
 * lists the GPIB interfaces itself, then hands the typed names to the search job, whose signals
 * come back through OnLibrary, OnAnswer and OnSearchEnded; the first has to fill the model before
 * the answers arrive, since an answer without a row is dropped. Requests made while a search runs
 * wait in refreshAgain_, identifyAfterSearch_ and configureAfterSearch_, and OnSearchEnded takes
 * them up in that order. The selection methods read the table's rows and put a refusal in the
 * outcome panel.
 */
#include "instrument_list.h"

#include "interface_list.h"
#include "outcome_panel.h"
#include "search_job.h"
#include "shown_text.h"

#include "cli/install_kind.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>

#include <algorithm>
#include <utility>

namespace window {

namespace {

QString JoinMissing(const std::vector<std::string>& missing) {
    QStringList names;
    for (const std::string& name : missing) {
        names << QString::fromStdString(name);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

InstrumentList::InstrumentList(std::string visaLibrary, std::string driverLibrary, Widgets widgets,
                               OutcomePanel& outcome, std::function<bool(const QString&)> busy,
                               QObject* parent)
    : QObject(parent), driverLibrary_(std::move(driverLibrary)), widgets_(widgets),
      outcome_(outcome), busy_(std::move(busy)),
      search_(std::make_unique<SearchJob>(std::move(visaLibrary))) {
    widgets_.view->setModel(&model_);
    connect(search_.get(), &SearchJob::libraryReported, this, &InstrumentList::OnLibrary);
    connect(search_.get(), &SearchJob::answered, this, &InstrumentList::OnAnswer);
    connect(search_.get(), &SearchJob::finished, this, &InstrumentList::OnSearchEnded);
}

// Defaulted here and not in the header, where SearchJob is only declared: unique_ptr needs the
// complete type to delete it.
InstrumentList::~InstrumentList() = default;

void InstrumentList::Refresh() {
    // A second search is not started over a running one; the flag makes OnSearchEnded call Refresh
    // again, and several requests in the meantime lead to one more search.
    if (search_->running()) {
        refreshAgain_ = true;
        return;
    }
    std::vector<InstrumentModel::Interface> interfaces;
    std::string problem;
    interfaceProblem_.clear();
    if (!ListGpibInterfaces(driverLibrary_, &interfaces, &problem)) {
        interfaceProblem_ = QString::fromStdString(problem);
    }
    model_.SetInterfaces(interfaces);
    // The typed names go along with the search because SetListed puts their rows back to
    // identifying, and the library's own list does not bring an answer for them.
    std::vector<std::string> typed;
    for (int i = 0; i < model_.rowCount(); ++i) {
        if (model_.row(i).typed) {
            typed.push_back(model_.row(i).resource.toStdString());
        }
    }
    widgets_.status->showMessage(QStringLiteral("Searching for GPIB-VXI instruments..."));
    search_->Search(typed);
}

void InstrumentList::OnLibrary(const cli::VisaLibraryReport& report,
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
            text += QStringLiteral(", %1").arg(Shown(report.manufacturer));
        }
        if (!report.version.empty()) {
            text += QStringLiteral(" %1").arg(QString::fromStdString(report.version));
        }
        text += report.missing.empty()
                    ? QStringLiteral(", all ten functions")
                    : QStringLiteral(", lacks %1").arg(JoinMissing(report.missing));
    }
    widgets_.status->showMessage(text);
    ShowNotice();
}

void InstrumentList::OnAnswer(const cli::InstrumentAnswer& answer) {
    // Both names are asked about because the answer may come for an alias while the operation was
    // started under the controller's own name.
    if (answer.verdict == cli::InstrumentVerdict::InUse &&
        (busy_(QString::fromStdString(answer.resource)) ||
         busy_(QString::fromStdString(answer.controller)))) {
        // Locked by this window's own operation: the row keeps what it knows, and says what
        // runs on it.
        return;
    }
    // Has to be worked out before SetAnswer, which can remove the alias row and leave the current
    // index on another row.
    const int current = widgets_.view->currentIndex().row();
    const bool wasCurrent =
        current >= 0 && model_.row(current).resource.toStdString() == answer.resource;
    model_.SetAnswer(answer);
    // An alias folded into its controller's row: the selection follows it there.
    if (wasCurrent && !answer.controller.empty() && answer.controller != answer.resource) {
        if (const std::optional<int> at =
                model_.Find(RowKind::Instrument, QString::fromStdString(answer.controller))) {
            widgets_.view->selectRow(*at);
        }
    }
}

void InstrumentList::OnSearchEnded() {
    ShowNotice();
    // SetListed resets the model and with it the view's current index, so the first row is chosen
    // when nothing has been selected since.
    if (widgets_.view->currentIndex().row() < 0 && model_.rowCount() > 0) {
        widgets_.view->selectRow(0);
    }
    emit searchEnded();
    if (refreshAgain_) {
        // Cleared before the call, because Refresh sets it again if it finds a search running.
        // Queued names and the sheet to open are left for the end of the new search.
        refreshAgain_ = false;
        Refresh();
        return;
    }
    if (!identifyAfterSearch_.empty()) {
        // The exchange empties the queue as it hands it over, so names queued during this run wait
        // for its end; configureAfterSearch_ is left for that end too.
        search_->Identify(std::exchange(identifyAfterSearch_, {}));
        return;
    }
    if (!configureAfterSearch_.isEmpty()) {
        const QString resource = std::exchange(configureAfterSearch_, {});
        if (const std::optional<int> at = model_.Find(RowKind::Instrument, resource)) {
            widgets_.view->selectRow(*at);
            emit configureReady();
        }
    }
}

void InstrumentList::ShowNotice() {
    QString notice;
    // One library problem is shown, the most basic that applies: not loaded, functions missing,
    // search failed, nothing found. Before the first report libraryKnown_ is false and none of
    // them is claimed.
    if (libraryKnown_ && !library_.loaded) {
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
        // An empty list means something only once the search has ended. Typed rows count as
        // instruments, so the call in AddTyped takes this notice away.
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
    Announce(widgets_.notice, notice);
    widgets_.notice->setVisible(!notice.isEmpty());
}

// Works on the current row, not on the set of selected ones. The pointer leads into the model's
// own row storage, so it holds only until rows are added, removed or replaced.
const InstrumentRow* InstrumentList::Selected(bool forOperation) {
    const int at = widgets_.view->currentIndex().row();
    if (at < 0 || at >= model_.rowCount()) {
        outcome_.Show(QStringLiteral("Choose an instrument in the list first."), false);
        return nullptr;
    }
    const InstrumentRow& row = model_.row(at);
    const QString why = WhyNot(row, forOperation);
    if (why.isEmpty()) {
        return &row;
    }
    outcome_.Show(why, false);
    return nullptr;
}

QStringList InstrumentList::SelectedForOperation() {
    std::vector<int> rows;
    for (const QModelIndex& index : widgets_.view->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    if (rows.size() < 2) {
        const InstrumentRow* row = Selected(true);
        return row != nullptr ? QStringList{row->resource} : QStringList{};
    }
    // The selection model can give the rows in another order than the table's: 4 and 1 are worked
    // through as 1, 4.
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
    // All or nothing: if three rows are selected and one is busy, no resource is returned and the
    // reason is shown, so an operation does not start on part of the choice.
    if (!refusals.isEmpty()) {
        outcome_.Show(refusals.join(QLatin1Char('\n')), false);
        return {};
    }
    return resources;
}

QString InstrumentList::WhyNot(const InstrumentRow& row, bool forOperation) {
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

bool InstrumentList::ConfigureWhenIdentified() {
    const int at = widgets_.view->currentIndex().row();
    // A request is put off only for a row that is still identifying and has no operation on it;
    // otherwise the caller gets false and nothing changes.
    if (at < 0 || at >= model_.rowCount() || model_.row(at).state != RowState::Identifying ||
        !model_.row(at).busy.isEmpty()) {
        return false;
    }
    configureAfterSearch_ = model_.row(at).resource;
    outcome_.Show(QStringLiteral("%1 is being identified; its sheet opens when it has answered.")
                      .arg(model_.row(at).resource),
                  true);
    return true;
}

void InstrumentList::Identify(const QString& resource) {
    // The row shows as identifying at once, even when the request has to wait in the queue for the
    // running search to end.
    model_.SetIdentifying(resource);
    if (search_->running()) {
        identifyAfterSearch_.push_back(resource.toStdString());
        return;
    }
    search_->Identify({resource.toStdString()});
}

void InstrumentList::AddTyped() {
    const QString name = widgets_.resourceEdit->text().trimmed();
    if (name.isEmpty()) {
        outcome_.Show(QStringLiteral("Type a VISA resource name or alias in the Resource name "
                                     "field, then press Enter."),
                      false);
        widgets_.resourceEdit->setFocus();
        return;
    }
    // The model may return an existing row or store another spelling of the name, so the resource
    // to identify is taken from the row and not from the field.
    const int at = model_.AddTyped(name);
    widgets_.view->selectRow(at);
    widgets_.resourceEdit->clear();
    ShowNotice();
    Identify(model_.row(at).resource);
    widgets_.view->setFocus();
}

} // namespace window
