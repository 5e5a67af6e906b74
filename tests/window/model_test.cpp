// The search, run in the background, becomes the window's rows: each instrument the simulated
// library lists with its identification and whether it can be configured, or why not.
#include "cli/session_lock.h"
#include "instrument_model.h"
#include "search_job.h"
#include "window_fixture.h"

#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

namespace {

using window::InstrumentModel;
using window::RowState;

// The job's signals fill the model here the way the tests need it: the report and the list first,
// then the answers one by one. Each test sets up the simulated rack with Configure, calls Search,
// which blocks until the job ends, and then reads the rows.
class SearchRows : public windowtest::SimRack {
protected:
    // Runs a search into the model and waits for its end.
    void Search(const std::vector<std::string>& typed = {}) {
        window::SearchJob job(windowtest::SimVisaPath());
        // The listed names go in before the typed ones, so that a typed name can be matched with a
        // controller that already has a row instead of starting a second one.
        QObject::connect(
            &job, &window::SearchJob::libraryReported, &model_,
            [this](const cli::VisaLibraryReport& report, const std::vector<std::string>& listed) {
                report_ = report;
                model_.SetListed(listed);
                for (const std::string& name : typed_) {
                    model_.AddTyped(QString::fromStdString(name));
                }
            });
        // An answer is matched to its row by the model, so the list must have been set by the time
        // the first one arrives; report_ is filled in that same earlier step and serves as the
        // sign of it.
        QObject::connect(&job, &window::SearchJob::answered, &model_,
                         [this](const cli::InstrumentAnswer& answer) {
                             // Every answer comes after the list it belongs to.
                             EXPECT_TRUE(report_.loaded);
                             model_.SetAnswer(answer);
                             ++answers_;
                         });
        // The spy is connected before the job starts, so that an early end is recorded too.
        QSignalSpy finished(&job, &window::SearchJob::finished);
        // The lambda above reads typed_ and not the parameter, so it has to be filled before the
        // job can report its library.
        typed_ = typed;
        // A failed ASSERT leaves only this helper; the calling test goes on, and its own checks of
        // the row count then stop it.
        ASSERT_TRUE(job.Search(typed));
        EXPECT_FALSE(job.Search()) << "a second search while one is under way";
        // The wait runs the event loop, which lets signals from the background search reach the
        // lambdas; it gives up after 20 seconds.
        ASSERT_TRUE(finished.wait(20000));
    }

    // A resource without a row is recorded as a failure and row 0 is returned in its place, so the
    // test can go on and report more. Tests check the number of instruments before they call this.
    const window::InstrumentRow& Row(const std::string& resource) {
        const auto at = model_.Find(window::RowKind::Instrument, QString::fromStdString(resource));
        EXPECT_TRUE(at.has_value()) << resource;
        return model_.row(at.value_or(0));
    }

    InstrumentModel model_;
    cli::VisaLibraryReport report_;
    std::vector<std::string> typed_;
    // Counts the answers apart from the rows, since a row exists from the moment its name is
    // listed, answered or not.
    int answers_ = 0;
};

TEST_F(SearchRows, EachInstrumentBecomesARowWithItsStatus) {
    // Board and la make up the resource name: board 1 with la 2 is GPIB-VXI1::2::INSTR, and its
    // serial is SIM01002. The first two controllers have no fault, the other three have one each.
    Configure(nlohmann::json::array({
        {{"board", 0}, {"la", 0}},
        {{"board", 0}, {"la", 1}},
        {{"board", 1}, {"la", 2}, {"faults", {{"oldFirmware", true}}}},
        {{"board", 1}, {"la", 3}, {"faults", {{"read", true}}}},
        {{"board", 1}, {"la", 4}, {"faults", {{"unparseableReply", true}}}},
    }));
    // Another session holds GPIB-VXI0::1: it is not asked.
    const cli::SessionLock held("GPIB-VXI0::1::INSTR");
    // Without the lock the second controller would be identified like the first, and its InUse row
    // below could not come about. The lock lives until the end of the test, so it covers the whole
    // search.
    ASSERT_EQ(held.state(), cli::SessionLock::State::Held);
    Search();

    EXPECT_EQ(report_.manufacturer, "Tessel simulated VISA");
    EXPECT_TRUE(report_.missing.empty());
    ASSERT_EQ(model_.rowCount(), 5);
    // The controller that is in use counts as well: it gets an answer saying so, which is why
    // there are five and not four.
    EXPECT_EQ(answers_, 5);
    // No row may be left waiting once the search has ended.
    EXPECT_EQ(model_.identifyingCount(), 0);

    struct Expected {
        const char* resource;
        RowState state;
        const char* serial;
        const char* firmware;
        const char* status; // a part of the status column
        bool configurable;
    };
    // One row for each way an identification can end. The unparsed one still has its serial,
    // because only the firmware part of its reply is unknown; the rows in use and without an
    // answer have no identity at all.
    const Expected rows[] = {
        {"GPIB-VXI0::0::INSTR", RowState::Configurable, "SIM00000", "SW Ver A.7 HW Rev C",
         "can be configured", true},
        {"GPIB-VXI0::1::INSTR", RowState::InUse, "", "", "in use by another session", false},
        {"GPIB-VXI1::2::INSTR", RowState::OldFirmware, "SIM01002", "SW Ver A.6 HW Rev C",
         "firmware too old (SW Ver A.6 HW Rev C", false},
        {"GPIB-VXI1::3::INSTR", RowState::NoAnswer, "", "",
         "no answer (VI_ERROR_IO: the transfer to or from GPIB-VXI1::3::INSTR failed", false},
        {"GPIB-VXI1::4::INSTR", RowState::Unparsed, "SIM01004", "firmware unknown",
         "Error parsing *IDN? response", false},
    };
    for (int i = 0; i < 5; ++i) {
        const Expected& want = rows[i];
        SCOPED_TRACE(want.resource);
        const window::InstrumentRow& row = model_.row(i);
        EXPECT_EQ(row.resource.toStdString(), want.resource) << "the library's order";
        EXPECT_EQ(row.state, want.state);
        // Reads a cell through the model's data, as a view would, so the text shown is tested and
        // not just the fields of the row.
        const auto cell = [&](int column) {
            return model_.data(model_.index(i, column)).toString().toStdString();
        };
        EXPECT_EQ(cell(InstrumentModel::kResource), want.resource);
        EXPECT_EQ(cell(InstrumentModel::kSerial), want.serial);
        EXPECT_EQ(cell(InstrumentModel::kFirmware), want.firmware);
        // Manufacturer and model come and go with the serial: rows 0, 2 and 4 show them, rows 1
        // and 3 leave them empty.
        EXPECT_EQ(cell(InstrumentModel::kManufacturer), *want.serial != '\0' ? "Tessel" : "");
        EXPECT_EQ(cell(InstrumentModel::kModel), *want.serial != '\0' ? "GPIB-VXI" : "");
        EXPECT_NE(cell(InstrumentModel::kStatus).find(want.status), std::string::npos)
            << cell(InstrumentModel::kStatus);
        EXPECT_EQ(InstrumentModel::CanConfigure(row), want.configurable);
        EXPECT_EQ(InstrumentModel::CanOperate(row), want.configurable);
    }
}

TEST_F(SearchRows, ATypedNameTheLibraryDoesNotListIsAskedToo) {
    Configure(nlohmann::json::array({{{"board", 0}, {"la", 0}},
                                     {{"board", 2}, {"la", 7}},
                                     {{"board", 4}, {"la", 1}, {"alias", "rack-top"}}}));
    // Three typed names add two rows: rack-top belongs to the listed controller of board 4, so 3 +
    // 3 - 1 = 5. The name that is no resource name keeps a row, so that its status can say why.
    Search({"GPIB-VXI3::3::INSTR", "rack-top", "no-such-thing"});
    ASSERT_EQ(model_.instrumentCount(), 5) << "three listed, two typed; the alias folded";
    EXPECT_EQ(Row("GPIB-VXI2::7::INSTR").state, RowState::Configurable);
    EXPECT_TRUE(Row("GPIB-VXI3::3::INSTR").typed);
    EXPECT_EQ(Row("GPIB-VXI3::3::INSTR").state, RowState::NoAnswer);
    // Statuses by what they mean.
    EXPECT_EQ(InstrumentModel::StatusText(Row("GPIB-VXI3::3::INSTR")),
              "cannot be configured: no instrument answers at GPIB-VXI3::3::INSTR");
    EXPECT_EQ(InstrumentModel::StatusText(Row("no-such-thing")),
              "cannot be configured: no-such-thing is not a VISA resource name");
    // The alias's row is its controller's, with the alias as its second name.
    EXPECT_FALSE(model_.Find(window::RowKind::Instrument, "rack-top").has_value());
    EXPECT_EQ(Row("GPIB-VXI4::1::INSTR").alias, "rack-top");
    EXPECT_EQ(Row("GPIB-VXI4::1::INSTR").state, RowState::Configurable);

    // A new search lists the library's instruments again and keeps the typed names.
    model_.SetListed({"GPIB-VXI0::0::INSTR"});
    // One listed and two typed. The controller with the alias was a listed one and goes with the
    // old list.
    EXPECT_EQ(model_.instrumentCount(), 3);
    // The earlier NoAnswer is dropped, since the new search has yet to ask.
    EXPECT_EQ(Row("GPIB-VXI3::3::INSTR").state, RowState::Identifying);
}

TEST_F(SearchRows, OneControllerIsOneRowWhateverNameItIsTypedIn) {
    Configure(nlohmann::json::array(
        {{{"board", 0}, {"la", 0}, {"alias", "bench-a"}}, {{"board", 2}, {"la", 7}}}));
    // The second name differs from the listed one in case and in leading zeros, and still means
    // GPIB-VXI2::7::INSTR.
    Search({"bench-a", "gpib-vxi2::007::instr"});
    ASSERT_EQ(model_.instrumentCount(), 2);
    const window::InstrumentRow& aliased = Row("GPIB-VXI0::0::INSTR");
    EXPECT_EQ(aliased.alias, "bench-a");
    EXPECT_EQ(aliased.state, RowState::Configurable);
    EXPECT_EQ(aliased.answer.serial, "SIM00000");
    const auto at = model_.Find(window::RowKind::Instrument, "GPIB-VXI0::0::INSTR");
    EXPECT_EQ(model_.data(model_.index(*at, InstrumentModel::kResource)).toString(),
              "GPIB-VXI0::0::INSTR (bench-a)");
    // AddTyped gives the index of the row the name belongs to, here an existing one, even with the
    // ::INSTR ending left out.
    EXPECT_EQ(model_.AddTyped("GPIB-VXI2::7"),
              *model_.Find(window::RowKind::Instrument, "GPIB-VXI2::7::INSTR"));
    EXPECT_EQ(model_.instrumentCount(), 2);
}

TEST_F(SearchRows, InterfacesFollowTheInstrumentsAndAreConfigurable) {
    Configure(nlohmann::json::array({{{"board", 0}, {"la", 0}}}));
    // Set before the search, so the list that arrives later must leave the interfaces in place and
    // put the instrument ahead of them: row 0 is the instrument, rows 1 and 2 are the interfaces.
    model_.SetInterfaces({{"GPIB0", 0}, {"GPIB1", 7}});
    Search();
    ASSERT_EQ(model_.rowCount(), 3);
    const window::InstrumentRow& gpib1 = model_.row(2);
    EXPECT_EQ(gpib1.kind, window::RowKind::Interface);
    EXPECT_EQ(gpib1.key, 7U);
    EXPECT_EQ(model_.data(model_.index(2, InstrumentModel::kResource)).toString(),
              QStringLiteral("GPIB1 (key 7)"));
    EXPECT_TRUE(InstrumentModel::CanConfigure(gpib1));
    EXPECT_FALSE(InstrumentModel::CanOperate(gpib1)) << "an interface has no configuration file";

    // An operation under way makes the row busy until it ends.
    model_.SetBusy(QStringLiteral("GPIB-VXI0::0::INSTR"), QStringLiteral("saving"));
    EXPECT_FALSE(InstrumentModel::CanConfigure(model_.row(0)));
    EXPECT_EQ(InstrumentModel::StatusText(model_.row(0)), QStringLiteral("saving"));
    // An empty text ends the busy state, and the row can be configured again without a new search.
    model_.SetBusy(QStringLiteral("GPIB-VXI0::0::INSTR"), {});
    EXPECT_TRUE(InstrumentModel::CanConfigure(model_.row(0)));
}

TEST_F(SearchRows, WithoutALibraryTheReportSaysWhy) {
    std::vector<std::string> listed;
    // Called directly, without a job or a model: the directory does not exist, so loading fails
    // and the loader's own words must reach the report.
    const cli::VisaLibraryReport report =
        cli::FindInstruments((dir_ / "none" / "libvisa.so").string(), &listed);
    EXPECT_FALSE(report.loaded);
    EXPECT_NE(report.loadError.find("No such file"), std::string::npos) << report.loadError;
    EXPECT_TRUE(listed.empty());
}

} // namespace
