// Opening the controller: binding, sessions, identification, the revision gate, configuration
// mode and the image; every failure with its message and what it leaves for the close step.
#include "config/cfg_factory.h"
#include "fake_visa.h"
#include "link/session_state.h"
#include "support/case_name.h"

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The exchange of a whole open, in order.
const std::vector<std::string> kOpenExchange = {
    "viOpenDefaultRM",
    "viOpen(1, GPIB-VXI0::0::INSTR, 0, 0)",
    "viWrite(2, 2A 49 44 4E 3F)", // *IDN?
    "sleep 300",
    "viRead(2, 255)",
    "viWrite(2, 43 4F 4E 46)", // CONF
    "sleep 2000",
    "viWrite(2, 38)", // 8
    "sleep 500",
    "viRead(2, 256)",
};

// The first n steps of it.
std::vector<std::string> OpenUpTo(std::size_t n) {
    // n may be 10 at most. 5 ends with the identification read, before CONF is sent; 10 is the
    // whole exchange.
    return {kOpenExchange.begin(), kOpenExchange.begin() + static_cast<long>(n)};
}

// Expected from the close step once CONF has been sent, even if reading the image failed
// afterwards.
const std::vector<std::string> kLeaveConfigMode = {
    "viWrite(2, 36)", // 6
    "sleep 1000",
    "viWrite(2, 02)", // STX
};

// The first list is taken by value, so the shared constants passed in stay unchanged.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using OpenStep = LinkTest;

TEST_F(OpenStep, IdentifiesEntersConfigurationModeAndReadsTheImage) {
    CfgImage image = ControllerImage();
    ScriptController(image);

    CfgRecord* working = Open();

    ASSERT_NE(working, nullptr);
    EXPECT_EQ(working, g_pWorkingCfg);
    EXPECT_EQ(visa.log, kOpenExchange);
    EXPECT_TRUE(visa.messages.empty());
    EXPECT_EQ(g_viDefaultRM, kFakeRm);
    EXPECT_EQ(g_viInstr, kFakeInstr);
    EXPECT_EQ(g_wConfigMode, 1);
    // Encoding the record again must give back all 256 bytes. The two fields checked next show
    // that the values also landed in the right members, which a matching pair of encoder and
    // decoder errors would hide.
    EXPECT_EQ(CfgEncoded(*working), image);
    EXPECT_EQ(working->gpibPrimaryAddr, 9);
    EXPECT_EQ(working->userCiVarAddr[3], 0x00123456U);
    ASSERT_NE(g_pReferenceCfg, nullptr);
    // The two records must be separate: edits go to the working one, and the reference keeps what
    // was read for comparison.
    EXPECT_NE(g_pReferenceCfg, working);
    EXPECT_EQ(CfgImagesDiffer(working, g_pReferenceCfg), 0);
}

TEST_F(OpenStep, TheReferenceIsANormalisedCopyOfWhatWasRead) {
    CfgImage image = ControllerImage();
    // Computed before the damage below, so it is the value that normalising should restore.
    const std::uint32_t correct = CfgChecksum(image);
    image[252] ^= 0xFF; // a damaged checksum is taken as it stands
    ScriptController(image);

    ASSERT_NE(Open(), nullptr);

    CfgRecord decoded{};
    CfgDecode(image, &decoded);
    // The damaged value must be gone from the reference, or the check after it would prove
    // nothing.
    EXPECT_NE(g_pReferenceCfg->checksum, decoded.checksum);
    EXPECT_EQ(g_pReferenceCfg->checksum, correct);
    // Returns 0 although the two checksums differ, so a stale checksum alone does not count as a
    // changed configuration.
    EXPECT_EQ(CfgImagesDiffer(g_pReferenceCfg, &decoded), 0);
}

TEST_F(OpenStep, WarningStatusesOfTheReadsCountAsSuccess) {
    CfgImage image = ControllerImage();
    // Both statuses are positive: the first says that the read ended at the termination character,
    // the second that it filled the count asked for, as a 256-byte image does. A test for equality
    // with VI_SUCCESS would refuse a good read.
    visa.replies = {FakeReply{GoodIdnReply(), VI_SUCCESS_TERM_CHAR},
                    FakeReply{ImageBytes(image), VI_SUCCESS_MAX_CNT}};
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(visa.messages.empty());
    EXPECT_EQ(CfgEncoded(*g_pWorkingCfg), image);
}

TEST_F(OpenStep, TheStatusesOfEnteringConfigurationModeAreNotExamined) {
    CfgImage image = ControllerImage();
    ScriptController(image);
    // Write 0 is *IDN?, whose status is examined; a failure there ends the open.
    visa.writeStatus = {{1, VI_ERROR_TMO}, {2, VI_ERROR_IO}}; // CONF and 8
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(visa.log, kOpenExchange);
    EXPECT_TRUE(visa.messages.empty());
    // The mode counts as entered in spite of the failed writes, so the close step will still send
    // the sequence that leaves it.
    EXPECT_EQ(g_wConfigMode, 1);
    // No message, but the causes are told, each with its status.
    EXPECT_EQ(visa.heard, (std::vector<std::string>{
                              "viWrite of \"CONF\" returned 0xbfff0015", "status 0xbfff0015",
                              "viWrite of \"8\" returned 0xbfff003e", "status 0xbfff003e"}));
}

TEST_F(OpenStep, TheCloseStepLeavesConfigurationModeThenClosesBothSessions) {
    ScriptController(ControllerImage());
    ASSERT_NE(Open(), nullptr);
    // Marks the end of the open, so that the comparison below covers the close step alone.
    // TearDown runs the close step once more and finds nothing open.
    const std::size_t mark = visa.log.size();

    CfgCloseInstrument();

    // The controller must leave configuration mode while its session is still open, and that
    // session is closed before the resource manager it came from.
    EXPECT_EQ(visa.LogSince(mark), Join(kLeaveConfigMode, {"viClose(2)", "viClose(1)"}));
    EXPECT_EQ(g_pWorkingCfg, nullptr);
    EXPECT_EQ(g_pReferenceCfg, nullptr);
    EXPECT_EQ(g_hVisaLib, nullptr);
    EXPECT_EQ(visa.unloads, 1);
    EXPECT_TRUE(visa.messages.empty());
    EXPECT_TRUE(visa.causes.empty());
}

TEST_F(OpenStep, TheCloseStepGoesOnWhenItsWritesFail) {
    ScriptController(ControllerImage());
    ASSERT_NE(Open(), nullptr);
    const std::size_t mark = visa.log.size();
    // The open made three writes, 0 to 2, so these entries hit indexes 3 and 4, the "6" and the
    // STX of the close step.
    visa.writeStatus = {{visa.writes.size(), VI_ERROR_IO}, {visa.writes.size() + 1, VI_ERROR_IO}};

    CfgCloseInstrument();

    EXPECT_EQ(visa.LogSince(mark), Join(kLeaveConfigMode, {"viClose(2)", "viClose(1)"}));
    EXPECT_TRUE(visa.messages.empty());
    // Each cause comes before its status. Printable commands are quoted, while the STX byte is
    // given as 0x02.
    EXPECT_EQ(visa.heard, (std::vector<std::string>{
                              "viWrite of \"6\" returned 0xbfff003e", "status 0xbfff003e",
                              "viWrite of 0x02 returned 0xbfff003e", "status 0xbfff003e"}));
}

TEST_F(OpenStep, TheCloseStepWithNothingOpenCallsNothing) {
    CfgCloseInstrument();
    EXPECT_TRUE(visa.log.empty());
    // Closing must not bind the library just to find that there is nothing to close.
    EXPECT_TRUE(visa.loads.empty());
    EXPECT_EQ(visa.unloads, 0);
}

// Each failure of the open: its message, the exchange up to the failing call, and what the
// close step does with what was left open.
struct OpenFailure {
    const char* name;
    // Runs on the fixture's fresh fake before the open, so it sets just what differs from a
    // default fake, where calls other than viRead succeed and viRead times out.
    std::function<void(FakeVisa&)> script;
    std::string message;
    // What the open logs, ending with the call that failed or whose answer was refused.
    std::vector<std::string> openExchange;
    std::vector<std::string> closeExchange;
    ViStatus told = VI_SUCCESS; // the failed call's status, told after the message; none here
};

// Tests are named by their case; print the case by its name too.
using testsupport::PrintTo;

// The instrument session goes first because it was opened through the resource manager session.
const std::vector<std::string> kCloseBoth = {"viClose(2)", "viClose(1)"};

// The rows follow the order of the open, so what is left to close grows: nothing, then the
// resource manager, then both sessions, and from the image read on also configuration mode.
// Lambdas that need the image capture it by value, since they run after this function has
// returned.
std::vector<OpenFailure> OpenFailures() {
    const CfgImage image = ControllerImage();
    return {
        {"DefaultResourceManager",
         [](FakeVisa& visa) { visa.openDefaultRMStatus = VI_ERROR_SYSTEM_ERROR; },
         "Error opening VISA default resource manager session.  viOpenDefaultRM returned "
         "0xbfff0000.",
         OpenUpTo(1),
         {},
         VI_ERROR_SYSTEM_ERROR},
        {"Session",
         [](FakeVisa& visa) { visa.openStatus = VI_ERROR_RSRC_NFOUND; },
         "Error opening VISA session to GPIB-VXI0::0::INSTR.  viOpen returned 0xbfff0011",
         OpenUpTo(2),
         {"viClose(1)"},
         VI_ERROR_RSRC_NFOUND},
        {"IdentificationWrite",
         [](FakeVisa& visa) {
             // Index 0 is the *IDN? write. The open stops there without the 300 ms pause, so three
             // steps are expected.
             visa.writeStatus = {{0, VI_ERROR_TMO}};
         },
         "Error sending *IDN? response to GPIB-VXI instrument.  viWrite returned 0xbfff0015\n",
         OpenUpTo(3), kCloseBoth, VI_ERROR_TMO},
        {"IdentificationRead",
         [](FakeVisa& visa) {
             // An error on the first read; it is the status that decides, not the empty reply.
             visa.replies = {FakeReply{"", VI_ERROR_IO}};
         },
         "Error reading *IDN? response from GPIB-VXI instrument.  viRead returned 0xbfff003e\n",
         OpenUpTo(5), kCloseBoth, VI_ERROR_IO},
        {"IdentificationParse",
         [](FakeVisa& visa) { visa.replies = {FakeReply{"Tessel GPIB-VXI A.7 C\n"}}; },
         "Error parsing *IDN? response from GPIB-VXI instrument\n", OpenUpTo(5), kCloseBoth},
        {"RevisionTooOld",
         [](FakeVisa& visa) { visa.replies = {FakeReply{IdnReply("SW Ver A.6 HW Rev C")}}; },
         "This GPIB-VXI EEprom Revision (SW Ver A.6 HW Rev C) does not support hardware "
         "configuration\nMust have SW Ver A.7 or later, and HW Rev C or later",
         OpenUpTo(5), kCloseBoth},
        {"ImageReadFails",
         [](FakeVisa& visa) {
             // The identification passes and the second read times out. CONF and 8 have been sent
             // by then, so the close step has to leave the mode.
             visa.replies = {FakeReply{GoodIdnReply()}, FakeReply{"", VI_ERROR_TMO}};
         },
         "Error reading configuration from GPIB-VXI instrument.  viRead returned 0xbfff0015 "
         "with 0 of 256 bytes",
         OpenUpTo(10), Join(kLeaveConfigMode, kCloseBoth), VI_ERROR_TMO},
        {"ImageShort",
         [image](FakeVisa& visa) {
             // The status is VI_SUCCESS, so this case fails on the byte count alone, 100 instead
             // of 256; told keeps its default because no call failed.
             visa.replies = {FakeReply{GoodIdnReply()},
                             FakeReply{ImageBytes(image).substr(0, 100)}};
         },
         "Error reading configuration from GPIB-VXI instrument.  viRead returned 0x0 with 100 "
         "of 256 bytes",
         OpenUpTo(10), Join(kLeaveConfigMode, kCloseBoth)},
        {"ImageOneByteShortWithAWarning",
         [image](FakeVisa& visa) {
             // One byte short is already too little, and a warning does not excuse it. The status
             // is shown in the message but is not told as a failure.
             visa.replies = {FakeReply{GoodIdnReply()},
                             FakeReply{ImageBytes(image).substr(0, 255), VI_SUCCESS_TERM_CHAR}};
         },
         "Error reading configuration from GPIB-VXI instrument.  viRead returned 0x3fff0005 "
         "with 255 of 256 bytes",
         OpenUpTo(10), Join(kLeaveConfigMode, kCloseBoth)},
    };
}

class OpenFails : public LinkTest, public ::testing::WithParamInterface<OpenFailure> {};

// Checks the split of work on failure: the open reports and returns null without releasing
// anything, and the close step works out from the session state what to undo.
TEST_P(OpenFails, ShowsItsMessageAndLeavesWhatItOpenedForTheCloseStep) {
    const OpenFailure& failure = GetParam();
    failure.script(visa);

    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(visa.log, failure.openExchange);
    EXPECT_EQ(visa.messages, std::vector<std::string>{failure.message});
    // A failed call's status follows its message; a short read that succeeded tells none.
    std::vector<std::string> heard{failure.message};
    // VI_SUCCESS marks the rows in which no call failed, so heard must then hold the message and
    // nothing else.
    if (failure.told != VI_SUCCESS) {
        heard.push_back(HeardStatus(failure.told));
    }
    EXPECT_EQ(visa.heard, heard);
    EXPECT_NE(g_hVisaLib, nullptr) << "the library stays bound for the close step";

    const std::size_t mark = visa.log.size();
    CfgCloseInstrument();
    // Nothing that was read is ever written back: the close step writes no image.
    EXPECT_EQ(visa.LogSince(mark), failure.closeExchange);
    // Still the one from the open: the close step adds none.
    EXPECT_EQ(visa.messages.size(), 1U);
    EXPECT_EQ(g_hVisaLib, nullptr);
    EXPECT_EQ(visa.unloads, 1);
    EXPECT_EQ(g_pWorkingCfg, nullptr);
    EXPECT_EQ(g_pReferenceCfg, nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachFailure, OpenFails, ::testing::ValuesIn(OpenFailures()),
                         [](const ::testing::TestParamInfo<OpenFailure>& param) {
                             return std::string(param.param.name);
                         });

// The revision gate on the firmware field of the reply.
struct Revision {
    const char* name;
    // Placed in the fourth field of the identification reply. Two words are skipped before the
    // software version and two before the hardware revision, whatever they say.
    const char* firmware;
    bool accepted;
    // Null in accepted rows, where it is not read. A refused row must set it, because it is
    // appended to a std::string.
    const char* shown; // "SW Ver %X.%X HW Rev %X" of the message
};

// The software version is weighed as major times 16 plus minor, against A.7 or 0xA7: A.6 gives
// 0xA6 and 9.F gives 0x9F, both too low, while B.0 gives 0xB0. Hardware must be at least C, so B
// fails and 1F passes. A major of 7FFFFFFF must pass too, yet times 16 it would wrap to -16 in 32
// bits, so the comparison must not be narrowed to that.
const Revision kRevisions[] = {
    {"A7C", "SW Ver A.7 HW Rev C", true, nullptr},
    {"A6C", "SW Ver A.6 HW Rev C", false, "SW Ver A.6 HW Rev C"},
    {"A7B", "SW Ver A.7 HW Rev B", false, "SW Ver A.7 HW Rev B"},
    {"B0C", "SW Ver B.0 HW Rev C", true, nullptr},
    // The minor number is read as hex 10: 0xA0 + 0x10 is 0xB0.
    {"A10C", "SW Ver A.10 HW Rev C", true, nullptr},
    {"LowerCaseDigits", "sw ver a.7 hw rev d", true, nullptr},
    {"OtherWordsAndSeparator", "Firmware Release A-8 Board Revision 1F", true, nullptr},
    {"OneDigitTooLowOnBoth", "SW Ver 9.F HW Rev B", false, "SW Ver 9.F HW Rev B"},
    // Read as signed numbers: all bits set is -1.
    {"MajorAllBitsSet", "SW Ver FFFFFFFF.0 HW Rev C", false, "SW Ver FFFFFFFF.0 HW Rev C"},
    {"HardwareAllBitsSet", "SW Ver A.7 HW Rev FFFFFFFF", false, "SW Ver A.7 HW Rev FFFFFFFF"},
    {"LargestPositiveMajor", "SW Ver 7FFFFFFF.0 HW Rev C", true, nullptr},
};

class RevisionGate : public LinkTest, public ::testing::WithParamInterface<Revision> {};

TEST_P(RevisionGate, AcceptsOrRefusesTheFirmware) {
    const Revision& revision = GetParam();
    // The image is queued for refused rows as well, so a gate that let one through would complete
    // the open and fail the test.
    ScriptController(ControllerImage(), IdnReply(revision.firmware));

    CfgRecord* working = Open();

    if (revision.accepted) {
        EXPECT_NE(working, nullptr);
        EXPECT_TRUE(visa.messages.empty());
        // The whole exchange, down to the image read, shows that the gate changes nothing for an
        // accepted firmware.
        EXPECT_EQ(visa.log, kOpenExchange);
    } else {
        EXPECT_EQ(working, nullptr);
        EXPECT_EQ(visa.messages,
                  std::vector<std::string>{
                      std::string("This GPIB-VXI EEprom Revision (") + revision.shown +
                      ") does not support hardware configuration\nMust have SW Ver A.7 or "
                      "later, and HW Rev C or later"});
        // Configuration mode is not entered, so the close step does not leave it.
        EXPECT_EQ(visa.log, OpenUpTo(5));
        // This flag is what keeps the close step from sending 6 and STX to a controller that never
        // got CONF.
        EXPECT_EQ(g_wConfigMode, 0);
        const std::size_t mark = visa.log.size();
        CfgCloseInstrument();
        EXPECT_EQ(visa.LogSince(mark), kCloseBoth);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RevisionGate, ::testing::ValuesIn(kRevisions),
                         [](const ::testing::TestParamInfo<Revision>& param) {
                             return std::string(param.param.name);
                         });

// Replies that do not yield the three numbers.
struct Unparsable {
    const char* name;
    // The complete reply, not just the firmware field as in the revision cases.
    std::string reply;
};

// The firmware has to follow three commas. Rows with fewer commas or an empty first field carry a
// good A.7 and C, so it is the layout that fails them. The others have the commas but lack a
// number, have G where a hex digit is needed, or have one word too few before the version. The 400
// letters are cut to 255 by the read and contain no comma.
const Unparsable kUnparsable[] = {
    {"Empty", ""},
    {"NoCommas", "Tessel GPIB-VXI SN 1 SW Ver A.7 HW Rev C"},
    {"TwoCommas", "Tessel,GPIB-VXI,SW Ver A.7 HW Rev C"},
    {"EmptyFirstField", ",GPIB-VXI,SN 1,SW Ver A.7 HW Rev C"},
    {"NoHardwareRevision", "Tessel,GPIB-VXI,SN 1,SW Ver A.7 HW Rev"},
    {"TwoNumbersOnly", "Tessel,GPIB-VXI,SN 1,SW Ver A.7"},
    {"NotHex", "Tessel,GPIB-VXI,SN 1,SW Ver G.7 HW Rev C"},
    {"OneWordTooFew", "Tessel,GPIB-VXI,SN 1,Ver A.7 HW Rev C"},
    // Fills all 255 bytes that are read; the buffer still ends in a zero byte.
    {"FillsTheWholeRead", std::string(400, 'A')},
};

class ParseFailure : public LinkTest, public ::testing::WithParamInterface<Unparsable> {};

TEST_P(ParseFailure, ShowsTheParsingMessage) {
    ScriptController(ControllerImage(), GetParam().reply);
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(visa.messages,
              std::vector<std::string>{"Error parsing *IDN? response from GPIB-VXI instrument\n"});
    // No CONF follows a reply that could not be parsed, and the queued image stays unread.
    EXPECT_EQ(visa.log, OpenUpTo(5));
}

INSTANTIATE_TEST_SUITE_P(Replies, ParseFailure, ::testing::ValuesIn(kUnparsable),
                         [](const ::testing::TestParamInfo<Unparsable>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(OpenStep, TheResourceNameGoesToViOpenUnchanged) {
    ScriptController(ControllerImage());
    // Ends the open right after viOpen, which is all this test needs; the scripted replies are not
    // used.
    visa.openStatus = VI_ERROR_INV_RSRC_NAME;
    const std::string name = "GPIB-VXI7::200::INSTR";
    // Called directly because Open() passes the fixed kFakeResource.
    EXPECT_EQ(CfgOpenInstrument(name.c_str()), nullptr);
    EXPECT_EQ(visa.log, (std::vector<std::string>{"viOpenDefaultRM",
                                                  "viOpen(1, GPIB-VXI7::200::INSTR, 0, 0)"}));
    // The message repeats the name that was passed in, so the user sees which controller could not
    // be opened.
    EXPECT_EQ(visa.messages, std::vector<std::string>{"Error opening VISA session to "
                                                      "GPIB-VXI7::200::INSTR.  viOpen returned "
                                                      "0xbfff0012"});
}

} // namespace
