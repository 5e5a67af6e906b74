// Writing the configuration back: only when its image differs from the reference, byte-exact
// with its waits, and a failed write keeps the reference so that the next write sends again.
#include "fake_visa.h"
#include "link/session_state.h"
#include "support/case_name.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kWriteExchange = {
    "viWrite(2, 39)", // 9
    "sleep 250",
    "viWrite(2, <256 bytes>)", // the image
    "sleep 250",
    "viWrite(2, 35)", // 5
    "sleep 10000",
    "viWrite(2, 0A)", // line feed
    "sleep 250",
};

std::vector<ViByte> Bytes(const CfgImage& image) {
    return {image.begin(), image.end()};
}

class Write : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ScriptController(ControllerImage());
        working = Open();
        ASSERT_NE(working, nullptr);
    }

    // The index of the next write and the next log line.
    std::size_t NextWrite() const { return visa.writes.size(); }
    std::size_t Mark() const { return visa.log.size(); }

    CfgRecord* working = nullptr;
};

TEST_F(Write, SendsAnnounceImageFiveAndLineFeedWithTheirWaits) {
    working->gpibPrimaryAddr = 17;
    working->a24Base = 0x00200000;
    const CfgImage expected = CfgEncoded(*working);
    const std::size_t mark = Mark();
    const std::size_t first = NextWrite();

    EXPECT_TRUE(CfgWriteConfig(working));

    EXPECT_EQ(visa.LogSince(mark), kWriteExchange);
    ASSERT_EQ(visa.writes.size(), first + 4);
    EXPECT_EQ(visa.writes[first], std::vector<ViByte>{0x39});
    EXPECT_EQ(visa.writes[first + 1], Bytes(expected));
    EXPECT_EQ(visa.writes[first + 2], std::vector<ViByte>{0x35});
    EXPECT_EQ(visa.writes[first + 3], std::vector<ViByte>{0x0A});
    EXPECT_TRUE(visa.messages.empty());
    // The reference now holds what was written.
    EXPECT_EQ(CfgEncoded(*g_pReferenceCfg), expected);
    EXPECT_EQ(g_pWorkingCfg, working);
}

TEST_F(Write, SendsNothingWhenTheImagesAreEqual) {
    const std::size_t mark = Mark();
    EXPECT_TRUE(CfgWriteConfig(working));
    // A change of the checksum field alone does not reach the image either.
    working->checksum ^= 0x5A5A5A5A;
    EXPECT_TRUE(CfgWriteConfig(working));
    EXPECT_TRUE(visa.LogSince(mark).empty());
    EXPECT_TRUE(visa.messages.empty());
}

TEST_F(Write, TwoWritesAfterOneChangeSendOnce) {
    working->servantArea = 0x20;
    const std::size_t mark = Mark();
    EXPECT_TRUE(CfgWriteConfig(working));
    EXPECT_TRUE(CfgWriteConfig(working));
    EXPECT_EQ(visa.LogSince(mark), kWriteExchange);
    // A further change is sent again.
    working->servantArea = 0x21;
    EXPECT_TRUE(CfgWriteConfig(working));
    EXPECT_EQ(visa.LogSince(mark).size(), 2 * kWriteExchange.size());
}

TEST_F(Write, AnotherRecordBecomesTheWorkingRecord) {
    CfgRecord edited = *working;
    edited.gpibPrimaryAddr = 4;
    const std::size_t first = NextWrite();
    EXPECT_TRUE(CfgWriteConfig(&edited));
    EXPECT_EQ(g_pWorkingCfg, working) << "the session keeps its own record";
    EXPECT_EQ(working->gpibPrimaryAddr, 4);
    ASSERT_EQ(visa.writes.size(), first + 4);
    EXPECT_EQ(visa.writes[first + 1], Bytes(CfgEncoded(edited)));
}

TEST_F(Write, ANullRecordSendsNothing) {
    const std::size_t mark = Mark();
    EXPECT_FALSE(CfgWriteConfig(nullptr));
    EXPECT_TRUE(visa.LogSince(mark).empty());
}

TEST(WriteWithoutSession, SendsNothing) {
    FakeVisa visa;
    CfgSetLinkEnvironment(visa.Environment());
    CfgRecord record{};
    EXPECT_FALSE(CfgWriteConfig(&record));
    EXPECT_TRUE(visa.log.empty());
    EXPECT_TRUE(visa.messages.empty());
    CfgSetLinkEnvironment(CfgLinkEnvironment{});
}

// A write that fails at one of its four viWrite calls.
struct WriteFailure {
    const char* name;
    std::size_t failingWrite; // 0 "9", 1 the image, 2 "5", 3 line feed
    ViStatus status;
    const char* message;
};

// Tests are named by their case; print the case by its name too.
using testsupport::PrintTo;

const WriteFailure kWriteFailures[] = {
    {"Announce", 0, VI_ERROR_TMO,
     "Error writing configuration to GPIB-VXI instrument.  viWrite returned 0xbfff0015"},
    {"Image", 1, VI_ERROR_IO,
     "Error writing configuration to GPIB-VXI instrument.  viWrite returned 0xbfff003e"},
    {"Five", 2, VI_ERROR_INV_OBJECT,
     "Error writing configuration to GPIB-VXI instrument.  viWrite returned 0xbfff000e"},
    {"LineFeed", 3, VI_ERROR_SYSTEM_ERROR,
     "Error writing configuration to GPIB-VXI instrument.  viWrite returned 0xbfff0000"},
};

class WriteFails : public Write, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(WriteFails, StopsShowsItsMessageAndKeepsTheReference) {
    const WriteFailure& failure = GetParam();
    const CfgRecord referenceBefore = *g_pReferenceCfg;
    working->gpibPrimaryAddr = 21;
    const CfgImage expected = CfgEncoded(*working);
    visa.writeStatus = {{NextWrite() + failure.failingWrite, failure.status}};
    std::size_t mark = Mark();

    EXPECT_FALSE(CfgWriteConfig(working));

    // Up to and including the failed write; no wait after it, nothing after it.
    const std::vector<std::string> sent(kWriteExchange.begin(),
                                        kWriteExchange.begin() +
                                            static_cast<long>(2 * failure.failingWrite + 1));
    EXPECT_EQ(visa.LogSince(mark), sent);
    EXPECT_EQ(visa.heard, (std::vector<std::string>{failure.message, HeardStatus(failure.status)}));
    EXPECT_EQ(std::memcmp(g_pReferenceCfg, &referenceBefore, sizeof referenceBefore), 0);

    // The next write sends the whole configuration again.
    mark = Mark();
    const std::size_t first = NextWrite();
    EXPECT_TRUE(CfgWriteConfig(working));
    EXPECT_EQ(visa.LogSince(mark), kWriteExchange);
    EXPECT_EQ(visa.writes[first + 1], Bytes(expected));
    EXPECT_EQ(visa.messages.size(), 1U);
    EXPECT_EQ(CfgEncoded(*g_pReferenceCfg), expected);
}

INSTANTIATE_TEST_SUITE_P(EachWrite, WriteFails, ::testing::ValuesIn(kWriteFailures),
                         [](const ::testing::TestParamInfo<WriteFailure>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(Write, TheCloseStepWritesNothingThatWasNotApplied) {
    working->gpibPrimaryAddr = 30;
    const std::size_t mark = Mark();
    CfgCloseInstrument();
    EXPECT_EQ(visa.LogSince(mark),
              (std::vector<std::string>{"viWrite(2, 36)", "sleep 1000", "viWrite(2, 02)",
                                        "viClose(2)", "viClose(1)"}));
}

} // namespace
