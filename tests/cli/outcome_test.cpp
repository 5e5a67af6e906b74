// The outcomes as a child's --json document names them and as the table of a command over
// many says them: the names are what scripts and the Ansible collection read, so each is
// written here as the document carries it.
#include "cli/result.h"
#include "support/outcome_print.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace {

using cli::Outcome;

// A child's document with one result, as quillon prints it with --json.
std::string Document(const std::string& outcome, int status) {
    using Json = nlohmann::json;
    const Json result = {{"resource", "GPIB-VXI0::1::INSTR"},
                         {"outcome", outcome},
                         {"exitStatus", status},
                         {"messages", Json::array({"first", "the\ncause"})},
                         {"warnings", Json::array()},
                         {"changes", Json::array()},
                         {"seconds", 1.5},
                         {"signal", nullptr}};
    return Json{{"command", "restore"},
                {"file", "a.json"},
                {"results", Json::array({result})},
                {"exitStatus", status}}
        .dump();
}

TEST(Outcomes, EachIsReadAndWrittenByItsNameAndSaidInTheTable) {
    struct Case {
        const char* name; // in the document
        Outcome outcome;
        int status;
        const char* words; // in the table
        bool cause;        // the last message follows them on the row
    };
    const Case cases[] = {
        {"verified", Outcome::Verified, 0, "written and verified", false},
        {"nothing to write", Outcome::NothingToWrite, 0, "nothing to write", false},
        {"dry run", Outcome::DryRun, 0, "dry run: nothing written", false},
        {"not written", Outcome::NotWritten, 1, "not written", true},
        {"not verified", Outcome::NotVerified, 1, "written, not verified", true},
        {"refused", Outcome::Refused, 1, "refused", true},
        {"in use", Outcome::InUse, 1, "in use", true},
        {"failed", Outcome::Failed, 1, "failed", true},
        {"interrupted", Outcome::Interrupted, 130, "interrupted", true},
        {"saved", Outcome::Saved, 0, "saved", false},
        {"not configurable", Outcome::NotConfigurable, 1, "not configurable", true},
        {"equal", Outcome::Equal, 0, "equal", false},
        // A difference is diff's finding, not a fault: it tells no cause.
        {"different", Outcome::Different, 1, "different", false},
        {"not started", Outcome::NotStarted, 1, "not started", true},
    };
    std::set<Outcome> named;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        named.insert(c.outcome);
        cli::Result result;
        ASSERT_TRUE(cli::ResultFromJson(Document(c.name, c.status), &result));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(cli::OutcomeText(result), std::string(c.words) + (c.cause ? ": the cause" : ""));
        EXPECT_EQ(cli::OutcomeText(result, false), c.words);
        EXPECT_EQ(cli::CauseShown(result), c.cause);
        const std::string again = cli::ResultsToJson("restore", "a.json", {result}, c.status);
        EXPECT_NE(again.find(std::string(R"("outcome": ")") + c.name + "\""), std::string::npos)
            << again;
    }
    for (const Outcome outcome : cli::kOutcomes) {
        EXPECT_TRUE(named.contains(outcome)) << cli::OutcomeName(outcome) << " has no row";
    }
}

TEST(Outcomes, ANameThatIsNoOutcomeIsReadAsAFailure) {
    for (const char* name : {"", "Verified", "verified ", "written and verified"}) {
        SCOPED_TRACE(name);
        cli::Result result;
        ASSERT_TRUE(cli::ResultFromJson(Document(name, 0), &result));
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_FALSE(cli::Succeeded(result.outcome, result.exitStatus));
        EXPECT_EQ(cli::OutcomeText(result), "failed: the cause");
    }
}

TEST(Outcomes, ASuccessIsOneOnlyWithExitStatusZero) {
    EXPECT_TRUE(cli::Succeeded(Outcome::Verified, 0));
    // A result whose outcome and exit status disagree is not taken for a success.
    EXPECT_FALSE(cli::Succeeded(Outcome::Verified, 1));
    EXPECT_FALSE(cli::Succeeded(Outcome::Different, 1));
    EXPECT_FALSE(cli::Succeeded(Outcome::Failed, 0));
}

} // namespace
