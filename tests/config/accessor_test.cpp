// Setters and value getters: statuses, the order of checks, and that a refused setter changes
// nothing. With the product's memory top 0x100000.
#include "config/cfg_accessors.h"
#include "config/cfg_factory.h"
#include "config/cfg_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Exercises the configuration setters and getters on factory records held in memory. The
// SetterCase tables go through RunCases, which prepares a record, makes one call, compares the
// status and, after a refusal, compares the whole record with a copy. Preparation writes fields
// directly, so a case can start from a state that the setters would refuse. Several inputs break
// two rules at once; their expected status fixes which check comes first.
CfgRecord Factory() {
    CfgRecord r;
    CfgLoadFactoryDefaults(&r);
    return r;
}

struct SetterCase {
    const char* what;
    std::function<void(CfgRecord&)> prepare;
    std::function<int(CfgRecord*)> call;
    int status;
    // Checks the record after an accepted call; refusals are checked for "nothing changed".
    std::function<void(const CfgRecord&)> check;
};

// Starts each row from a new factory record, so rows cannot influence one another and may be
// reordered.
void RunCases(const std::vector<SetterCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CfgRecord r = Factory();
        if (c.prepare) {
            c.prepare(r);
        }
        // The copy must be taken after prepare has run; taken earlier, the prepared fields would
        // count as changes made by the setter.
        const CfgRecord before = r;
        EXPECT_EQ(c.call(&r), c.status);
        if (c.status != CFG_OK) {
            EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0)
                << "a refused setter changed the record";
        }
        if (c.check) {
            c.check(r);
        }
    }
}

// Limits in the tests below are worked out from this value: the largest region 1 size, 0xF0000, is
// the top less 64K. Another top would mean recalculating those rows.
TEST(Accessors, MemoryTopOfThisBuild) {
    ASSERT_EQ(cfgMemTop, 0x100000U);
}

// Pins the order range, overlap, alignment. 0x5F800 is too small and off a 4K multiple, and gets
// the range error; 0xB0800 overlaps and is misaligned, and gets the overlap error. The overlap
// limit includes an extra 64K: with the CI base at 0xC0000, size 0xB0000 gives 0xB0000 + 0x10000 =
// 0xC0000 and just fits, while 0xB1000 gives 0xC1000 and does not.
TEST(Accessors, Region1Size) {
    // Returns a prepare function that holds its own copy of b, since the parameter is gone by the
    // time RunCases calls it.
    auto base = [](std::uint32_t b) { return [b](CfgRecord& r) { r.ciGlobalBase = b; }; };
    RunCases({
        {"below the minimum", base(0x100000),
         [](CfgRecord* r) { return CfgSetRegion1Size(r, 0x5F000); }, CFG_E_RANGE, nullptr},
        {"above top - 64K", base(0x100000),
         [](CfgRecord* r) { return CfgSetRegion1Size(r, 0xF1000); }, CFG_E_RANGE, nullptr},
        {"range before alignment", base(0x100000),
         [](CfgRecord* r) { return CfgSetRegion1Size(r, 0x5F800); }, CFG_E_RANGE, nullptr},
        {"largest", base(0x100000), [](CfgRecord* r) { return CfgSetRegion1Size(r, 0xF0000); },
         CFG_OK, [](const CfgRecord& r) { EXPECT_EQ(r.region1Size, 0xF0000U); }},
        {"smallest", base(0x100000), [](CfgRecord* r) { return CfgSetRegion1Size(r, 0x60000); },
         CFG_OK, [](const CfgRecord& r) { EXPECT_EQ(r.region1Size, 0x60000U); }},
        {"overlaps the CI block", base(0xC0000),
         [](CfgRecord* r) { return CfgSetRegion1Size(r, 0xB1000); }, CFG_E_OVERLAP, nullptr},
        {"just fits below the CI block", base(0xC0000),
         [](CfgRecord* r) { return CfgSetRegion1Size(r, 0xB0000); }, CFG_OK, nullptr},
        {"overlap before alignment", base(0xC0000),
         [](CfgRecord* r) { return CfgSetRegion1Size(r, 0xB0800); }, CFG_E_OVERLAP, nullptr},
        {"not a multiple of 4K", base(0x100000),
         [](CfgRecord* r) { return CfgSetRegion1Size(r, 0x80800); }, CFG_E_BOUNDARY, nullptr},
    });
}

// Mirrors the size test: a base is accepted from region1Size + 0x10000 up to and including the
// top. With size 0xF0000 that leaves only 0x100000, so 0xFF000 overlaps. A base above the top
// reports the boundary status, the same as a misaligned one. In the last row 0xFFFFF000 + 0x10000
// would wrap to 0xF000 in 32 bits and make 0x80000 look free; overlap is expected instead.
TEST(Accessors, CiGlobalBase) {
    auto region = [](std::uint32_t s) { return [s](CfgRecord& r) { r.region1Size = s; }; };
    RunCases({
        {"above the top", region(0xF0000),
         [](CfgRecord* r) { return CfgSetCiGlobalBase(r, 0x101000); }, CFG_E_BOUNDARY, nullptr},
        {"at the top", region(0xF0000),
         [](CfgRecord* r) { return CfgSetCiGlobalBase(r, 0x100000); }, CFG_OK,
         [](const CfgRecord& r) { EXPECT_EQ(r.ciGlobalBase, 0x100000U); }},
        {"overlaps region 1", region(0xF0000),
         [](CfgRecord* r) { return CfgSetCiGlobalBase(r, 0xFF000); }, CFG_E_OVERLAP, nullptr},
        {"not a multiple of 4K", region(0x70000),
         [](CfgRecord* r) { return CfgSetCiGlobalBase(r, 0xC0800); }, CFG_E_BOUNDARY, nullptr},
        {"count is not revisited",
         [](CfgRecord& r) {
             // Count 0x40 fills 0xC0000 to the top exactly in 4K blocks. After the move to 0xE0000
             // only 0x20 blocks fit, yet the stored count stays 0x40, so code that moves the base
             // must set the count again to have it clamped.
             r.region1Size = 0x70000;
             r.ciGlobalBase = 0xC0000;
             r.ciBlockCount = 0x40;
         },
         [](CfgRecord* r) { return CfgSetCiGlobalBase(r, 0xE0000); }, CFG_OK,
         [](const CfgRecord& r) { EXPECT_EQ(r.ciBlockCount, 0x40); }},
        {"a damaged region size does not wrap round",
         [](CfgRecord& r) { r.region1Size = 0xFFFFF000; },
         [](CfgRecord* r) { return CfgSetCiGlobalBase(r, 0x80000); }, CFG_E_OVERLAP, nullptr},
    });
}

// The stored count is the smaller of the request and the whole 4K blocks between base and top:
// from 0xC0800 the room is 0x3F800 bytes, so 0x41 becomes 0x3F. A request for 0 also moves the
// base to the top, whereas a request clamped to 0, as from 0xFF800, leaves the base where it was.
// Either way the inactive flag becomes 1.
TEST(Accessors, CiBlockCountClampsAndNeverRefuses) {
    struct Case {
        std::uint32_t base;
        std::uint16_t count;
        std::uint16_t storedCount;
        std::uint8_t inactive;
        std::uint32_t storedBase;
    };
    const Case cases[] = {
        {0xC0000, 0, 0, 1, 0x100000},      // parks the block at the top
        {0xC0000, 0x40, 0x40, 0, 0xC0000}, // fills exactly to the top
        {0xC0000, 0x41, 0x40, 0, 0xC0000}, // clamped to what fits
        {0x100000, 5, 0, 1, 0x100000},     // nothing fits at the top
        {0xE0000, 0x40, 0x20, 0, 0xE0000}, // after the base moved up
        {0x101000, 1, 0, 1, 0x101000},     // a damaged base above the top leaves no room
        // A base from a controller or a backup need not be aligned: the clamp keeps the whole
        // blocks below the top.
        {0xC0800, 0x41, 0x3F, 0, 0xC0800},
        {0xFF800, 1, 0, 1, 0xFF800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "base " << c.base << " count " << c.count);
        CfgRecord r = Factory();
        r.ciGlobalBase = c.base;
        // Neither 0 nor 1, so a call that left the flag unwritten would fail in every row.
        r.dciInactive = 7;
        EXPECT_EQ(CfgSetCiBlockCount(&r, c.count), CFG_OK);
        EXPECT_EQ(r.ciBlockCount, c.storedCount);
        EXPECT_EQ(r.dciInactive, c.inactive);
        EXPECT_EQ(r.ciGlobalBase, c.storedBase);
        EXPECT_EQ(CfgGetDciInactive(&r), c.inactive);
    }
}

TEST(Accessors, RangedValues) {
    struct Case {
        const char* what;
        std::function<int(CfgRecord*, std::uint32_t)> set;
        std::uint32_t lo, hi;
        // Exactly one of the two member pointers is set in each row; the other is nullptr, which
        // tells the loop which width to read.
        std::uint32_t CfgRecord::*field32;
        std::uint16_t CfgRecord::*field16;
    };
    const Case cases[] = {
        {"maxProcesses",
         [](CfgRecord* r, std::uint32_t v) {
             // The cast loses nothing here, since the largest value tried on a 16-bit field is
             // 0x401, one above the limit of maxMsgBuffers.
             return CfgSetMaxProcesses(r, static_cast<std::uint16_t>(v));
         },
         0x10, 0x50, nullptr, &CfgRecord::maxProcesses},
        {"maxExchanges",
         [](CfgRecord* r, std::uint32_t v) {
             return CfgSetMaxExchanges(r, static_cast<std::uint16_t>(v));
         },
         0x10, 0x50, nullptr, &CfgRecord::maxExchanges},
        {"maxMsgBuffers",
         [](CfgRecord* r, std::uint32_t v) {
             return CfgSetMaxMsgBuffers(r, static_cast<std::uint16_t>(v));
         },
         0x100, 0x400, nullptr, &CfgRecord::maxMsgBuffers},
        {"a24Base", CfgSetA24Base, 0x200000, 0xDFFFFF, &CfgRecord::a24Base, nullptr},
        {"a32Base", CfgSetA32Base, 0x20000000, 0xDFFFFFFF, &CfgRecord::a32Base, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto stored = [&](const CfgRecord& r) {
            return c.field32 != nullptr ? r.*c.field32 : std::uint32_t{r.*c.field16};
        };
        for (std::uint32_t v : {c.lo, c.hi}) {
            CfgRecord r = Factory();
            EXPECT_EQ(c.set(&r, v), CFG_OK);
            EXPECT_EQ(stored(r), v);
        }
        // Both limits are inclusive, so the first refused values lie one step outside. Neither
        // step wraps: the smallest lower limit is 0x10 and the largest upper limit is 0xDFFFFFFF.
        for (std::uint32_t v : {c.lo - 1, c.hi + 1}) {
            CfgRecord r = Factory();
            const CfgRecord before = r;
            EXPECT_EQ(c.set(&r, v), CFG_E_RANGE) << std::hex << v;
            EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
        }
    }
}

TEST(Accessors, PlainValuesTakeEveryValue) {
    // The counter is wider than a byte so that the loop can end; an 8-bit one would go from 255
    // back to 0.
    for (unsigned v = 0; v <= 255; ++v) {
        CfgRecord r = Factory();
        const auto b = static_cast<std::uint8_t>(v);
        ASSERT_EQ(CfgSetServantArea(&r, b), CFG_OK);
        ASSERT_EQ(CfgSetLogicalAddr(&r, b), CFG_OK);
        ASSERT_EQ(CfgSetDcStartLa(&r, b), CFG_OK);
        std::uint8_t a = 0, l = 0, d = 0;
        ASSERT_EQ(CfgGetServantArea(&r, &a), CFG_OK);
        ASSERT_EQ(CfgGetLogicalAddr(&r, &l), CFG_OK);
        ASSERT_EQ(CfgGetDcStartLa(&r, &d), CFG_OK);
        ASSERT_EQ(a, b);
        ASSERT_EQ(l, b);
        ASSERT_EQ(d, b);
    }
    CfgRecord r = Factory();
    ASSERT_EQ(CfgSetRmTimeout(&r, 0xFFFF), CFG_OK);
    std::uint32_t timeout = 0xDEADBEEF; // the getter writes all 32 bits, zero-extended
    ASSERT_EQ(CfgGetRmTimeout(&r, &timeout), CFG_OK);
    EXPECT_EQ(timeout, 0xFFFFU);
    ASSERT_EQ(CfgSetGpibAvoidMask(&r, 0xFFFFFFFF), CFG_OK);
    std::uint32_t mask = 0;
    ASSERT_EQ(CfgGetGpibAvoidMask(&r, &mask), CFG_OK);
    EXPECT_EQ(mask, 0xFFFFFFFFU);
}

// The result depends on cfgSignature before it depends on the address. With 0xFEED an even address
// is stored and an odd one refused; with 0xBEEF or 0xDEAD the call succeeds but stores 0, even for
// the odd 0x1001. CFG_OK therefore does not prove that the address was kept.
TEST(Accessors, ProbeParserAddress) {
    auto signature = [](std::uint16_t s) { return [s](CfgRecord& r) { r.cfgSignature = s; }; };
    auto stored = [](std::uint32_t v) {
        return [v](const CfgRecord& r) { EXPECT_EQ(r.probeParserAddr, v); };
    };
    RunCases({
        {"odd with 0xFEED", signature(0xFEED),
         [](CfgRecord* r) { return CfgSetProbeParserAddr(r, 0x1001); }, CFG_E_INVALID, nullptr},
        {"even with 0xFEED", signature(0xFEED),
         [](CfgRecord* r) { return CfgSetProbeParserAddr(r, 0x1000); }, CFG_OK, stored(0x1000)},
        {"0xBEEF stores 0",
         [](CfgRecord& r) {
             r.cfgSignature = 0xBEEF;
             // A non-zero start value, so that the 0 expected afterwards must come from the call.
             r.probeParserAddr = 0x20;
         },
         [](CfgRecord* r) { return CfgSetProbeParserAddr(r, 0x1001); }, CFG_OK, stored(0)},
        {"0xDEAD stores 0", signature(0xDEAD),
         [](CfgRecord* r) { return CfgSetProbeParserAddr(r, 0x2000); }, CFG_OK, stored(0)},
    });
}

// The value already in the record decides, not the new one. 0x0FF0 has bit 0x1000 clear and bit
// 0x0800 set, so even 0xFFFF is admitted. 0x1FF0 and 0x07F0 each flip one of those bits, and then
// the setter refuses 0x0FF0, the very value that would unlock the register.
TEST(Accessors, ProtocolRegisterIsJudgedByTheStoredValue) {
    auto holding = [](std::uint16_t v) { return [v](CfgRecord& r) { r.protocolReg = v; }; };
    RunCases({
        {"0x0FF0 admits any value", holding(0x0FF0),
         [](CfgRecord* r) { return CfgSetProtocolReg(r, 0xFFFF); }, CFG_OK,
         [](const CfgRecord& r) { EXPECT_EQ(r.protocolReg, 0xFFFF); }},
        {"interrupter bit set", holding(0x1FF0),
         [](CfgRecord* r) { return CfgSetProtocolReg(r, 0x0FF0); }, CFG_E_PROTOCOL_LOCKED, nullptr},
        {"fast handshake bit clear", holding(0x07F0),
         [](CfgRecord* r) { return CfgSetProtocolReg(r, 0x0FF0); }, CFG_E_PROTOCOL_LOCKED, nullptr},
    });
    // Once a locking value is stored, later calls are refused.
    CfgRecord r = Factory();
    // 0x1800 has bit 0x1000 set, so this accepted write locks the register for the next call. It
    // passes only because the factory value is an unlocked one.
    ASSERT_EQ(CfgSetProtocolReg(&r, 0x1800), CFG_OK);
    EXPECT_EQ(CfgSetProtocolReg(&r, 0x0FF0), CFG_E_PROTOCOL_LOCKED);
}

// Bit 0x80 of modeFlags stands for multiple primary addressing, under which even an address within
// range, such as 3, is refused. The mode is checked first: 31 gives the mode error there but the
// range error under secondary addressing, where 30 is the highest address.
TEST(Accessors, GpibPrimaryAddress) {
    auto primary = [](CfgRecord& r) { r.modeFlags |= 0x80; };
    RunCases({
        {"30 under secondary", nullptr, [](CfgRecord* r) { return CfgSetGpibPrimaryAddr(r, 30); },
         CFG_OK, [](const CfgRecord& r) { EXPECT_EQ(r.gpibPrimaryAddr, 30); }},
        {"31 under secondary", nullptr, [](CfgRecord* r) { return CfgSetGpibPrimaryAddr(r, 31); },
         CFG_E_RANGE, nullptr},
        {"mode before range", primary, [](CfgRecord* r) { return CfgSetGpibPrimaryAddr(r, 31); },
         CFG_E_MODE, nullptr},
        {"any value under multiple primary", primary,
         [](CfgRecord* r) { return CfgSetGpibPrimaryAddr(r, 3); }, CFG_E_MODE, nullptr},
    });
}

// Three modes share one stored byte: Default writes 0xFF, None 0xFE, and Set the address itself, 0
// to 31. Default checks the avoid mask for address 0 under secondary and address 1 under multiple
// primary addressing; None ignores the mask. For Set, 0xFF is reported as unspecified, not as out
// of range like 32.
TEST(Accessors, GpibAddressAssignment) {
    // Bit n of the mask stands for address n, so 0x20 avoids address 5 and 0x2 avoids address 1.
    auto mask = [](std::uint32_t m, bool primary) {
        return [m, primary](CfgRecord& r) {
            r.gpibAvoidMask = m;
            if (primary) {
                r.modeFlags |= 0x80;
            }
        };
    };
    auto assign = [](std::uint8_t v) {
        return [v](const CfgRecord& r) { EXPECT_EQ(r.gpibAddrAssign, v); };
    };
    auto call = [](int mode, std::uint8_t a) {
        return [mode, a](CfgRecord* r) { return CfgSetGpibAddrAssign(r, mode, a); };
    };
    RunCases({
        {"Default, secondary, 0 avoided", mask(0x1, false), call(CFG_GPIB_ADDR_DEFAULT, 0xFF),
         CFG_E_AVOIDED, nullptr},
        {"Default, primary, only 0 avoided",
         [](CfgRecord& r) {
             r.gpibAvoidMask = 1;
             r.modeFlags |= 0x80;
             // Differs from the 0xFF expected afterwards, so the row shows that Default overwrites
             // an address set before.
             r.gpibAddrAssign = 5;
         },
         call(CFG_GPIB_ADDR_DEFAULT, 0xFF), CFG_OK, assign(0xFF)},
        {"Default, primary, 1 avoided", mask(0x2, true), call(CFG_GPIB_ADDR_DEFAULT, 0xFF),
         CFG_E_AVOIDED, nullptr},
        {"Set 0xFF", nullptr, call(CFG_GPIB_ADDR_SET, 0xFF), CFG_E_UNSPECIFIED, nullptr},
        {"Set 32", nullptr, call(CFG_GPIB_ADDR_SET, 32), CFG_E_RANGE, nullptr},
        {"Set 31", nullptr, call(CFG_GPIB_ADDR_SET, 31), CFG_OK, assign(31)},
        {"Set 0", nullptr, call(CFG_GPIB_ADDR_SET, 0), CFG_OK, assign(0)},
        {"Set 5, 5 avoided", mask(0x20, false), call(CFG_GPIB_ADDR_SET, 5), CFG_E_AVOIDED, nullptr},
        {"None with everything avoided", mask(0xFFFFFFFF, false), call(CFG_GPIB_ADDR_NONE, 0xFF),
         CFG_OK, assign(0xFE)},
        {"mode 3", nullptr, call(3, 1), CFG_E_INVALID, nullptr},
        {"mode -1", nullptr, call(-1, 1), CFG_E_INVALID, nullptr},
    });
}

// The mode is read out of the assignment byte: 0xFF is Default, 0xFE is None, and the other values
// tried count as Set. 0x40 lies above the 31 that the setter allows, yet still reads as Set.
TEST(Accessors, GpibAddressModeReadsTheStoredByte) {
    struct Case {
        std::uint8_t stored;
        std::uint32_t mode;
    };
    for (const Case c : {Case{0xFF, CFG_GPIB_ADDR_DEFAULT}, Case{0xFE, CFG_GPIB_ADDR_NONE},
                         Case{0x00, CFG_GPIB_ADDR_SET}, Case{0x40, CFG_GPIB_ADDR_SET}}) {
        CfgRecord r = Factory();
        r.gpibAddrAssign = c.stored;
        std::uint32_t mode = 99;
        std::uint8_t assign = 0;
        EXPECT_EQ(CfgGetGpibAddrMode(&r, &mode), CFG_OK);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(CfgGetGpibAddrAssign(&r, &assign), CFG_OK);
        EXPECT_EQ(assign, c.stored);
    }
}

// Follows the Default rule of the address setter: mask 1 avoids address 0, the secondary default,
// but after the switch to multiple primary addressing the default is 1, whose bit is clear. The
// return value carries both the answer and the null status.
TEST(Accessors, DefaultAddressAvoided) {
    CfgRecord r = Factory();
    EXPECT_EQ(CfgDefaultAddrAvoided(&r), 0);
    r.gpibAvoidMask = 1;
    EXPECT_NE(CfgDefaultAddrAvoided(&r), 0);
    r.modeFlags |= 0x80;
    EXPECT_EQ(CfgDefaultAddrAvoided(&r), 0);
    EXPECT_EQ(CfgDefaultAddrAvoided(nullptr), CFG_E_NULL_RECORD);
}

// Each of the 12 positions has a base and one bit in the debug mask, bit p for position p. Base 0
// drops the debug bit even when the call asks for debug. With a non-zero base, -1 is refused as
// unspecified, while 5 counts as on and reads back as 1.
TEST(Accessors, ResidentCi) {
    auto bases = [](const CfgRecord& r, int p, std::uint32_t base, int debug) {
        EXPECT_EQ(r.residentCiBase[p], base);
        EXPECT_EQ(CfgGetResidentCiDebug(&r, p), debug);
    };
    // Position 3 starts in use with bit 3 of the mask set, so the rows show the bit being cleared,
    // not merely left clear.
    auto debugSet = [](CfgRecord& r) {
        r.residentCiBase[3] = 0x4000;
        r.residentCiDebugMask = 0xFFFFF008; // bits 12 to 31 carry nothing and stay
    };
    RunCases({
        {"position 12", nullptr, [](CfgRecord* r) { return CfgSetResidentCi(r, 12, 0x1000, 0); },
         CFG_E_RANGE, nullptr},
        {"position -1", nullptr, [](CfgRecord* r) { return CfgSetResidentCi(r, -1, 0x1000, 0); },
         CFG_E_RANGE, nullptr},
        {"base 0 clears the debug flag", debugSet,
         [](CfgRecord* r) { return CfgSetResidentCi(r, 3, 0, 1); }, CFG_OK,
         [&](const CfgRecord& r) {
             bases(r, 3, 0, 0);
             EXPECT_EQ(r.residentCiDebugMask, 0xFFFFF000U);
         }},
        {"debug unspecified", nullptr,
         [](CfgRecord* r) { return CfgSetResidentCi(r, 0, 0x1000, -1); }, CFG_E_UNSPECIFIED,
         nullptr},
        {"base with debug", nullptr,
         [](CfgRecord* r) { return CfgSetResidentCi(r, 11, 0x8000, 5); }, CFG_OK,
         [&](const CfgRecord& r) { bases(r, 11, 0x8000, 1); }},
        {"base without debug", debugSet,
         [](CfgRecord* r) { return CfgSetResidentCi(r, 3, 0x2000, 0); }, CFG_OK,
         [&](const CfgRecord& r) { bases(r, 3, 0x2000, 0); }},
    });
    CfgRecord r = Factory();
    std::uint32_t base = 0xAB;
    EXPECT_EQ(CfgGetResidentCiBase(&r, 12, &base), CFG_E_RANGE);
    EXPECT_EQ(CfgGetResidentCiBase(&r, -1, &base), CFG_E_RANGE);
    EXPECT_EQ(base, 0xABU);
}

// The tables hold 32 and 7 entries, so -1 and the first index past the end are refused, and 31 and
// 6 are the last to be accepted.
TEST(Accessors, PositionTables) {
    CfgRecord r = Factory();
    for (int p : {-1, 32}) {
        std::uint32_t v = 0xAB;
        EXPECT_EQ(CfgSetUserCiVarAddr(&r, p, 1), CFG_E_RANGE);
        EXPECT_EQ(CfgGetUserCiVarAddr(&r, p, &v), CFG_E_RANGE);
        EXPECT_EQ(v, 0xABU); // the caller's variable is left unwritten
    }
    for (int i : {-1, 7}) {
        std::uint8_t v = 0xAB;
        EXPECT_EQ(CfgSetIntHandlerLa(&r, i, 1), CFG_E_RANGE);
        EXPECT_EQ(CfgGetIntHandlerLa(&r, i, &v), CFG_E_RANGE);
        EXPECT_EQ(v, 0xAB);
    }
    // Covers the four refused setter calls above together, and has to stay ahead of the accepted
    // calls below, which do change r.
    const CfgRecord factory = Factory();
    EXPECT_EQ(std::memcmp(&r, &factory, sizeof r), 0);

    ASSERT_EQ(CfgSetUserCiVarAddr(&r, 31, 0xCAFE), CFG_OK);
    ASSERT_EQ(CfgSetIntHandlerLa(&r, 6, 0x42), CFG_OK);
    std::uint32_t v = 0;
    std::uint8_t la = 0;
    EXPECT_EQ(CfgGetUserCiVarAddr(&r, 31, &v), CFG_OK);
    EXPECT_EQ(v, 0xCAFEU);
    EXPECT_EQ(CfgGetIntHandlerLa(&r, 6, &la), CFG_OK);
    EXPECT_EQ(la, 0x42);
    EXPECT_EQ(r.intHandlerLa[6], 0x42); // index 6 is interrupt level 7
}

// Setters with limits tested above get arguments inside them, so the null record is what is left
// to refuse. A new accessor needs its own entry here, as nothing gathers them automatically.
TEST(Accessors, NullRecordIsRefusedByEverySetterAndValueGetter) {
    // The getters share these three variables, which are compared once after the loop: a getter
    // that wrote through its pointer despite the null record would disturb the pattern.
    std::uint8_t u8 = 0x5A;
    std::uint16_t u16 = 0x5A5A;
    std::uint32_t u32 = 0x5A5A5A5A;
    const std::function<int()> calls[] = {
        [] { return CfgSetLogicalAddr(nullptr, 1); },
        [&] { return CfgGetLogicalAddr(nullptr, &u8); },
        [] { return CfgSetServantArea(nullptr, 1); },
        [&] { return CfgGetServantArea(nullptr, &u8); },
        [] { return CfgSetDcStartLa(nullptr, 1); },
        [&] { return CfgGetDcStartLa(nullptr, &u8); },
        [] { return CfgSetRmTimeout(nullptr, 1); },
        [&] { return CfgGetRmTimeout(nullptr, &u32); },
        [] { return CfgSetGpibAvoidMask(nullptr, 1); },
        [&] { return CfgGetGpibAvoidMask(nullptr, &u32); },
        [] { return CfgSetMaxProcesses(nullptr, 0x20); },
        [&] { return CfgGetMaxProcesses(nullptr, &u16); },
        [] { return CfgSetMaxExchanges(nullptr, 0x20); },
        [&] { return CfgGetMaxExchanges(nullptr, &u16); },
        [] { return CfgSetMaxMsgBuffers(nullptr, 0x200); },
        [&] { return CfgGetMaxMsgBuffers(nullptr, &u16); },
        [] { return CfgSetA24Base(nullptr, 0x200000); },
        [&] { return CfgGetA24Base(nullptr, &u32); },
        [] { return CfgSetA32Base(nullptr, 0x20000000); },
        [&] { return CfgGetA32Base(nullptr, &u32); },
        [] { return CfgSetRegion1Size(nullptr, 0x80000); },
        [&] { return CfgGetRegion1Size(nullptr, &u32); },
        [] { return CfgSetCiGlobalBase(nullptr, 0x100000); },
        [&] { return CfgGetCiGlobalBase(nullptr, &u32); },
        [] { return CfgSetCiBlockCount(nullptr, 1); },
        [&] { return CfgGetCiBlockCount(nullptr, &u16); },
        [] { return CfgSetProbeParserAddr(nullptr, 2); },
        [&] { return CfgGetProbeParserAddr(nullptr, &u32); },
        [] { return CfgSetProtocolReg(nullptr, 1); },
        [&] { return CfgGetProtocolReg(nullptr, &u16); },
        [] { return CfgSetGpibPrimaryAddr(nullptr, 1); },
        [&] { return CfgGetGpibPrimaryAddr(nullptr, &u8); },
        [] { return CfgSetGpibAddrAssign(nullptr, 0, 0xFF); },
        [&] { return CfgGetGpibAddrMode(nullptr, &u32); },
        [&] { return CfgGetGpibAddrAssign(nullptr, &u8); },
        [] { return CfgSetUserCiVarAddr(nullptr, 0, 1); },
        [&] { return CfgGetUserCiVarAddr(nullptr, 0, &u32); },
        [] { return CfgSetResidentCi(nullptr, 0, 1, 0); },
        [&] { return CfgGetResidentCiBase(nullptr, 0, &u32); },
        [] { return CfgSetIntHandlerLa(nullptr, 0, 1); },
        [&] { return CfgGetIntHandlerLa(nullptr, 0, &u8); },
        [] { return CfgSetFailedResetBit(nullptr, 1); },
        [] { return CfgSetSysfailMonitor(nullptr, 1); },
        [] { return CfgSetSlot0Device(nullptr, 1); },
        [] { return CfgSetDcBeginNormalOp(nullptr, 1); },
        [] { return CfgSetLocalCmdSetDisabled(nullptr, 1); },
        [] { return CfgSetButtonSysreset(nullptr, 1); },
        [] { return CfgSetSysresetLocalReset(nullptr, 1); },
        [] { return CfgSetButtonLocalReset(nullptr, 1); },
        [] { return CfgSetDmaTransfer(nullptr, 1); },
        [] { return CfgSetSecondaryAddressing(nullptr, 1); },
        [] { return CfgSetMessageBased(nullptr, 1); },
        [] { return CfgSetSlaveA24(nullptr, 1); },
    };
    // The index counts from 0 through the list above and is the only clue to which call failed.
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_EQ(calls[i](), CFG_E_NULL_RECORD) << "call " << i;
    }
    EXPECT_EQ(u8, 0x5A);
    EXPECT_EQ(u16, 0x5A5A);
    EXPECT_EQ(u32, 0x5A5A5A5AU);
}

} // namespace
