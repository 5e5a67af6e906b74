// The resource name of the controller from the host's resource and interface type.
#include "link/instrument_link.h"
#include "link/resource_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One conversion of interface type 6. The logical address lies in bits 0 to 7 of the resource and
// the board in bits 8 to 15, so 0x102 gives board 1 and address 2.
struct PackedCase {
    std::uintptr_t resource;
    std::uint32_t interfaceType;
    const char* expected;
};

// The last row sets every bit above the low 16, whatever the pointer width, and still gives board
// 3 and address 7 from 0x0307.
const PackedCase kPacked[] = {
    {0x102, 6, "GPIB-VXI1::2::INSTR"},
    {0xFFFF00FF, 6, "GPIB-VXI0::255::INSTR"}, // bits 16 to 31 are ignored
    {0x000000FF, 6, "GPIB-VXI0::255::INSTR"},
    {0x0000FFFF, 6, "GPIB-VXI255::255::INSTR"},
    {0, 6, "GPIB-VXI0::0::INSTR"},
    {0x102, 0x16, "GPIB-VXI1::2::INSTR"}, // only the low 4 bits of the type count
    {0x102, 0xFFFFFFF6, "GPIB-VXI1::2::INSTR"},
    {static_cast<std::uintptr_t>(~std::uintptr_t{0xFFFF}) | 0x0307, 6, "GPIB-VXI3::7::INSTR"},
};

TEST(ResourceName, PackedAddressGivesBoardThenLogicalAddress) {
    for (const PackedCase& c : kPacked) {
        char buffer[kCfgResourceNameSize];
        // Filling with 'x' makes a byte that the function leaves alone visible; an unset buffer
        // could hold zeros by chance.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_TRUE(CfgBuildResourceName(c.resource, c.interfaceType, buffer))
            << std::hex << c.resource << " type " << c.interfaceType;
        EXPECT_STREQ(buffer, c.expected) << std::hex << c.resource;
        // The rest of the buffer is cleared.
        for (std::size_t i = std::strlen(c.expected); i < sizeof buffer; ++i) {
            ASSERT_EQ(buffer[i], 0) << i;
        }
    }
}

// The integer carries only the address, so the text must stay alive until the call returns.
std::uintptr_t Pointer(const char* text) {
    return reinterpret_cast<std::uintptr_t>(text);
}

TEST(ResourceName, HostTextIsCopiedUnchanged) {
    const std::string names[] = {
        "GPIB-VXI3::7::INSTR",
        "gpib-vxi2::9",        // not checked: VISA judges the name
        "",                    // likewise
        std::string(254, 'N'), // the longest that fits
    };
    for (const std::string& name : names) {
        // The low 4 bits of 0x17 are 7, so both values must take the path that reads the resource
        // as a pointer to text.
        for (std::uint32_t type : {7U, 0x17U}) {
            char buffer[kCfgResourceNameSize];
            std::memset(buffer, 'x', sizeof buffer);
            EXPECT_TRUE(CfgBuildResourceName(Pointer(name.c_str()), type, buffer)) << name;
            EXPECT_EQ(std::string(buffer), name);
            EXPECT_EQ(buffer[kCfgResourceNameSize - 1], 0);
        }
    }
}

struct RefusedCase {
    const char* name;
    std::uintptr_t resource;
    std::uint32_t interfaceType;
    const char* cause; // what the link tells, as no message shows it
};

const std::string kTooLong(255, 'N');

// Each row must give false, a buffer of zeros only and exactly one reported cause.
TEST(ResourceName, RefusesOtherTypesAndNamesThatCannotBeCopiedWhole) {
    // The rows keep only pointers into these strings, so they are named locals that last until the
    // loop ends.
    const std::string otherType = " is neither 6 (a GPIB-VXI address) nor 7 (a resource name)";
    const std::string type0 = "interface type 0" + otherType;
    const std::string type5 = "interface type 5" + otherType;
    const std::string type8 = "interface type 8" + otherType;
    const std::string type15 = "interface type 15" + otherType;
    const char* null = "the host passed no resource name (a null pointer)";
    // The cause names the type after masking: 0x10 has low bits 0 and is reported as interface
    // type 0.
    const RefusedCase refused[] = {
        {"type 0", 0x102, 0, type0.c_str()},
        {"type 5", 0x102, 5, type5.c_str()},
        {"type 8", 0x102, 8, type8.c_str()},
        {"type 15", 0x102, 15, type15.c_str()},
        {"type 0x10", 0x102, 0x10, type0.c_str()},
        {"type 7 null", 0, 7, null},
        {"type 0x17 null", 0, 0x17, null},
        {"type 7, 255 characters", Pointer(kTooLong.c_str()), 7,
         "the resource name is longer than 254 characters"},
    };
    std::vector<std::string> causes;
    CfgLinkEnvironment environment;
    // The callback refers to the local vector, which must therefore outlive its use by the link.
    environment.reportCause = [&](const std::string& text) { causes.push_back(text); };
    CfgSetLinkEnvironment(environment);
    for (const RefusedCase& c : refused) {
        // Emptied for each row, so that the comparison below sees the causes of this call alone.
        causes.clear();
        char buffer[kCfgResourceNameSize];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_FALSE(CfgBuildResourceName(c.resource, c.interfaceType, buffer)) << c.name;
        for (char ch : buffer) {
            ASSERT_EQ(ch, 0) << c.name << ": the buffer is cleared";
        }
        EXPECT_EQ(causes, std::vector<std::string>{c.cause}) << c.name;
    }
    CfgSetLinkEnvironment(CfgLinkEnvironment{});
}

} // namespace
