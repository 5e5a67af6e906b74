// The rows of the window: the GPIB-VXI instruments the VISA library lists (and names typed in
// by the user), each with its identification and whether it can be configured, then the GPIB
// interfaces the driver library names. A table model; the search and the operations fill it.
#pragma once

#include "cli/instrument_search.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace window {

enum class RowKind { Instrument, Interface };

// What a row can do now.
enum class RowState {
    Identifying,  // its identification is under way
    Configurable, // it answered and can be configured
    OldFirmware,  // its firmware is too old
    NoAnswer,     // it could not be opened or did not answer
    Unparsed,     // it answered something that is no identification of ours
    InUse,        // another session holds it
    Interface     // a GPIB interface, configured through the driver's utility
};

struct InstrumentRow {
    RowKind kind = RowKind::Instrument;
    QString resource;      // the VISA resource name, or the interface's name
    QString alias;         // the name the user typed for this controller, when another
    std::uint32_t key = 0; // the interface's key
    bool typed = false;    // a name the user typed that the library does not list
    RowState state = RowState::Identifying;
    cli::InstrumentAnswer answer;
    QString busy;      // what an operation under way on it is doing, empty when none
    int permille = -1; // how far the operation under way is, -1 when none runs
    QString outcome;   // the last operation's outcome ("verified", "failed"), empty before one
    QString outcomeSentence; // the same said whole
    bool outcomeGood = true;
};

class InstrumentModel : public QAbstractTableModel {
public:
    enum Column {
        kResource,
        kManufacturer,
        kModel,
        kSerial,
        kFirmware,
        kOperation,
        kStatus,
        kColumnCount
    };
    // The operation column's share done (an int in thousandths) while one runs.
    static constexpr int kPermilleRole = Qt::UserRole + 1;

    explicit InstrumentModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // A new search: the listed instruments, each identifying, in place of those listed before;
    // the names the user typed stay (to be identified again).
    void SetListed(const std::vector<std::string>& resources);
    // The GPIB interfaces, in place of those before.
    struct Interface {
        std::string name;
        std::uint32_t key = 0;
    };
    void SetInterfaces(const std::vector<Interface>& interfaces);
    // A name the user typed; its row (an existing one when the name, or another spelling of
    // it, is listed already).
    int AddTyped(const QString& typed);
    // Marks a row as being identified again.
    void SetIdentifying(const QString& resource);
    // An answer for the instrument row of that resource (ignored when there is none); an
    // answer that names another controller moves the row to it (or into its row).
    void SetAnswer(const cli::InstrumentAnswer& answer);
    // What an operation is doing on the row of resource; empty when it has ended.
    void SetBusy(const QString& resource, const QString& busy);
    // How far the operation on it is, in thousandths; -1 when none runs.
    void SetProgress(const QString& resource, int permille);
    // The outcome of the operation that ended on it.
    void SetOutcome(const QString& resource, const QString& outcome, const QString& sentence,
                    bool good);

    const InstrumentRow& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    std::optional<int> Find(RowKind kind, const QString& resource) const;
    // The listed and typed instruments that are being identified.
    int identifyingCount() const;
    int instrumentCount() const;

    // The status column's words for a row: "can be configured", "firmware too old: ...".
    static QString StatusText(const InstrumentRow& row);
    // The row can be configured now (it answered, or is an interface, and nothing runs on it).
    static bool CanConfigure(const InstrumentRow& row);
    // The row is an instrument that an operation could read (not in use, not busy).
    static bool CanOperate(const InstrumentRow& row);

private:
    // What the row can do, without the news of a session that died there.
    static QString StateText(const InstrumentRow& row);
    static QVariant OperationData(const InstrumentRow& row, int role);
    void ChangedRow(int index);

    std::vector<InstrumentRow> rows_;
};

} // namespace window
