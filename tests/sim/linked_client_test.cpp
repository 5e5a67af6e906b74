// A client linked against the simulated VISA library when it is built, as a program built with a
// VISA installation's declarations and its import library is: every exported function called
// through the linker's import, by name on Linux, through visa32.dll's import library on Windows,
// where on 32-bit the functions are __stdcall and the import library must hold their decorated
// names (viOpen@20 and so on). The link fails for any function the import library lacks.
#include "sim_visa.h"
#include "support/sim_config.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The simulator's waits at this fraction of the protocol's.
constexpr double kTimeScale = 0.001;
constexpr int kWaitIdnMs = 300;

class LinkedClient : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = testos::MakeScratchFolder("tessel-linked-");
        ASSERT_FALSE(folder_.empty());
        testsupport::SimConfig(folder_)
            .With({{"strictTiming", true}, {"timeScale", kTimeScale}})
            .Controller(testsupport::SimController(0))
            .Write();
        ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
    }
    void TearDown() override {
        EXPECT_EQ(viClose(rm_), VI_SUCCESS);
        testos::UnsetEnv("TESSEL_SIM_CONFIG");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path folder_;
    ViSession rm_ = 0;
};

TEST_F(LinkedClient, FindsOpensAndIdentifiesTheController) {
    ViFindList list = 0;
    ViUInt32 count = 0;
    ViChar name[VI_FIND_BUFLEN] = {};
    ASSERT_EQ(viFindRsrc(rm_, "GPIB-VXI?*INSTR", &list, &count, name), VI_SUCCESS);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(std::string(name), "GPIB-VXI0::0::INSTR");
    EXPECT_EQ(viFindNext(list, name), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(viClose(list), VI_SUCCESS);

    ViUInt16 type = 0;
    ViUInt16 board = 9;
    EXPECT_EQ(viParseRsrc(rm_, "GPIB-VXI0::0::INSTR", &type, &board), VI_SUCCESS);
    EXPECT_EQ(type, VI_INTF_GPIB_VXI);
    EXPECT_EQ(board, 0);
    ViChar rsrcClass[VI_FIND_BUFLEN] = {};
    ViChar expanded[VI_FIND_BUFLEN] = {};
    ViChar alias[VI_FIND_BUFLEN] = {};
    EXPECT_EQ(viParseRsrcEx(rm_, "gpib-vxi::0", &type, &board, rsrcClass, expanded, alias),
              VI_SUCCESS);
    EXPECT_EQ(std::string(expanded), "GPIB-VXI0::0::INSTR");

    ViSession vi = 0;
    ASSERT_EQ(viOpen(rm_, "GPIB-VXI0::0::INSTR", VI_NULL, VI_NULL, &vi), VI_SUCCESS);
    // A 64-bit attribute value on the stack of a 32-bit call, and back.
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2500), VI_SUCCESS);
    ViUInt32 timeout = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(timeout, 2500u);
    EXPECT_EQ(viDisableEvent(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS_EVENT_DIS);
    EXPECT_EQ(viDiscardEvents(vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH), VI_SUCCESS_QUEUE_EMPTY);
    EXPECT_EQ(viClear(vi), VI_SUCCESS);
    // The controller's ID register, a 64-bit offset: message based, the default manufacturer.
    ViUInt16 id = 0;
    EXPECT_EQ(viIn16(vi, VI_A16_SPACE, 0x00, &id), VI_SUCCESS);
    EXPECT_EQ(id, 0x8E5E);
    ViUInt8 high = 0;
    EXPECT_EQ(viIn8(vi, VI_A16_SPACE, 0x00, &high), VI_SUCCESS);
    EXPECT_EQ(high, 0x8E);

    const std::string idn = "*IDN?";
    ViUInt32 written = 0;
    ASSERT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>(idn.data()),
                      static_cast<ViUInt32>(idn.size()), &written),
              VI_SUCCESS);
    EXPECT_EQ(written, idn.size());
    testos::SleepAtLeast(kWaitIdnMs * kTimeScale + 1.0);
    ViByte reply[256] = {};
    ViUInt32 got = 0;
    ASSERT_EQ(viRead(vi, reply, sizeof reply, &got), VI_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply), got).rfind("Tessel,GPIB-VXI,", 0),
              0u);
    ViChar text[256] = {};
    EXPECT_EQ(viStatusDesc(vi, VI_ERROR_RSRC_NFOUND, text), VI_SUCCESS);
    EXPECT_NE(std::string(text).find("VI_ERROR_RSRC_NFOUND"), std::string::npos) << text;
    EXPECT_EQ(viClose(vi), VI_SUCCESS);
}

} // namespace
