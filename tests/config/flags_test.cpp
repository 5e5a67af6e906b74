// Boolean accessors: which bit each one owns, its sense, and that no other bit moves.
#include "config/cfg_accessors.h"
#include "config/cfg_factory.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// The three flag bytes of the record.
struct FlagBytes {
    // The member order matters: the expected values below and BytesOf fill this struct by
    // position, as ctl, reset, mode.
    std::uint8_t ctl;
    std::uint8_t reset;
    std::uint8_t mode;
    // Compares the three bytes together, so a single EXPECT_EQ also catches a setter that touches
    // a byte it does not own.
    bool operator==(const FlagBytes&) const = default;
};

// The unary plus promotes each byte to int; without it the stream would print a character instead
// of a number. The base is put back to decimal at the end so that later output is not affected.
std::ostream& operator<<(std::ostream& os, const FlagBytes& bytes) {
    return os << std::hex << "ctlFlags 0x" << +bytes.ctl << ", resetFlags 0x" << +bytes.reset
              << ", modeFlags 0x" << +bytes.mode << std::dec;
}

// Each accessor pair with the bytes it leaves: set true and set false, from a record whose
// three flag bytes are all clear and from one whose bytes are all set.
struct FlagCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and hold only
    // characters that GoogleTest allows there.
    const char* name;
    int (*set)(CfgRecord*, int);
    int (*get)(const CfgRecord*);
    // For a bit stored as it is, true adds it to a clear byte and false removes it from a full
    // one: bit 3 gives 0x08 and 0xF7. For an inverted bit the two swap: with bit 5, false from
    // clear gives 0x20 and true from full gives 0xDF. The other two results equal the starting
    // bytes.
    FlagBytes onFromClear;
    FlagBytes offFromClear;
    FlagBytes onFromSet;
    FlagBytes offFromSet;
};
using testsupport::PrintTo;

const FlagCase kFlags[] = {
    // ctlFlags bit 0, true stores the bit set.
    {"FailedResetBit",
     CfgSetFailedResetBit,
     CfgGetFailedResetBit,
     {0x01, 0x00, 0x00},
     {0x00, 0x00, 0x00},
     {0xFF, 0xFF, 0xFF},
     {0xFE, 0xFF, 0xFF}},
    // ctlFlags bit 1, true stores the bit clear.
    {"SysfailMonitor",
     CfgSetSysfailMonitor,
     CfgGetSysfailMonitor,
     {0x00, 0x00, 0x00},
     {0x02, 0x00, 0x00},
     {0xFD, 0xFF, 0xFF},
     {0xFF, 0xFF, 0xFF}},
    // ctlFlags bit 2, set.
    {"Slot0Device",
     CfgSetSlot0Device,
     CfgGetSlot0Device,
     {0x04, 0x00, 0x00},
     {0x00, 0x00, 0x00},
     {0xFF, 0xFF, 0xFF},
     {0xFB, 0xFF, 0xFF}},
    // ctlFlags bit 3, set.
    {"DcBeginNormalOp",
     CfgSetDcBeginNormalOp,
     CfgGetDcBeginNormalOp,
     {0x08, 0x00, 0x00},
     {0x00, 0x00, 0x00},
     {0xFF, 0xFF, 0xFF},
     {0xF7, 0xFF, 0xFF}},
    // ctlFlags bit 4, set.
    {"LocalCmdSetDisabled",
     CfgSetLocalCmdSetDisabled,
     CfgGetLocalCmdSetDisabled,
     {0x10, 0x00, 0x00},
     {0x00, 0x00, 0x00},
     {0xFF, 0xFF, 0xFF},
     {0xEF, 0xFF, 0xFF}},
    // resetFlags bit 0, clear.
    {"ButtonSysreset",
     CfgSetButtonSysreset,
     CfgGetButtonSysreset,
     {0x00, 0x00, 0x00},
     {0x00, 0x01, 0x00},
     {0xFF, 0xFE, 0xFF},
     {0xFF, 0xFF, 0xFF}},
    // resetFlags bit 1, clear.
    {"SysresetLocalReset",
     CfgSetSysresetLocalReset,
     CfgGetSysresetLocalReset,
     {0x00, 0x00, 0x00},
     {0x00, 0x02, 0x00},
     {0xFF, 0xFD, 0xFF},
     {0xFF, 0xFF, 0xFF}},
    // resetFlags bit 2, clear.
    {"ButtonLocalReset",
     CfgSetButtonLocalReset,
     CfgGetButtonLocalReset,
     {0x00, 0x00, 0x00},
     {0x00, 0x04, 0x00},
     {0xFF, 0xFB, 0xFF},
     {0xFF, 0xFF, 0xFF}},
    // modeFlags bit 5, clear.
    {"DmaTransfer",
     CfgSetDmaTransfer,
     CfgGetDmaTransfer,
     {0x00, 0x00, 0x00},
     {0x00, 0x00, 0x20},
     {0xFF, 0xFF, 0xDF},
     {0xFF, 0xFF, 0xFF}},
};

FlagBytes BytesOf(const CfgRecord& r) {
    return {r.ctlFlags, r.resetFlags, r.modeFlags};
}

class FlagBits : public ::testing::TestWithParam<FlagCase> {};

// Any non-zero value is true; the getter reads back what was set.
TEST_P(FlagBits, EachAccessorOwnsOneBitWithItsSense) {
    const FlagCase& f = GetParam();
    // Puts each starting byte beside the results expected from it. Both starts are needed: from
    // 0x00 a wrongly cleared bit would go unseen, and from 0xFF a wrongly set one would.
    const struct {
        std::uint8_t start;
        FlagBytes on;
        FlagBytes off;
    } starts[] = {{0x00, f.onFromClear, f.offFromClear}, {0xFF, f.onFromSet, f.offFromSet}};
    for (const auto& start : starts) {
        // 256 has a zero low byte, so it would read as false if a setter narrowed its argument to
        // 8 bits. -3 covers negative values.
        for (int on : {0, 1, -3, 256}) {
            SCOPED_TRACE(testing::Message()
                         << "from 0x" << std::hex << +start.start << std::dec << ", set to " << on);
            CfgRecord r;
            CfgLoadFactoryDefaults(&r);
            // Has to come after the factory load, which would otherwise overwrite the starting
            // bytes.
            r.ctlFlags = r.resetFlags = r.modeFlags = start.start;
            ASSERT_EQ(f.set(&r, on), CFG_OK);
            EXPECT_EQ(BytesOf(r), on != 0 ? start.on : start.off);
            // The getter must return exactly 1, not the masked bit: for bit 5 a result of 0x20
            // would fail.
            EXPECT_EQ(f.get(&r), on != 0 ? 1 : 0);
        }
    }
}

// Names each instance after its table row, so a failure shows the accessor and not just an index.
INSTANTIATE_TEST_SUITE_P(Flags, FlagBits, ::testing::ValuesIn(kFlags),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Flags, SecondaryAddressingLooksAtTheLowByteOnly) {
    CfgRecord r;
    CfgLoadFactoryDefaults(&r);
    ASSERT_EQ(CfgSetSecondaryAddressing(&r, 0x100), CFG_OK); // low 8 bits are 0: false
    EXPECT_EQ(CfgGetSecondaryAddressing(&r), 0);
    // The sense is inverted: bit 7 set means that secondary addressing is off.
    EXPECT_NE(r.modeFlags & 0x80, 0);
    // The low byte of 0x101 is 1, so this reads as true and clears bit 7 again.
    ASSERT_EQ(CfgSetSecondaryAddressing(&r, 0x101), CFG_OK);
    EXPECT_EQ(CfgGetSecondaryAddressing(&r), 1);
    EXPECT_EQ(r.modeFlags & 0x80, 0);
    EXPECT_EQ(r.modeFlags & 0x7F, 0x40); // bit 6 kept
}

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
            // Sets the bit directly instead of through the setter, whose own change to the avoid
            // mask is what this test measures.
            r.modeFlags |= 0x80;
        }
        r.gpibAvoidMask = c.mask;
        // The mask changes only on a real switch from secondary to primary. Starting in secondary
        // with mask 0, bit 0 is set and the mask becomes 1; with 0x8 it is not empty and stays
        // 0x8.
        ASSERT_EQ(CfgSetSecondaryAddressing(&r, 0), CFG_OK);
        EXPECT_EQ(r.gpibAvoidMask, c.expectedMask);
        EXPECT_EQ(CfgGetSecondaryAddressing(&r), 0);
    }
}

TEST(Flags, DeviceClassAndSlaveSpaceHoldTwoOrThree) {
    struct Case {
        const char* name;
        int (*set)(CfgRecord*, int);
        int (*get)(const CfgRecord*);
        // A pointer to member, so one loop can check the stored byte of two different fields.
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
        // Any non-zero argument counts as true, but the stored byte is 2 and not the argument: 7
        // gives 2, as 0 gave 3 above.
        ASSERT_EQ(c.set(&r, 7), CFG_OK);
        EXPECT_EQ(r.*c.field, 2);
        EXPECT_EQ(c.get(&r), 1);
        for (std::uint8_t foreign : {0, 1, 4, 0xFF}) { // decoded values other than 2 read false
            // Written straight into the field, because the setter stores 2 or 3 and could not
            // produce these values.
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
    // Starts at 9 so that the comparison below passes only if the getter has written its result.
    std::uint32_t mode = 9;
    ASSERT_EQ(CfgGetGpibAddrMode(&r, &mode), CFG_OK);
    EXPECT_EQ(mode, static_cast<std::uint32_t>(CFG_GPIB_ADDR_DEFAULT));
}

TEST(Flags, FactoryValuesReplaceForeignContent) {
    CfgRecord r;
    std::memset(&r, 0xEE, sizeof r);
    // Differs from both the 0xEE fill and the factory signature, so the check below shows that the
    // loader replaces an existing signature instead of keeping it.
    r.cfgSignature = 0xBEEF;
    CfgLoadFactoryDefaults(&r);
    EXPECT_EQ(r.cfgSignature, 0xFEED);
    EXPECT_EQ(r.opaqueWord1, 0x14F385DBU);
    EXPECT_EQ(r.opaqueHalf1, 0x0FF6);
    // Loading leaves the checksum at zero; it is filled in when the record is encoded.
    EXPECT_EQ(r.checksum, 0U);
    CfgRecord again;
    CfgLoadFactoryDefaults(&again);
    // Compares the raw bytes, padding included, of two records that started with different
    // content. A byte that the loader failed to write could keep its old value and show up here.
    EXPECT_EQ(std::memcmp(&r, &again, sizeof r), 0);
}

} // namespace
