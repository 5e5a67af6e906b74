// The controller's side of the configuration protocol, through the built library: the
// identification reply, configuration mode, the factory image, stores that persist across a
// reload, refused stores, and commands sent before their wait has passed.
#include "sim_support.h"
#include "support/case_name.h"

#include <ostream>

#include <cstdio>

namespace simtest {
namespace {

using nlohmann::json;

// The identification step's scan: three numbers from the fourth field, or fewer.
struct Revision {
    // What sscanf returned: 3 when every number was read, EOF when the text ended before the first
    // one. Numbers that were not read stay 0.
    int fields = 0;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned hardware = 0;
};

// The starred conversions skip input and do not count: three comma-ended fields, then two words
// such as "SW Ver". %x reads hexadecimal and stops at the dot, so "A.7" gives 0xA and 0x7, while
// "B.10" gives 0xB and 0x10, which is sixteen.
Revision ScanRevision(const std::string& reply) {
    Revision r;
    r.fields = std::sscanf(reply.c_str(),
                           "%*[^,]                %*c %*[^,]    %*c %*[^,]         %*c %*s %*s "
                           "%x %*c %x  %*s %*s %x",
                           &r.major, &r.minor, &r.hardware);
    return r;
}

class ProtocolTest : public SimFixture {};

TEST_F(ProtocolTest, DefaultIdentificationReplyPassesTheRevisionScan) {
    Configure();
    Start();
    const ViSession vi = Open();
    const std::string reply = Identify(vi);
    EXPECT_EQ(reply, "Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C\n");
    const Revision r = ScanRevision(reply);
    EXPECT_EQ(r.fields, 3);
    EXPECT_EQ(r.major, 0xA);
    EXPECT_EQ(r.minor, 0x7);
    EXPECT_EQ(r.hardware, 0xC);
    Stop();
}

// The controller object holds just the keys that a case sets; the test adds the address. The three
// numbers are compared only when fields is 3.
struct IdnCase {
    const char* name;
    json controller;
    const char* reply;
    int fields;
    unsigned major, minor, hardware;
};
using testsupport::PrintTo;

class IdnTest : public SimFixture, public ::testing::WithParamInterface<IdnCase> {};

TEST_P(IdnTest, ReplyFollowsTheConfiguration) {
    const IdnCase& c = GetParam();
    json controller = c.controller;
    // Every case answers at the name opened below. Where a case gives neither a serial nor a whole
    // reply, the serial follows from this address: board 2 and la 17 make SIM02017.
    controller["board"] = 2;
    controller["la"] = 17;
    Configure({{"controllers", json::array({controller})}});
    Start();
    const ViSession vi = Open("GPIB-VXI2::17::INSTR");
    const std::string reply = Identify(vi);
    EXPECT_EQ(reply, c.reply);
    const Revision r = ScanRevision(reply);
    EXPECT_EQ(r.fields, c.fields);
    if (c.fields == 3) {
        EXPECT_EQ(r.major, c.major);
        EXPECT_EQ(r.minor, c.minor);
        EXPECT_EQ(r.hardware, c.hardware);
    }
    Stop();
}

// GoogleTest wants the names from the lambda unique and made of letters, digits and underscores.
// The idn text of "whole_reply" must come back verbatim, without the line feed that ends the other
// replies.
INSTANTIATE_TEST_SUITE_P(
    Versions, IdnTest,
    ::testing::Values(IdnCase{"derived_serial", json::object(),
                              "Tessel,GPIB-VXI,SIM02017,SW Ver A.7 HW Rev C\n", 3, 0xA, 0x7, 0xC},
                      IdnCase{"newer",
                              {{"firmware", "B.10"}, {"hardware", "D"}, {"serial", "X-123"}},
                              "Tessel,GPIB-VXI,X-123,SW Ver B.10 HW Rev D\n",
                              3,
                              0xB,
                              0x10,
                              0xD},
                      IdnCase{
                          "vendor_texts",
                          {{"manufacturer", "ACME Corp"}, {"model", "GV 2"}, {"firmware", "A.6"}},
                          "ACME Corp,GV 2,SIM02017,SW Ver A.6 HW Rev C\n",
                          3,
                          0xA,
                          0x6,
                          0xC},
                      IdnCase{"whole_reply",
                              {{"idn", "a,b,c,SW Ver 1.2 HW Rev 3"}},
                              "a,b,c,SW Ver 1.2 HW Rev 3",
                              3,
                              0x1,
                              0x2,
                              0x3},
                      IdnCase{"old_firmware_fault",
                              {{"faults", {{"oldFirmware", true}}}},
                              "Tessel,GPIB-VXI,SIM02017,SW Ver A.6 HW Rev C\n",
                              3,
                              0xA,
                              0x6,
                              0xC},
                      IdnCase{"unparseable_fault",
                              {{"faults", {{"unparseableReply", true}}}},
                              "Tessel,GPIB-VXI,SIM02017,firmware unknown\n",
                              EOF, // the scan ends before its first number
                              0,
                              0,
                              0}),
    [](const ::testing::TestParamInfo<IdnCase>& param) { return std::string(param.param.name); });

TEST_F(ProtocolTest, NewControllerHoldsTheFactoryImage) {
    Configure();
    Start();
    const ViSession vi = Open();
    EnterConfig(vi);
    const Bytes image = ReadImage(vi);
    const Image factory = FactoryImage();
    ASSERT_EQ(image.size(), 256u);
    EXPECT_EQ(image, Bytes(factory.begin(), factory.end()));
    // Checksum leaves out the last four bytes, so this ties its formula to the value that
    // FactoryImage carries there, 7B 89 38 E0.
    EXPECT_EQ(Checksum(factory), 0x7B8938E0u);
    // Nothing is written until a store.
    EXPECT_TRUE(StateFile().empty());
    Stop();
}

TEST_F(ProtocolTest, ImageArrivesInPiecesWhenTheCountIsSmaller) {
    Configure();
    Start();
    const ViSession vi = Open();
    EnterConfig(vi);
    // One request serves all the reads: the 256 bytes come as 100, 100 and 56. A read that fills
    // its count with more to come ends in VI_SUCCESS_MAX_CNT, the one that reaches the end in
    // VI_SUCCESS.
    Send(vi, "8", kWaitRequest);
    const ReadResult first = Read(vi, 100);
    const ReadResult second = Read(vi, 100);
    const ReadResult last = Read(vi, 100);
    EXPECT_EQ(first.status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(second.status, VI_SUCCESS_MAX_CNT);
    EXPECT_EQ(last.status, VI_SUCCESS);
    Bytes joined = first.bytes;
    joined.insert(joined.end(), second.bytes.begin(), second.bytes.end());
    joined.insert(joined.end(), last.bytes.begin(), last.bytes.end());
    const Image factory = FactoryImage();
    EXPECT_EQ(joined, Bytes(factory.begin(), factory.end()));
    EXPECT_EQ(Read(vi, 100).status, VI_ERROR_TMO) << "nothing is left to send";
    Stop();
}

TEST_F(ProtocolTest, ConfigurationCommandsNeedConfigurationMode) {
    Configure();
    Start();
    const ViSession vi = Open();
    // The write itself succeeds, as Send expects; that the controller passed over the byte shows
    // only in the missing reply and in the note.
    Send(vi, "8", kWaitRequest);
    EXPECT_EQ(Read(vi, 256).status, VI_ERROR_TMO);
    const std::vector<json> writes = Transcript("viWrite");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["note"], "ignored: 0x38 outside configuration mode");

    EnterConfig(vi);
    EXPECT_EQ(ReadImage(vi).size(), 256u);
    LeaveConfig(vi);
    Send(vi, "8", kWaitRequest);
    EXPECT_EQ(Read(vi, 256).status, VI_ERROR_TMO) << "STX left configuration mode";
    Stop();
}

TEST_F(ProtocolTest, StoredImageSurvivesAnUnloadAndReload) {
    Image changed = FactoryImage();
    changed[152] = 7;  // gpibPrimaryAddr
    changed[0] = 0x12; // userCiVarAddr[0], high byte
    changed = WithChecksum(changed);

    Configure();
    Start();
    ViSession vi = Open();
    Identify(vi);
    EnterConfig(vi);
    ReadImage(vi);
    StoreImage(vi, changed);
    EXPECT_EQ(ReadImage(vi), Bytes(changed.begin(), changed.end())) << "same session";
    LeaveConfig(vi);
    Stop();

    // Read with the library unloaded, so these bytes are on disk and not merely in its memory. The
    // file holds the bare image, with no header.
    EXPECT_EQ(StateFile(), Bytes(changed.begin(), changed.end()));

    // The library loads afresh with the same configuration and folder. Its memory went with the
    // unload, so the changed image has to come from the state file.
    Start();
    vi = Open();
    EnterConfig(vi);
    EXPECT_EQ(ReadImage(vi), Bytes(changed.begin(), changed.end())) << "after the reload";
    Stop();

    const std::vector<json> writes = Transcript("viWrite");
    // The store came before the reload, so finding its note here also shows that the second load
    // kept the earlier transcript lines.
    bool stored = false;
    for (const json& line : writes) {
        stored = stored || line.value("note", "") == "image stored";
    }
    EXPECT_TRUE(stored);
}

struct RefusedCase {
    const char* name;
    int flipOffset; // a byte changed after the checksum was made
};

class RefusedStoreTest : public SimFixture, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedStoreTest, WrongChecksumKeepsTheOldImage) {
    // This image differs from the factory one, so that keeping the old image can be told from
    // falling back to the factory image.
    Image kept = FactoryImage();
    kept[153] = 0x41;
    kept = WithChecksum(kept);
    Image wrong = kept;
    // One bit is enough: in the top byte of a word, as at offsets 0 and 152, it moves the sum by
    // 0x01000000 and the checksum by twice that. A flip of 0x80 there would double to 2^32 and
    // leave the checksum as it was.
    wrong[static_cast<std::size_t>(GetParam().flipOffset)] ^= 0x01;

    Configure();
    Start();
    ViSession vi = Open();
    EnterConfig(vi);
    StoreImage(vi, kept);
    // StoreImage expects success from each write here too, so the refusal does not appear as a
    // status; the test has to look at the image and the note.
    StoreImage(vi, wrong);
    EXPECT_EQ(ReadImage(vi), Bytes(kept.begin(), kept.end()));
    Stop();
    EXPECT_EQ(StateFile(), Bytes(kept.begin(), kept.end()));

    const std::vector<json> writes = Transcript("viWrite");
    // Exactly one, since the store of the first image must go through. rfind from position 0 tests
    // for a prefix, so the rest of the note may vary.
    int refused = 0;
    for (const json& line : writes) {
        refused += line.value("note", "").rfind("refused: checksum", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(refused, 1);

    Start();
    vi = Open();
    EnterConfig(vi);
    EXPECT_EQ(ReadImage(vi), Bytes(kept.begin(), kept.end()));
    Stop();
}

INSTANTIATE_TEST_SUITE_P(Damage, RefusedStoreTest,
                         ::testing::Values(RefusedCase{"field_changed", 152},
                                           RefusedCase{"first_byte", 0},
                                           RefusedCase{"checksum_itself", 255}),
                         [](const ::testing::TestParamInfo<RefusedCase>& param) {
                             return std::string(param.param.name);
                         });

// A command or read sent right after a command whose wait has not passed. The waits are
// scaled so that the steps before take little time while the wait under test stays far longer
// than the gap between two calls.
enum class Op { Write, Read };

// The commands in before bring the controller to the state that last needs; last is then sent
// without its wait and the early call follows at once. earlyBytes matters only when early is
// Write. Waits are in protocol milliseconds, multiplied by scale.
struct EarlyCase {
    const char* name;
    std::vector<std::pair<std::string, int>> before; // commands, each followed by its wait
    std::pair<std::string, int> last;                // the command whose wait is cut short
    Op early;
    std::string earlyBytes;
    double scale = 0.1;
};

// Stands in a case for the 256 image bytes. These begin with zeros, so a std::string made from a
// literal of them would end at the first one and be empty.
const std::string kImageMarker = "<image>";

class EarlyTest : public SimFixture, public ::testing::WithParamInterface<EarlyCase> {
protected:
    Bytes Expand(const std::string& text) const {
        if (text == kImageMarker) {
            const Image image = FactoryImage();
            return Bytes(image.begin(), image.end());
        }
        return ToBytes(text);
    }

    // Runs the case; returns the status of the early call.
    ViStatus RunEarly(ViSession vi) {
        // Send gives each command in before its wait; last goes out through Write, which does not
        // sleep, so the next call falls inside its wait. The status is returned unchecked because
        // the strict and lenient tests expect different ones.
        const EarlyCase& c = GetParam();
        for (const auto& [command, wait] : c.before) {
            Send(vi, Expand(command), wait);
        }
        EXPECT_EQ(Write(vi, Expand(c.last.first)), VI_SUCCESS);
        if (c.early == Op::Read) {
            return Read(vi, 256).status;
        }
        return Write(vi, Expand(c.earlyBytes));
    }
};

TEST_P(EarlyTest, StrictControllerRefusesAndNotesIt) {
    const EarlyCase& c = GetParam();
    // No strictTiming is given, so the test relies on the configuration being strict by default.
    // The scale reaches the library and Wait alike.
    Configure(json::object(), c.scale);
    Start();
    const ViSession vi = Open();
    EXPECT_EQ(RunEarly(vi), VI_ERROR_TMO);
    // The early call is the newest of its function, so it is the last line even where the commands
    // before it were writes too.
    const std::vector<json> lines = Transcript(c.early == Op::Read ? "viRead" : "viWrite");
    ASSERT_FALSE(lines.empty());
    const json& last = lines.back();
    EXPECT_EQ(last["status"], "0xbfff0015");
    EXPECT_EQ(last.value("note", "").rfind("early: ", 0), 0u) << last.dump();

    // Once the wait has passed, the same call goes through.
    Wait(c.last.second);
    // The refused call must have left the controller as it was: the reply still there to be read,
    // or the command still acceptable.
    if (c.early == Op::Read) {
        const ReadResult result = Read(vi, 256);
        EXPECT_EQ(result.status, VI_SUCCESS);
        EXPECT_FALSE(result.bytes.empty());
    } else {
        EXPECT_EQ(Write(vi, Expand(c.earlyBytes)), VI_SUCCESS);
    }
    Stop();
}

TEST_P(EarlyTest, LenientControllerAcceptsAndStillNotesIt) {
    Configure({{"strictTiming", false}}, GetParam().scale);
    Start();
    const ViSession vi = Open();
    EXPECT_EQ(RunEarly(vi), VI_SUCCESS);
    const std::vector<json> lines = Transcript(GetParam().early == Op::Read ? "viRead" : "viWrite");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().value("note", "").rfind("early: ", 0), 0u) << lines.back().dump();
    Stop();
}

// The rows follow the protocol's order, and each before list repeats what must have been sent to
// reach last: "5", for one, comes after CONF, "9" and the image. A row that names no scale gets
// 0.1.
INSTANTIATE_TEST_SUITE_P(
    Waits, EarlyTest,
    ::testing::Values(
        EarlyCase{"read_after_idn", {}, {"*IDN?", kWaitIdn}, Op::Read, ""},
        EarlyCase{"request_after_conf", {}, {"CONF", kWaitConf}, Op::Write, "8"},
        EarlyCase{"read_after_request", {{"CONF", kWaitConf}}, {"8", kWaitRequest}, Op::Read, ""},
        EarlyCase{"image_after_announce",
                  {{"CONF", kWaitConf}},
                  {"9", kWaitAnnounce},
                  Op::Write,
                  kImageMarker},
        EarlyCase{"burn_after_image",
                  {{"CONF", kWaitConf}, {"9", kWaitAnnounce}},
                  {kImageMarker, kWaitImage},
                  Op::Write,
                  "5"},
        EarlyCase{"line_feed_after_burn",
                  {{"CONF", kWaitConf}, {"9", kWaitAnnounce}, {kImageMarker, kWaitImage}},
                  {"5", kWaitBurn},
                  Op::Write,
                  "\n",
                  0.02},
        // Scaled up: the line feed's wait starts before the commit, whose rename uses part of it.
        EarlyCase{"leave_after_line_feed",
                  {{"CONF", kWaitConf},
                   {"9", kWaitAnnounce},
                   {kImageMarker, kWaitImage},
                   {"5", kWaitBurn}},
                  {"\n", kWaitLineFeed},
                  Op::Write,
                  "6",
                  0.2},
        EarlyCase{"stx_after_leave", {{"CONF", kWaitConf}}, {"6", kWaitLeave}, Op::Write, "\x02"}),
    [](const ::testing::TestParamInfo<EarlyCase>& param) { return std::string(param.param.name); });

TEST_F(ProtocolTest, LineFeedSentTooEarlyLeavesNothingStored) {
    Image changed = FactoryImage();
    changed[151] = 0x05;
    changed = WithChecksum(changed);
    Configure(json::object(), 0.05);
    Start();
    const ViSession vi = Open();
    EnterConfig(vi);
    Send(vi, "9", kWaitAnnounce);
    Send(vi, Bytes(changed.begin(), changed.end()), kWaitImage);
    // The image has arrived and "5" is accepted, but its wait is skipped, so the line feed is
    // refused. The empty state file then shows that "5" alone does not commit the image.
    EXPECT_EQ(Write(vi, "5"), VI_SUCCESS);
    EXPECT_EQ(Write(vi, "\n"), VI_ERROR_TMO);
    EXPECT_TRUE(StateFile().empty());
    Stop();
}

TEST_F(ProtocolTest, TranscriptShowsTheExactExchange) {
    Configure();
    Start();
    const ViSession vi = Open();
    Identify(vi);
    EnterConfig(vi);
    ReadImage(vi);
    LeaveConfig(vi);
    Stop();

    struct Expected {
        const char* function;
        const char* bytes;
        const char* status;
    };
    const Image factory = FactoryImage();
    static const std::string kIdnReply = "Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C\n";
    char hexReply[256] = {};
    // Each call writes two digits and a terminator, which the next call overwrites; 'T' becomes
    // "54". The 45 bytes of the reply need 91 of the 256 characters.
    for (std::size_t i = 0; i < kIdnReply.size(); ++i) {
        std::snprintf(hexReply + 2 * i, 3, "%02x", static_cast<unsigned char>(kIdnReply[i]));
    }
    std::string hexImage;
    for (std::uint8_t b : factory) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hexImage += two;
    }
    // The writes are *IDN?, CONF, 8, 6 and STX in hexadecimal. The single viClose is Stop closing
    // the resource manager, as the test does not close vi. The rows point into hexReply and
    // hexImage, so both must be complete by now and stay unchanged.
    const std::vector<Expected> expected = {
        {"viOpenDefaultRM", nullptr, "0x00000000"},
        {"viOpen", nullptr, "0x00000000"},
        {"viWrite", "2a49444e3f", "0x00000000"},
        {"viRead", hexReply, "0x00000000"},
        {"viWrite", "434f4e46", "0x00000000"},
        {"viWrite", "38", "0x00000000"},
        {"viRead", hexImage.c_str(), "0x00000000"},
        {"viWrite", "36", "0x00000000"},
        {"viWrite", "02", "0x00000000"},
        {"viClose", nullptr, "0x00000000"},
    };
    const std::vector<json> lines = Transcript();
    ASSERT_EQ(lines.size(), expected.size());
    // Below zero, so that a first time of 0 passes. Equal times are accepted; only a step
    // backwards fails.
    double time = -1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i]["function"], std::string(expected[i].function)) << i;
        EXPECT_EQ(lines[i]["status"], std::string(expected[i].status)) << i;
        if (expected[i].bytes != nullptr) {
            EXPECT_EQ(lines[i]["bytes"], std::string(expected[i].bytes)) << i;
        }
        EXPECT_GE(lines[i]["time"].get<double>(), time) << i;
        time = lines[i]["time"].get<double>();
    }
    EXPECT_EQ(lines[1]["resource"], "GPIB-VXI0::0::INSTR");
    EXPECT_EQ(lines[3]["returnCount"], kIdnReply.size());
}

} // namespace
} // namespace simtest
