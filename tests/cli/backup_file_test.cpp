// The backup document: what it holds, and every way a file is refused.
#include "cli/backup_file.h"
#include "config/cfg_factory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

CfgBackup FactoryBackup() {
    CfgRecord record{};
    CfgLoadFactoryDefaults(&record);
    CfgBackup backup;
    CfgEncode(&record, backup.image);
    backup.resource = "GPIB-VXI0::3::INSTR";
    backup.identification = "Tessel,GPIB-VXI,SIM00003,SW Ver A.7 HW Rev C\n";
    backup.time = "2024-05-01T12:00:00Z";
    return backup;
}

// The checksum's bytes at the end of the image, as the document spells them.
std::string ChecksumOf(const CfgImage& image) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(CfgChecksum(image)));
    return text;
}

TEST(BackupFile, HoldsTheImageItsChecksumWhereWhenAndTheFields) {
    const CfgBackup backup = FactoryBackup();
    const Json document = Json::parse(CfgBackupToJson(backup));
    EXPECT_EQ(document["format"], "tessel-configuration");
    EXPECT_EQ(document["formatVersion"], 1);
    EXPECT_EQ(document["resource"], "GPIB-VXI0::3::INSTR");
    EXPECT_EQ(document["time"], "2024-05-01T12:00:00Z");
    EXPECT_EQ(document["identification"], backup.identification);
    EXPECT_EQ(document["image"].get<std::string>().size(), 512U);
    EXPECT_EQ(document["checksum"], "0x7b8938e0"); // the factory record's
    EXPECT_EQ(document["fields"]["pSOS"]["Region 1 Size"], "0xf0000");
    EXPECT_EQ(document["fields"]["VXI"]["Logical Address"], "0");
}

TEST(BackupFile, ReadsBackWhatItWrote) {
    CfgBackup backup = FactoryBackup();
    backup.image[236] = 42; // logical address
    const std::uint32_t checksum = CfgChecksum(backup.image);
    for (int i = 0; i < 4; ++i) {
        backup.image[kCfgChecksumOffset + i] = static_cast<std::uint8_t>(checksum >> (24 - 8 * i));
    }
    CfgBackup read;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(CfgBackupFromJson(CfgBackupToJson(backup), &read, &error, &warnings)) << error;
    EXPECT_EQ(read.image, backup.image);
    EXPECT_EQ(read.resource, backup.resource);
    EXPECT_EQ(read.identification, backup.identification);
    EXPECT_EQ(read.time, backup.time);
    EXPECT_TRUE(warnings.empty());
}

// Each case damages a good document in one way; the file is refused with a message that says
// what is wrong.
TEST(BackupFile, RefusesWhatIsNoGoodBackup) {
    const std::string good = CfgBackupToJson(FactoryBackup());
    const auto edited = [&good](const std::function<void(Json&)>& edit) {
        Json document = Json::parse(good);
        edit(document);
        return document.dump();
    };
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "not a configuration backup"},
        {"cut short", good.substr(0, good.size() / 2), "not a configuration backup"},
        {"an array", "[1, 2]", "not a configuration backup"},
        {"another format", edited([](Json& d) { d["format"] = "something else"; }),
         "not a configuration backup"},
        {"no format", edited([](Json& d) { d.erase("format"); }), "not a configuration backup"},
        {"a newer version", edited([](Json& d) { d["formatVersion"] = 2; }),
         "format version 2 is not known"},
        {"a version as text", edited([](Json& d) { d["formatVersion"] = "1"; }),
         "format version \"1\" is not known"},
        {"no version", edited([](Json& d) { d.erase("formatVersion"); }), "format version (none)"},
        {"an image too short",
         edited([](Json& d) { d["image"] = d["image"].get<std::string>().substr(2); }),
         "not 256 bytes"},
        {"an image with a letter that is no digit", edited([](Json& d) {
             std::string image = d["image"];
             image[10] = 'g';
             d["image"] = image;
         }),
         "not 256 bytes"},
        {"no checksum", edited([](Json& d) { d.erase("checksum"); }), "checksum is missing"},
        {"a checksum that is no number", edited([](Json& d) { d["checksum"] = "0xnope"; }),
         "checksum is missing or not a hex number"},
        {"another checksum", edited([](Json& d) { d["checksum"] = "0x7b8938e1"; }),
         "wrong checksum: the file says 0x7b8938e1"},
        {"an image changed without its checksum", edited([](Json& d) {
             std::string image = d["image"];
             image[0] = '1';
             d["image"] = image;
         }),
         "wrong checksum"},
    };
    for (const auto& c : cases) {
        CfgBackup read;
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_FALSE(CfgBackupFromJson(c.text, &read, &error, &warnings)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(BackupFile, ANewChecksumThatMatchesAChangedImageIsAccepted) {
    const CfgBackup backup = FactoryBackup();
    Json document = Json::parse(CfgBackupToJson(backup));
    CfgImage image = backup.image;
    image[236] = 9;
    const std::uint32_t checksum = CfgChecksum(image);
    for (int i = 0; i < 4; ++i) {
        image[kCfgChecksumOffset + i] = static_cast<std::uint8_t>(checksum >> (24 - 8 * i));
    }
    std::string hex;
    for (const std::uint8_t byte : image) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", byte); // upper case is read too
        hex += pair;
    }
    document["image"] = hex;
    document["checksum"] = ChecksumOf(image);

    CfgBackup read;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(CfgBackupFromJson(document.dump(), &read, &error, &warnings)) << error;
    EXPECT_EQ(read.image, image);
    // The fields still say what the old image held: the image counts, the reader is told.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("Logical Address"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("9 in its image"), std::string::npos) << warnings[0];
}

TEST(BackupFile, AReplyThatIsNoTextIsKeptReadable) {
    CfgBackup backup = FactoryBackup();
    backup.identification = std::string("Tessel,\xff\xfe,x\n");
    const std::string text = CfgBackupToJson(backup);
    CfgBackup read;
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_TRUE(CfgBackupFromJson(text, &read, &error, &warnings)) << error;
    EXPECT_EQ(read.image, backup.image);
}

TEST(BackupFile, TimeIsUtcInIsoForm) {
    const std::string now = CfgBackupTimeNow();
    ASSERT_EQ(now.size(), 20U) << now;
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now.back(), 'Z');
}

} // namespace
