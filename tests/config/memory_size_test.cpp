// The factory record and the memory-layout rules for the memory-size code this binary was
// built with (EXPECTED_MEM_SIZE_CODE); one binary per code.
#include "config/cfg_accessors.h"
#include "config/cfg_factory.h"
#include "config/cfg_image.h"
#include "config/cfg_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The factory image of code 1, bytes 128 to 255; bytes 0 to 127 are zero.
constexpr std::uint8_t kFactoryTail[128] = {
    0x14, 0xF3, 0x85, 0xDB, 0x00, 0x00, 0x0D, 0xC1, 0xFE, 0xED, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x20,
    0x00, 0x20, 0x01, 0x80, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x40, 0x00, 0x20, 0x00, 0x00, 0x20, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0xF6,
    0x08, 0xFF, 0x02, 0x02, 0x0F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7B, 0x89, 0x38, 0xE0,
};

constexpr std::uint32_t kTop = 0x80000U << EXPECTED_MEM_SIZE_CODE;

CfgImage Expected() {
    CfgImage image{};
    for (std::size_t i = 0; i < 128; ++i) {
        image[128 + i] = kFactoryTail[i];
    }
    // The memory-size variant: region 1 below the top 64 KiB, the CI block at the top.
    const std::uint32_t region1 = kTop - 0x10000;
    PutBe32(&region1, image.data() + 138);
    PutBe32(&kTop, image.data() + 166);
    const std::uint32_t sum = CfgChecksum(image);
    PutBe32(&sum, image.data() + 252);
    return image;
}

TEST(MemorySize, TopFollowsTheCode) {
    EXPECT_EQ(cfgMemSizeCode, EXPECTED_MEM_SIZE_CODE);
    EXPECT_EQ(cfgMemTop, kTop);
}

TEST(MemorySize, FactoryRecordEncodesToTheFactoryImage) {
    CfgRecord r;
    std::memset(&r, 0x5C, sizeof r); // nothing of the old content survives
    CfgLoadFactoryDefaults(&r);
    CfgImage image{};
    CfgEncode(&r, image);
    const CfgImage expected = Expected();
    for (std::size_t i = 0; i < kCfgImageSize; ++i) {
        ASSERT_EQ(image[i], expected[i]) << "offset " << i;
    }
    if (EXPECTED_MEM_SIZE_CODE == 1) {
        EXPECT_EQ(r.checksum, 0x7B8938E0U);
    }
}

TEST(MemorySize, FactoryRecordPassesTheLayoutRules) {
    CfgRecord r;
    CfgLoadFactoryDefaults(&r);
    // Re-applying every memory value is accepted as it stands.
    EXPECT_EQ(CfgSetRegion1Size(&r, r.region1Size), CFG_OK);
    EXPECT_EQ(CfgSetCiGlobalBase(&r, r.ciGlobalBase), CFG_OK);
    EXPECT_EQ(r.dciInactive, 0);
    // The factory count through the setter parks the block at the top and marks it inactive.
    EXPECT_EQ(CfgSetCiBlockCount(&r, r.ciBlockCount), CFG_OK);
    EXPECT_EQ(r.dciInactive, 1);
    EXPECT_EQ(r.ciGlobalBase, kTop);
}

TEST(MemorySize, LimitsAreRelativeToTheTop) {
    CfgRecord r;
    CfgLoadFactoryDefaults(&r);
    EXPECT_EQ(CfgSetRegion1Size(&r, kTop - 0x10000 + 0x1000), CFG_E_RANGE);
    EXPECT_EQ(CfgSetCiGlobalBase(&r, kTop + 0x1000), CFG_E_BOUNDARY);
    EXPECT_EQ(CfgSetRegion1Size(&r, 0x60000), CFG_OK);
    EXPECT_EQ(CfgSetCiGlobalBase(&r, 0x70000), CFG_OK);
    EXPECT_EQ(CfgSetCiBlockCount(&r, 0xFFFF), CFG_OK);
    EXPECT_EQ(r.ciBlockCount, (kTop - 0x70000) / 0x1000);
    EXPECT_EQ(r.dciInactive, 0);
}

} // namespace
