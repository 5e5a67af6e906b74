// Boolean accessors: which bit each one owns, its sense, and that no other bit moves.
#include "config/cfg_accessors.h"
#include "config/cfg_factory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the boolean accessors against the bits they work on. kFlags ties each setter and getter
// pair to a flag byte, a mask and a sense, and one test runs every pair through the same loop.
// Secondary addressing has tests of its own, because its setter reads its argument differently and
// can also change the GPIB avoid mask; device class and slave space have theirs because they hold
// whole values. The last two tests check the factory record from which the others start.
struct FlagCase {
    const char* name;
    int (*set)(CfgRecord*, int);
    int (*get)(const CfgRecord*);
    std::uint8_t CfgRecord::*byte;
    std::uint8_t mask;
    // False for an inverted flag, where a set bit means off: turning SysfailMonitor on clears 0x02
    // and turning it off sets it.
    bool trueWhenSet;
};

const FlagCase kFlags[] = {
    {"FailedResetBit", CfgSetFailedResetBit, CfgGetFailedResetBit, &CfgRecord::ctlFlags, 0x01,
     true},
    {"SysfailMonitor", CfgSetSysfailMonitor, CfgGetSysfailMonitor, &CfgRecord::ctlFlags, 0x02,
     false},
    {"Slot0Device", CfgSetSlot0Device, CfgGetSlot0Device, &CfgRecord::ctlFlags, 0x04, true},
    {"DcBeginNormalOp", CfgSetDcBeginNormalOp, CfgGetDcBeginNormalOp, &CfgRecord::ctlFlags, 0x08,
     true},
    {"LocalCmdSetDisabled", CfgSetLocalCmdSetDisabled, CfgGetLocalCmdSetDisabled,
     &CfgRecord::ctlFlags, 0x10, true},
    {"ButtonSysreset", CfgSetButtonSysreset, CfgGetButtonSysreset, &CfgRecord::resetFlags, 0x01,
     false},
    {"SysresetLocalReset", CfgSetSysresetLocalReset, CfgGetSysresetLocalReset,
     &CfgRecord::resetFlags, 0x02, false},
    {"ButtonLocalReset", CfgSetButtonLocalReset, CfgGetButtonLocalReset, &CfgRecord::resetFlags,
     0x04, false},
    {"DmaTransfer", CfgSetDmaTransfer, CfgGetDmaTransfer, &CfgRecord::modeFlags, 0x20, false},
};

TEST(Flags, EachAccessorOwnsOneBitWithItsSense) {
    for (const auto& f : kFlags) {
        SCOPED_TRACE(f.name);
        // Starting from all zeros and from all ones exposes both a bit wrongly set and a bit
        // wrongly cleared.
        for (std::uint8_t start : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
            // Any non-zero int must count as on. 256 is zero in its low byte, so a setter that
            // narrowed its argument to 8 bits would take it as off.
            for (int on : {0, 1, -3, 256}) {
                CfgRecord r;
                CfgLoadFactoryDefaults(&r);
                r.ctlFlags = r.resetFlags = r.modeFlags = start;
                ASSERT_EQ(f.set(&r, on), CFG_OK);
                const bool bitSet = (r.*f.byte & f.mask) != 0;
                EXPECT_EQ(bitSet, (on != 0) == f.trueWhenSet);
                EXPECT_EQ(f.get(&r), on != 0 ? 1 : 0);
                // Every other bit of every flag byte keeps its value.
                for (auto byte :
                     {&CfgRecord::ctlFlags, &CfgRecord::resetFlags, &CfgRecord::modeFlags}) {
                    // In the byte that holds the flag, the flag's own bit is left out: mask 0x04
                    // gives 0xFB. The other two bytes are compared in full.
                    const std::uint8_t others =
                        byte == f.byte ? static_cast<std::uint8_t>(~f.mask) : 0xFF;
                    EXPECT_EQ(r.*byte & others, start & others);
                }
            }
        }
    }
}

// Bit 0x80 has the inverted sense: set means that secondary addressing is off. So 0x100 sets it,
// and 0x101, with low byte 1, clears it again.
TEST(Flags, SecondaryAddressingLooksAtTheLowByteOnly) {
    CfgRecord r;
    CfgLoadFactoryDefaults(&r);
    ASSERT_EQ(CfgSetSecondaryAddressing(&r, 0x100), CFG_OK); // low 8 bits are 0: false
    EXPECT_EQ(CfgGetSecondaryAddressing(&r), 0);
    EXPECT_NE(r.modeFlags & 0x80, 0);
    ASSERT_EQ(CfgSetSecondaryAddressing(&r, 0x101), CFG_OK);
    EXPECT_EQ(CfgGetSecondaryAddressing(&r), 1);
    EXPECT_EQ(r.modeFlags & 0x80, 0);
    EXPECT_EQ(r.modeFlags & 0x7F, 0x40); // bit 6 kept
}

// The mask changes only on the step from secondary to multiple primary, which is why the third
// row, already there, keeps 0. Code that stores an empty mask first and then makes this switch
// will find 1 in it.
TEST(Flags, LeavingSecondaryAddressingAvoidsAddressZeroOnlyWhenNothingIsAvoided) {
    struct Case {
        bool startPrimary;
        std::uint32_t mask;
        std::uint32_t expectedMask;
    };
    const Case cases[] = {
        {false, 0, 1},     // secondary with an empty mask: address 0 becomes avoided
        {false, 0x8, 0x8}, // a mask of its own is kept
        {true, 0, 0},      // already multiple primary: the mask stays empty
    };
    for (const auto& c : cases) {
        CfgRecord r;
        CfgLoadFactoryDefaults(&r);
        if (c.startPrimary) {
            r.modeFlags |= 0x80;
        }
        r.gpibAvoidMask = c.mask;
        ASSERT_EQ(CfgSetSecondaryAddressing(&r, 0), CFG_OK);
        EXPECT_EQ(r.gpibAvoidMask, c.expectedMask);
        EXPECT_EQ(CfgGetSecondaryAddressing(&r), 0);
    }
}

// True is stored as 2 and false as 3, so a plain test for non-zero would read both as true.
TEST(Flags, DeviceClassAndSlaveSpaceHoldTwoOrThree) {
    struct Case {
        const char* name;
        int (*set)(CfgRecord*, int);
        int (*get)(const CfgRecord*);
        std::uint8_t CfgRecord::*field;
    };
    const Case cases[] = {
        {"MessageBased", CfgSetMessageBased, CfgGetMessageBased, &CfgRecord::vxiDeviceClass},
        {"SlaveA24", CfgSetSlaveA24, CfgGetSlaveA24, &CfgRecord::slaveAddrSpace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CfgRecord r;
        CfgLoadFactoryDefaults(&r);
        ASSERT_EQ(c.set(&r, 0), CFG_OK);
        EXPECT_EQ(r.*c.field, 3);
        EXPECT_EQ(c.get(&r), 0);
        ASSERT_EQ(c.set(&r, 7), CFG_OK);
        EXPECT_EQ(r.*c.field, 2);
        EXPECT_EQ(c.get(&r), 1);
        for (std::uint8_t foreign : {0, 1, 4, 0xFF}) { // decoded values other than 2 read false
            r.*c.field = foreign;
            EXPECT_EQ(c.get(&r), 0);
        }
    }
}

TEST(Flags, FactoryRecordReadsAsShipped) {
    CfgRecord r;
    CfgLoadFactoryDefaults(&r);
    EXPECT_EQ(CfgGetSecondaryAddressing(&r), 1);
    EXPECT_EQ(CfgGetDmaTransfer(&r), 1);
    EXPECT_EQ(CfgGetSlot0Device(&r), 1);
    EXPECT_EQ(CfgGetLocalCmdSetDisabled(&r), 0);
    EXPECT_EQ(CfgGetFailedResetBit(&r), 1);
    EXPECT_EQ(CfgGetSysfailMonitor(&r), 1);
    EXPECT_EQ(CfgGetDcBeginNormalOp(&r), 1);
    EXPECT_EQ(CfgGetButtonSysreset(&r), 1);
    EXPECT_EQ(CfgGetSysresetLocalReset(&r), 1);
    EXPECT_EQ(CfgGetButtonLocalReset(&r), 1);
    EXPECT_EQ(CfgGetMessageBased(&r), 1);
    EXPECT_EQ(CfgGetSlaveA24(&r), 1);
    std::uint32_t mode = 9;
    ASSERT_EQ(CfgGetGpibAddrMode(&r, &mode), CFG_OK);
    EXPECT_EQ(mode, static_cast<std::uint32_t>(CFG_GPIB_ADDR_DEFAULT));
}

TEST(Flags, FactoryValuesReplaceForeignContent) {
    CfgRecord r;
    // Gives the record a recognisable pattern and then another signature, so the checks below show
    // that the loader's result does not depend on what was there before.
    std::memset(&r, 0xEE, sizeof r);
    r.cfgSignature = 0xBEEF;
    CfgLoadFactoryDefaults(&r);
    EXPECT_EQ(r.cfgSignature, 0xFEED);
    EXPECT_EQ(r.opaqueWord1, 0x14F385DBU);
    EXPECT_EQ(r.opaqueHalf1, 0x0FF6);
    EXPECT_EQ(r.checksum, 0U);
    CfgRecord again;
    CfgLoadFactoryDefaults(&again);
    EXPECT_EQ(std::memcmp(&r, &again, sizeof r), 0);
}

} // namespace
