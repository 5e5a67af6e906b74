// The list of the window: the instruments the VISA library finds and those typed in, the GPIB
// interfaces the driver library names, the search behind it, the notice above it and the
// selection the actions act on.
#pragma once

#include "instrument_model.h"

#include "cli/instrument_search.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;

namespace window {

class OutcomePanel;
class SearchJob;

class InstrumentList : public QObject {
    Q_OBJECT

public:
    // The widgets of the window the list shows itself in.
    struct Widgets {
        QTableView* view;
        QLineEdit* resourceEdit; // where a name the library does not list is typed
        QLabel* notice;
        QStatusBar* status;
    };
    // busy: whether an operation of this window runs on a resource, whose lock an answer then
    // reports.
    InstrumentList(std::string visaLibrary, std::string driverLibrary, Widgets widgets,
                   OutcomePanel& outcome, std::function<bool(const QString&)> busy,
                   QObject* parent = nullptr);
    ~InstrumentList() override;
    InstrumentList(const InstrumentList&) = delete;
    InstrumentList& operator=(const InstrumentList&) = delete;

    InstrumentModel& model() { return model_; }
    // Searches again: the library, its instruments and the interfaces.
    void Refresh();
    // Adds the name in the resource field as a row and identifies it.
    void AddTyped();
    // The selected row, or nothing with the reason said in the window.
    const InstrumentRow* Selected(bool forOperation);
    // The selected rows' resources for an operation (the current row when none is selected),
    // or none with the reason said in the window.
    QStringList SelectedForOperation();
    // True when the current row is still being identified: it is configured once it has
    // answered (configureReady), and the window says so.
    bool ConfigureWhenIdentified();

signals:
    void searchEnded();
    // The row ConfigureWhenIdentified kept has answered and is current.
    void configureReady();

private:
    void OnLibrary(const cli::VisaLibraryReport& report, const std::vector<std::string>& listed);
    void OnAnswer(const cli::InstrumentAnswer& answer);
    void OnSearchEnded();
    void ShowNotice();
    void Identify(const QString& resource);
    // Why an action cannot act on a row now, empty when it can.
    static QString WhyNot(const InstrumentRow& row, bool forOperation);

    std::string driverLibrary_;
    Widgets widgets_;
    OutcomePanel& outcome_;
    std::function<bool(const QString&)> busy_;
    InstrumentModel model_;
    std::unique_ptr<SearchJob> search_;
    cli::VisaLibraryReport library_;
    bool libraryKnown_ = false;
    QString interfaceProblem_;
    bool refreshAgain_ = false;
    QString configureAfterSearch_;
    std::vector<std::string> identifyAfterSearch_;
};

} // namespace window
