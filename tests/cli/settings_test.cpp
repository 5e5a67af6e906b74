// Fields set by name, as the pages take them: names forgiven their case and blanks, values in
// the page's own form, the setters' refusals kept apart from names and values not understood,
// and the settings applied in the pages' order.
#include "cli/backup_file.h"
#include "cli/field_table.h"
#include "config/cfg_factory.h"
#include "config/cfg_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns a fresh record by value, so a case that changes its copy cannot alter the starting point
// of the next one.
CfgRecord Factory() {
    CfgRecord record{};
    CfgLoadFactoryDefaults(&record);
    return record;
}

// Ends each entry with a newline, so no entries give "" while a single empty entry still gives
// "\n". Comparing the result with "" therefore proves that a list is empty, and a failure prints
// what it held.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(Settings, NamesAndValuesAsThePagesTakeThem) {
    const struct {
        const char* name;
        const char* value;
        const char* field; // the page and label changed, as show names them
        // The value as the plan reports it, which may differ from the text given: "OFF" comes back
        // as "off", "300000" as "0x300000" and "pio" as "PIO". A value equal to the factory one
        // would produce no change, so a new case has to pick a different one.
        const char* after;
    } cases[] = {
        {"Code Instrument/Resource Manager Time Out", "4464", "Resource Manager Time Out", "4464"},
        {"  code instrument /  resource manager time out ", "17", "Resource Manager Time Out",
         "17"},
        {"Resource Manager Time Out", "4464", "Resource Manager Time Out", "4464"},
        {"SYSFAIL Monitoring State", "OFF", "SYSFAIL Monitoring State", "off"},
        {"A24 Space Base Address", "300000", "A24 Space Base Address", "0x300000"},
        {"A24 Space Base Address", "0x300000", "A24 Space Base Address", "0x300000"},
        {"Transfer Mode", "pio", "Transfer Mode", "PIO"},
        {"VXI Device Type", "Register Based", "VXI Device Type", "Register Based"},
        {"GPIB Addresses To Avoid", "3 7", "GPIB Addresses To Avoid", "3 7"},
        {"Interrupt Level 7 Handler", "1f", "Interrupt Level 7 Handler", "0x1f"},
        {"Resident CI Base Address 11", "10000", "Resident CI Base Address 11", "0x10000"},
        {"Commander (CMDR)", "off", "Commander (CMDR)", "off"},
    };
    for (const auto& c : cases) {
        CfgRecord record = Factory();
        const cli::SettingPlan plan = cli::ApplySettings({{c.name, c.value}}, &record);
        // The four lists are joined into one text, so a single comparison shows that nothing was
        // misunderstood, refused or noted.
        EXPECT_EQ(Joined(plan.unknown) + Joined(plan.problems) + Joined(plan.refusals) +
                      Joined(plan.notes),
                  "")
            << c.name;
        // Stops the test before changes[0] is read from an empty list. It also requires that one
        // setting changes one field, with no side change reported.
        ASSERT_EQ(plan.changes.size(), 1U) << c.name;
        EXPECT_EQ(plan.changes[0].name, c.field);
        EXPECT_EQ(plan.changes[0].after, c.after) << c.name;
    }
}

TEST(Settings, WhatIsNotUnderstoodOrRefusedIsSaidAndChangesNothing) {
    const struct {
        const char* name;
        const char* value;
        // In these three columns "" means that the list must stay empty, and other text is a
        // fragment to be found in it. For Logical Address, "0x10" is not a decimal number and
        // lands in unknown, while "256" is read as a number and lands in refusals because the
        // setter rejects it.
        const char* unknown; // in plan.unknown
        const char* problem; // in plan.problems
        const char* refusal; // in plan.refusals
    } cases[] = {
        {"Resource Managr Time Out", "1",
         "the nearest: \"Code Instrument/Resource Manager Time Out\"", "", ""},
        {"Logical Address", "0x10", "VXI: Logical Address takes a decimal number, not \"0x10\"", "",
         ""},
        {"Transfer Mode", "Fast", "takes one of \"PIO\", \"DMA\", not \"Fast\"", "", ""},
        {"Slot 0 Device", "yes", "takes on or off", "", ""},
        {"GPIB Addresses To Avoid", "31", "from 0 to 30", "", ""},
        {"A24 Space Base Address", "123456789", "at most 8 digits", "", ""},
        {"opaqueWord1", "0x5", "",
         "not settable by name: only the part of the image that no page shows holds it", ""},
        {"DCI Inactive", "on", "", "follows from the page's other fields", ""},
        {"Region 1 Size", "FFFFFFF", "", "", "pSOS: Region 1 Size FFFFFFF: CFG_E_RANGE"},
        {"Max. no. of Processes", "10000", "", "", "CFG_E_RANGE"},
        {"Logical Address", "256", "", "", "CFG_E_RANGE"},
        {"GPIB Address", "5", "", "", "GPIB: GPIB Address 5: CFG_E_MODE"},
    };
    for (const auto& c : cases) {
        CfgRecord record = Factory();
        // Taken before the call, because ApplySettings writes through the pointer it is given.
        const CfgRecord before = record;
        const cli::SettingPlan plan = cli::ApplySettings({{c.name, c.value}}, &record);
        // Pairs each list with its expected fragment, so a message that turns up in the wrong list
        // fails as well as one that is absent. Pointers to the lists are paired to avoid copying
        // the vectors.
        for (const auto& [lines, wanted] :
             {std::pair{&plan.unknown, c.unknown}, std::pair{&plan.problems, c.problem},
              std::pair{&plan.refusals, c.refusal}}) {
            const std::string text = Joined(*lines);
            // The empty case needs its own comparison: searching for "" succeeds in any text, so
            // find() would accept a list that should have been empty.
            if (*wanted == '\0') {
                EXPECT_EQ(text, "") << c.name;
            } else {
                EXPECT_NE(text.find(wanted), std::string::npos) << c.name << ": " << text;
            }
        }
        EXPECT_TRUE(plan.changes.empty()) << c.name;
        // An empty change list only shows what the plan claims. Comparing the images shows that
        // the record itself still encodes as it did before the call.
        CfgRecord copy = before;
        EXPECT_EQ(CfgImagesDiffer(&copy, &record), 0) << c.name;
    }
}

TEST(Settings, AFieldNamedTwiceIsNotUnderstoodAndNeitherValueApplies) {
    const struct {
        const char* name;
        // Settings in the order given. The second case uses the same value twice under two
        // spellings, which shows that the repeat is detected on the field found, not on the text
        // of the name, and that equal values do not excuse it.
        std::vector<cli::FieldSetting> settings;
        const char* unknown;
    } cases[] = {
        {"two values",
         {{"GPIB Primary Address", "5"}, {"GPIB Primary Address", "6"}},
         "GPIB: GPIB Primary Address is named twice: \"GPIB Primary Address=5\" and \"GPIB Primary "
         "Address=6\""},
        {"one value, two spellings",
         {{"gpib / gpib primary address", "5"}, {"GPIB Primary Address", "5"}},
         "GPIB: GPIB Primary Address is named twice: \"gpib / gpib primary address=5\" and "
         "\"GPIB Primary Address=5\""},
    };
    for (const auto& c : cases) {
        CfgRecord record = Factory();
        const CfgRecord before = record;
        const cli::SettingPlan plan = cli::ApplySettings(c.settings, &record);
        // Compares the whole text, not a fragment, so the repeat has to be reported as one line
        // and not once for each setting. The names are quoted as they were typed.
        EXPECT_EQ(Joined(plan.unknown), std::string(c.unknown) + "\n") << c.name;
        EXPECT_TRUE(plan.changes.empty()) << c.name;
        CfgRecord copy = before;
        EXPECT_EQ(CfgImagesDiffer(&copy, &record), 0) << c.name;
    }
}

// The CI block's base is judged against the pSOS region the record holds when it is set: the
// pages apply the pSOS page first, whatever order the settings come in.
TEST(Settings, AppliedInThePagesOrder) {
    CfgRecord record = Factory();
    // The block base is deliberately listed first. A plan that kept this order would judge 0x70000
    // against the factory region size, which is 0xF0000 for memory-size code 1, instead of the
    // 0x60000 set by the second entry.
    const cli::SettingPlan plan = cli::ApplySettings(
        {{"CI Global Block Base", "70000"}, {"Region 1 Size", "60000"}}, &record);
    EXPECT_EQ(Joined(plan.unknown) + Joined(plan.refusals), "");
    EXPECT_EQ(record.region1Size, 0x60000U);
    EXPECT_EQ(record.ciGlobalBase, 0x70000U);
}

// What show --json writes of a configuration, applied back to it, changes nothing and
// refuses nothing, the fields that no setter takes included.
// A value a setter takes but stores otherwise is told, as the page would show it.
TEST(Settings, AValueStoredOtherwiseIsTold) {
    CfgRecord record = Factory();
    // The setter accepts "on", so this is neither a refusal nor a value not understood. The
    // difference only shows when the stored value is read back, and it goes to notes.
    const cli::SettingPlan plan = cli::ApplySettings({{"Resident CI Debug 11", "on"}}, &record);
    ASSERT_EQ(plan.notes.size(), 1U);
    EXPECT_EQ(plan.notes[0], "Code Instrument: Resident CI Debug 11 on: the setter stores off");
}

TEST(Settings, AShowDocumentAppliedBackIsAlreadySo) {
    cli::Backup backup;
    CfgRecord record = Factory();
    // Bit n stands for address n, so 0x88 (bits 3 and 7) avoids addresses 3 and 7. This and the
    // time-out below move the record off the factory values, so a document that merely held the
    // defaults would not pass.
    record.gpibAvoidMask = 0x88;
    record.rmTimeout = 4464;
    // Must follow the two assignments above, since the document is written from the encoded image
    // and not from the record.
    CfgEncode(&record, backup.image);
    std::vector<cli::FieldSetting> settings;
    std::string error;
    ASSERT_TRUE(cli::SettingsFromJson(cli::BackupToJson(backup), &settings, &error)) << error;
    // Guards against an empty pass: with no settings read, the change list would be empty and the
    // final count would compare 0 with 0.
    EXPECT_GT(settings.size(), 100U);
    CfgRecord applied = record;
    const cli::SettingPlan plan = cli::ApplySettings(settings, &applied);
    EXPECT_EQ(Joined(plan.unknown) + Joined(plan.problems) + Joined(plan.refusals), "");
    EXPECT_TRUE(plan.changes.empty());
    // Equal counts mean that each setting read from the document was recognised and found to hold
    // its value already, with none silently dropped.
    EXPECT_EQ(plan.already.size(), settings.size());
}

TEST(Settings, SettingsFilesThatAreNone) {
    const struct {
        // A fragment of the message, so the exact line and column of a syntax error are left open.
        // The cases fail at different depths: a top level that is not an object, a field whose
        // value is a number, and text that ends too early.
        const char* text;
        const char* error;
    } cases[] = {
        {"[1, 2]", "pages of fields by name are an object"},
        {"{\"pSOS\": {\"Region 1 Size\": 983040}}", "\"pSOS/Region 1 Size\" is 983040, not a text"},
        {"{\"pSOS\": ", "line 1, column"},
    };
    for (const auto& c : cases) {
        // Both outputs are created anew for each case, so a message left by one case cannot
        // satisfy the check of the next.
        std::vector<cli::FieldSetting> settings;
        std::string error;
        EXPECT_FALSE(cli::SettingsFromJson(c.text, &settings, &error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace
