// Every field by name as the pages show it, the differences between two records, and the
// checks through the record's setters.
#include "cli/field_table.h"
#include "config/cfg_factory.h"
#include "config/cfg_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

CfgRecord Factory() {
    CfgRecord record{};
    CfgLoadFactoryDefaults(&record);
    return record;
}

CfgRecord Decoded(const CfgImage& image) {
    CfgRecord record{};
    CfgDecode(image, &record);
    return record;
}

std::string ValueOf(const CfgRecord& record, const std::string& name) {
    for (const cli::FieldText& field : cli::DescribeFields(record)) {
        if (field.name == name) {
            return field.value;
        }
    }
    return "(no field " + name + ")";
}

TEST(FieldTable, NamesEveryFieldOnceInPageOrder) {
    const auto fields = cli::DescribeFields(Factory());
    std::set<std::string> names;
    for (const cli::FieldText& field : fields) {
        EXPECT_TRUE(names.insert(field.page + "/" + field.name).second) << field.name;
    }
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front().page, "GPIB");
    EXPECT_EQ(fields.front().sheet, "General");
    // Positions are numbered as the pages number them: levels from 1, the rest from 0.
    EXPECT_TRUE(names.count("Miscellaneous/Interrupt Level 1 Handler"));
    EXPECT_TRUE(names.count("Miscellaneous/Interrupt Level 7 Handler"));
    EXPECT_FALSE(names.count("Miscellaneous/Interrupt Level 0 Handler"));
    EXPECT_TRUE(names.count("Code Instrument/User Defined CI Variable 31"));
    EXPECT_TRUE(names.count("Code Instrument/Resident CI Base Address 11"));
}

// Hex where the pages edit hex, decimal where they edit decimal, the choices by their text.
TEST(FieldTable, ShowsEachValueInThePagesForm) {
    CfgRecord record = Factory();
    record.logicalAddr = 200;
    record.gpibAddrAssign = 17;
    record.gpibAvoidMask = 0x80000005;
    record.intHandlerLa[6] = 0x5;
    record.protocolReg = 0x7FF0; // bit 15 clear: Commander; bit 10 set: no shared memory
    record.slaveAddrSpace = 9;
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"Logical Address", "200"},
        {"Region 1 Size", "0xf0000"},
        {"Max. no. of Msg. Buffers", "0x180"},
        {"Resource Manager Time Out", "0"},
        {"GPIB Address Assignment Mode", "Set"},
        {"GPIB Address", "17"},
        {"GPIB Addresses To Avoid", "0 2 31"},
        {"Interrupt Level 7 Handler", "0x5"},
        {"Commander (CMDR)", "on"},
        {"Shared Memory", "off"},
        {"Default Slave Address", "other (0x9)"},
        {"VXI Device Type", "Message Based"},
        {"Transfer Mode", "DMA"},
        {"GPIB Mult. Addressing Mode", "Secondary"},
        {"protocolReg, other bits", "0x1bf0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValueOf(record, c.name), c.value) << c.name;
    }
}

// A configuration that differs in any bit of bytes 0 to 251 shows a different field, so that
// diff and restore never call two different configurations equal.
TEST(FieldTable, EveryBitOfTheImageShowsInSomeField) {
    const CfgImage base = CfgEncoded(Factory());
    const auto before = cli::DescribeFields(Decoded(base));
    for (std::size_t byte = 0; byte < kCfgChecksumOffset; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            CfgImage changed = base;
            changed[byte] = static_cast<std::uint8_t>(changed[byte] ^ (1U << bit));
            EXPECT_FALSE(cli::DiffFields(Decoded(base), Decoded(changed)).empty())
                << "byte " << byte << " bit " << bit;
            // Every configuration shows the same fields, whatever their values.
            EXPECT_EQ(cli::DescribeFields(Decoded(changed)).size(), before.size())
                << "byte " << byte << " bit " << bit;
        }
    }
}

TEST(FieldTable, DiffNamesTheChangedFieldsWithOldAndNewValue) {
    const CfgRecord before = Factory();
    CfgRecord after = before;
    after.checksum ^= 1; // the checksum is no field
    EXPECT_TRUE(cli::DiffFields(before, after).empty());

    after.a24Base = 0x300000;
    after.ctlFlags = static_cast<std::uint8_t>(after.ctlFlags ^ 0x02); // SYSFAIL monitoring
    const auto changes = cli::DiffFields(before, after);
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[0].page, "Code Instrument");
    EXPECT_EQ(changes[0].name, "A24 Space Base Address");
    EXPECT_EQ(changes[0].before, "0x200000");
    EXPECT_EQ(changes[0].after, "0x300000");
    EXPECT_EQ(changes[1].name, "SYSFAIL Monitoring State");
    EXPECT_EQ(changes[1].before, "on");
    EXPECT_EQ(changes[1].after, "off");
}

TEST(FieldChecks, TheFactoryRecordPasses) {
    EXPECT_TRUE(cli::CheckFields(Factory()).empty());
}

// Each case spoils one field of the factory record; the check names that field and why.
TEST(FieldChecks, NameTheFieldTheSettersRefuseAndWhy) {
    const struct {
        const char* what;
        void (*spoil)(CfgRecord&);
        const char* field;
        const char* reason;
    } cases[] = {
        {"region 1 too small", [](CfgRecord& r) { r.region1Size = 0x5F000; }, "Region 1 Size",
         "CFG_E_RANGE"},
        {"region 1 off a boundary", [](CfgRecord& r) { r.region1Size = 0x80800; }, "Region 1 Size",
         "CFG_E_BOUNDARY"},
        {"CI base above the top", [](CfgRecord& r) { r.ciGlobalBase = 0x101000; },
         "CI Global Block Base", "CFG_E_BOUNDARY"},
        {"too many processes", [](CfgRecord& r) { r.maxProcesses = 0x51; }, "Max. no. of Processes",
         "CFG_E_RANGE"},
        {"too few exchanges", [](CfgRecord& r) { r.maxExchanges = 0xF; }, "Max. no. of Exchanges",
         "CFG_E_RANGE"},
        {"too many buffers", [](CfgRecord& r) { r.maxMsgBuffers = 0x401; },
         "Max. no. of Msg. Buffers", "CFG_E_RANGE"},
        {"A24 base too low", [](CfgRecord& r) { r.a24Base = 0x1FFFFF; }, "A24 Space Base Address",
         "CFG_E_RANGE"},
        {"A32 base too high", [](CfgRecord& r) { r.a32Base = 0xE0000000; },
         "A32 Space Base Address", "CFG_E_RANGE"},
        {"odd probe parser", [](CfgRecord& r) { r.probeParserAddr = 0x1001; },
         "Probe Parser Address", "CFG_E_INVALID"},
        {"probe parser without its signature",
         [](CfgRecord& r) {
             r.cfgSignature = 0xBEEF;
             r.probeParserAddr = 0x1000;
         },
         "Probe Parser Address", "the setter would store 0x0"},
        {"primary address 31", [](CfgRecord& r) { r.gpibPrimaryAddr = 31; }, "GPIB Primary Address",
         "CFG_E_RANGE"},
        {"assigned address 32", [](CfgRecord& r) { r.gpibAddrAssign = 32; },
         "GPIB Address Assignment Mode", "CFG_E_RANGE"},
        {"assigned address avoided",
         [](CfgRecord& r) {
             r.gpibAddrAssign = 5;
             r.gpibAvoidMask = 1U << 5;
         },
         "GPIB Address Assignment Mode", "CFG_E_AVOIDED"},
        {"default address avoided", [](CfgRecord& r) { r.gpibAvoidMask = 1; },
         "GPIB Address Assignment Mode", "CFG_E_AVOIDED"},
        {"CI blocks beyond the top",
         [](CfgRecord& r) {
             r.region1Size = 0x70000;
             r.ciGlobalBase = 0xC0000;
             r.ciBlockCount = 0x41;
         },
         "No. of 4K Blocks", "the setter would store 0x40"},
    };
    for (const auto& c : cases) {
        CfgRecord record = Factory();
        c.spoil(record);
        const auto refusals = cli::CheckFields(record);
        ASSERT_EQ(refusals.size(), 1U) << c.what;
        EXPECT_EQ(refusals[0].name, c.field) << c.what;
        EXPECT_NE(refusals[0].reason.find(c.reason), std::string::npos)
            << c.what << ": " << refusals[0].reason;
    }
}

// What the pages keep as it is stored, or what a setter changes only as a consequence, is no
// refusal: a record read from a controller in such a state can be put back.
TEST(FieldChecks, AcceptWhatThePagesKeepAsStored) {
    CfgRecord primary = Factory();
    primary.modeFlags = static_cast<std::uint8_t>(primary.modeFlags | 0x80); // multiple primary
    primary.gpibPrimaryAddr = 7;
    primary.gpibAvoidMask = 1; // address 0 avoided; the default is 1 under multiple primary
    EXPECT_TRUE(cli::CheckFields(primary).empty());

    CfgRecord locked = Factory();
    locked.protocolReg = 0x1FF0; // a locked register is kept, whatever it holds
    EXPECT_TRUE(cli::CheckFields(locked).empty());

    CfgRecord debugWithoutBase = Factory();
    debugWithoutBase.residentCiDebugMask = 1U << 3;
    EXPECT_TRUE(cli::CheckFields(debugWithoutBase).empty());
}

TEST(FieldChecks, ReportEveryRefusedField) {
    CfgRecord overlap = Factory();
    overlap.ciGlobalBase = 0xC0000;
    overlap.region1Size = 0xB1000; // each of the two is judged against the other
    const auto both = cli::CheckFields(overlap);
    ASSERT_EQ(both.size(), 2U);
    EXPECT_EQ(both[0].name, "Region 1 Size");
    EXPECT_EQ(both[1].name, "CI Global Block Base");
    EXPECT_EQ(both[1].reason, "CFG_E_OVERLAP: pSOS region 1 would overlap the CI global block");

    CfgRecord record = Factory();
    record.maxProcesses = 0;
    record.maxExchanges = 0;
    record.a24Base = 0;
    const auto refusals = cli::CheckFields(record);
    ASSERT_EQ(refusals.size(), 3U);
    EXPECT_EQ(refusals[0].value, "0x0");
    EXPECT_EQ(refusals[0].status, -6);
}

} // namespace
