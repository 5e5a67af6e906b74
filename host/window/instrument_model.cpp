/*
 * Keeps the table's rows and turns them into the texts, colours and progress values the view asks
 * for. Instruments come first and interfaces last, an order that SetListed, SetInterfaces and
 * AddTyped each keep. A search replaces the listed rows, then SetAnswer fills them in one by one,
 * while operations report through SetBusy, SetProgress and SetOutcome. These setters find their
 * row by resource name and ignore a name that has none; a row number holds only until rows are
 * next added, removed or replaced.
 */
#include "instrument_model.h"

#include "cli/controller_name.h"
#include "cli/status_name.h"

#include "shown_text.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace window {

namespace {

// NoAnswer leaves the switch for the return below it, which also catches a value outside the
// enumerators. There is no default, so a compiler that checks enum switches can report a verdict
// added later.
RowState StateOf(cli::InstrumentVerdict verdict) {
    switch (verdict) {
    case cli::InstrumentVerdict::Configurable:
        return RowState::Configurable;
    case cli::InstrumentVerdict::OldFirmware:
        return RowState::OldFirmware;
    case cli::InstrumentVerdict::Unparsed:
        return RowState::Unparsed;
    case cli::InstrumentVerdict::InUse:
        return RowState::InUse;
    case cli::InstrumentVerdict::NoAnswer:
        break;
    }
    return RowState::NoAnswer;
}

// Why an instrument gave no answer, by the status of the call that failed, in a window's words.
QString NoAnswerText(const cli::InstrumentAnswer& answer) {
    const QString name = Shown(answer.resource);
    switch (answer.status) {
    case VI_ERROR_RSRC_NFOUND:
        return QStringLiteral("no instrument answers at %1").arg(name);
    case VI_ERROR_INV_RSRC_NAME:
        return QStringLiteral("%1 is not a VISA resource name").arg(name);
    // A success status means that no VISA call failed, so there is no status to explain and the
    // answer's own problem text is given.
    case VI_SUCCESS:
        return QStringLiteral("no answer (%1)").arg(Shown(answer.problem));
    default:
        return QStringLiteral("no answer (%1)")
            .arg(Shown(cli::ExplainVisaStatus(answer.status, answer.resource)));
    }
}

} // namespace

InstrumentModel::InstrumentModel(QObject* parent) : QAbstractTableModel(parent) {}

int InstrumentModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int InstrumentModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant InstrumentModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The order has to match the Column enum, whose values index this array.
    static const char* const kHeaders[kColumnCount] = {
        "Resource", "Manufacturer", "Model", "Serial", "Firmware", "Operation", "Status"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount) {
        return {};
    }
    return QString::fromLatin1(kHeaders[section]);
}

QVariant InstrumentModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const InstrumentRow& r = row(index.row());
    if (role == Qt::ToolTipRole && index.column() == kStatus) {
        return StatusText(r);
    }
    // Handled before the role filter below, because this column also answers the progress, tooltip
    // and background roles, which the filter would turn away.
    if (index.column() == kOperation) {
        return OperationData(r, role);
    }
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) {
        return {};
    }
    switch (index.column()) {
    case kResource:
        // An interface's name already went through Shown in SetInterfaces. An instrument's is
        // stored as it came, because Find compares it and the search uses it, so it goes through
        // Shown only for display.
        return r.kind == RowKind::Interface
                   ? QStringLiteral("%1 (key %2)").arg(r.resource).arg(r.key)
                   : Shown(r.resource.toStdString()) +
                         (r.alias.isEmpty()
                              ? QString()
                              : QStringLiteral(" (%1)").arg(Shown(r.alias.toStdString())));
    case kManufacturer:
        return r.kind == RowKind::Interface ? QStringLiteral("GPIB interface")
                                            : Shown(r.answer.manufacturer);
    case kModel:
        return Shown(r.answer.model);
    case kSerial:
        return Shown(r.answer.serial);
    case kFirmware:
        return Shown(r.answer.firmware);
    case kStatus:
        return StatusText(r);
    default:
        return {};
    }
}

QVariant InstrumentModel::OperationData(const InstrumentRow& r, int role) {
    // While an operation runs, its share done (the delegate draws it as a bar); then the
    // outcome, green when nothing is left to do, red otherwise.
    const bool running = r.permille >= 0;
    switch (role) {
    case kPermilleRole:
        return running ? QVariant(r.permille) : QVariant();
    case Qt::DisplayRole:
        return running ? QVariant() : QVariant(r.outcome);
    case Qt::AccessibleTextRole:
        // Whole percent, rounded down: 437 thousandths give "43% done", and 999 still give 99, so
        // 100 appears only at 1000.
        return running ? QStringLiteral("%1% done").arg(r.permille / 10) : r.outcome;
    case Qt::ToolTipRole:
        return running ? r.busy : r.outcomeSentence;
    case Qt::BackgroundRole:
        // The check for an empty outcome is needed because outcomeGood starts as true: without it
        // a row on which nothing has run yet would be green.
        if (running || r.outcome.isEmpty()) {
            return {};
        }
        return QBrush(r.outcomeGood ? QColor(0xc8, 0xf0, 0xc8) : QColor(0xf8, 0xc8, 0xc8));
    default:
        return {};
    }
}

QString InstrumentModel::StatusText(const InstrumentRow& row) {
    if (!row.busy.isEmpty()) {
        return row.busy;
    }
    QString state = StateText(row);
    // While a row is being identified its answer can still be the previous one, since
    // SetIdentifying keeps it, so the abandoned session is not reported from it.
    if (row.answer.abandoned.empty() || row.state == RowState::Identifying) {
        return state;
    }
    // A session that died in configuration mode is news whatever the row can do now.
    return state + QStringLiteral("; ") + Shown(row.answer.abandoned);
}

QString InstrumentModel::StateText(const InstrumentRow& row) {
    const QString problem = Shown(row.answer.problem);
    switch (row.state) {
    case RowState::Identifying:
        return QStringLiteral("identifying...");
    case RowState::Configurable:
        return QStringLiteral("can be configured");
    case RowState::OldFirmware:
        return QStringLiteral("cannot be configured: firmware too old (%1; needs SW Ver A.7 or "
                              "later and HW Rev C or later)")
            .arg(QString::fromStdString(cli::RevisionText(row.answer)));
    case RowState::NoAnswer:
        return QStringLiteral("cannot be configured: %1").arg(NoAnswerText(row.answer));
    case RowState::Unparsed:
        return QStringLiteral("cannot be configured: %1").arg(problem);
    case RowState::InUse:
        return QStringLiteral("cannot be configured now: %1").arg(problem);
    case RowState::Interface:
        return QStringLiteral("configured by the GPIB driver's utility");
    }
    return {};
}

bool InstrumentModel::CanConfigure(const InstrumentRow& row) {
    return row.busy.isEmpty() &&
           (row.state == RowState::Configurable || row.state == RowState::Interface);
}

bool InstrumentModel::CanOperate(const InstrumentRow& row) {
    return row.kind == RowKind::Instrument && row.busy.isEmpty() &&
           row.state == RowState::Configurable;
}

// Builds the new rows beside the old ones and swaps them in at the end. With A and C listed, B
// typed and G an interface, a new list of A and D gives A, D, B, G: C goes, and B keeps its row
// because it was typed.
void InstrumentModel::SetListed(const std::vector<std::string>& resources) {
    beginResetModel();
    std::vector<InstrumentRow> rows;
    for (const std::string& resource : resources) {
        // Starts out as identifying and not typed. A typed name that the library now lists thus
        // becomes an ordinary listed row, and goes like the others if a later list lacks it.
        InstrumentRow r;
        r.resource = QString::fromStdString(resource);
        r.answer.resource = resource;
        // An operation under way keeps its word on the row.
        for (const InstrumentRow& old : rows_) {
            if (old.kind == RowKind::Instrument && old.resource == r.resource) {
                r.busy = old.busy;
                r.permille = old.permille;
                r.outcome = old.outcome;
                r.outcomeSentence = old.outcomeSentence;
                r.outcomeGood = old.outcomeGood;
                if (!old.busy.isEmpty()) {
                    // Its controller is this window's for now: what is known of it stays.
                    r.answer = old.answer;
                    r.state = old.state;
                    r.alias = old.alias;
                }
            }
        }
        rows.push_back(std::move(r));
    }
    for (InstrumentRow& old : rows_) {
        const bool listed = std::any_of(rows.begin(), rows.end(), [&](const InstrumentRow& r) {
            return r.resource == old.resource;
        });
        if (old.typed && !listed) {
            // Only the identification starts afresh; the operation's text, progress and outcome
            // stay, as the row is copied whole. The resource is put back into the emptied answer
            // because NoAnswerText takes the name from there.
            old.state = RowState::Identifying;
            old.answer = {};
            old.answer.resource = old.resource.toStdString();
            rows.push_back(old);
        }
    }
    for (const InstrumentRow& old : rows_) {
        if (old.kind == RowKind::Interface) {
            rows.push_back(old);
        }
    }
    rows_ = std::move(rows);
    endResetModel();
}

void InstrumentModel::SetInterfaces(const std::vector<Interface>& interfaces) {
    beginResetModel();
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [](const InstrumentRow& r) { return r.kind == RowKind::Interface; }),
                rows_.end());
    for (const Interface& entry : interfaces) {
        InstrumentRow r;
        r.kind = RowKind::Interface;
        r.resource = Shown(entry.name);
        r.key = entry.key;
        r.state = RowState::Interface;
        rows_.push_back(std::move(r));
    }
    endResetModel();
}

int InstrumentModel::AddTyped(const QString& typed) {
    // Another spelling of a controller's name is that controller's row.
    const std::optional<std::string> canonical = cli::CanonicalControllerName(typed.toStdString());
    const QString resource = canonical ? QString::fromStdString(*canonical) : typed;
    if (const std::optional<int> found = Find(RowKind::Instrument, resource)) {
        return *found;
    }
    // The new row goes after the last instrument and before the interfaces: with three instruments
    // in rows 0 to 2 and interfaces in 3 and 4, it becomes row 3 and the interfaces move to 4 and
    // 5.
    const int at = instrumentCount();
    beginInsertRows({}, at, at);
    InstrumentRow r;
    r.resource = resource;
    r.answer.resource = resource.toStdString();
    r.typed = true;
    rows_.insert(rows_.begin() + at, std::move(r));
    endInsertRows();
    return at;
}

void InstrumentModel::SetIdentifying(const QString& resource) {
    if (const std::optional<int> at = Find(RowKind::Instrument, resource)) {
        // The old answer stays, so manufacturer, model and the other columns remain filled until
        // the new one replaces it.
        rows_[static_cast<std::size_t>(*at)].state = RowState::Identifying;
        ChangedRow(*at);
    }
}

void InstrumentModel::SetAnswer(const cli::InstrumentAnswer& answer) {
    std::optional<int> at = Find(RowKind::Instrument, QString::fromStdString(answer.resource));
    if (!at) {
        return;
    }
    // A copy, because for an alias its resource is changed to the controller's name, so that the
    // answer and the row it is stored in agree.
    cli::InstrumentAnswer own = answer;
    const QString controller = QString::fromStdString(answer.controller);
    if (!controller.isEmpty() && controller != rows_[static_cast<std::size_t>(*at)].resource) {
        // An alias: the row becomes the controller's, folded into its row when it has one, the
        // alias kept as the row's second name.
        const QString alias = rows_[static_cast<std::size_t>(*at)].resource;
        own.resource = answer.controller;
        if (const std::optional<int> named = Find(RowKind::Instrument, controller)) {
            beginRemoveRows({}, *at, *at);
            rows_.erase(rows_.begin() + *at);
            endRemoveRows();
            // Looked up again because the removal can shift it: with the alias in row 1 and the
            // controller in row 4, the controller is now in row 3.
            at = Find(RowKind::Instrument, controller);
        } else {
            // Only the name changes: a typed row stays marked as typed, so SetListed keeps it
            // under the controller's name even when the library does not list that.
            rows_[static_cast<std::size_t>(*at)].resource = controller;
        }
        rows_[static_cast<std::size_t>(*at)].alias = alias;
    }
    InstrumentRow& r = rows_[static_cast<std::size_t>(*at)];
    r.answer = own;
    r.state = StateOf(answer.verdict);
    ChangedRow(*at);
}

void InstrumentModel::SetBusy(const QString& resource, const QString& busy) {
    if (const std::optional<int> at = Find(RowKind::Instrument, resource)) {
        rows_[static_cast<std::size_t>(*at)].busy = busy;
        ChangedRow(*at);
    }
}

void InstrumentModel::SetProgress(const QString& resource, int permille) {
    if (const std::optional<int> at = Find(RowKind::Instrument, resource)) {
        rows_[static_cast<std::size_t>(*at)].permille = permille;
        ChangedRow(*at);
    }
}

void InstrumentModel::SetOutcome(const QString& resource, const QString& outcome,
                                 const QString& sentence, bool good) {
    if (const std::optional<int> at = Find(RowKind::Instrument, resource)) {
        InstrumentRow& r = rows_[static_cast<std::size_t>(*at)];
        // Leaves the progress and the busy text alone. OperationData shows the outcome only once
        // the progress is negative again, so the operation's end also needs SetProgress with -1
        // and SetBusy with an empty text.
        r.outcome = outcome;
        r.outcomeSentence = sentence;
        r.outcomeGood = good;
        ChangedRow(*at);
    }
}

std::optional<int> InstrumentModel::Find(RowKind kind, const QString& resource) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The match is exact, including case. The kind is compared too, so an interface that
        // shares an instrument's name is not taken for it.
        if (rows_[i].kind == kind && rows_[i].resource == resource) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

int InstrumentModel::identifyingCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const InstrumentRow& r) {
        return r.kind == RowKind::Instrument && r.state == RowState::Identifying;
    }));
}

int InstrumentModel::instrumentCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const InstrumentRow& r) {
        return r.kind == RowKind::Instrument;
    }));
}

void InstrumentModel::ChangedRow(int index) {
    // The whole row is reported, because one change can alter several columns: an answer fills the
    // identification and the status alike. No roles are named, which tells the view that all of
    // them may have changed.
    emit dataChanged(this->index(index, 0), this->index(index, kColumnCount - 1));
}

} // namespace window
