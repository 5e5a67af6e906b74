// The backup document: what it holds, and every way a file is refused.
#include "cli/backup_file.h"
#include "config/cfg_factory.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Checks the backup document in both directions: BackupToJson turns a backup into JSON text, and
// BackupFromJson turns the text back or refuses it with an error. Tests start from a backup of the
// factory record, which is encoded to its 256-byte image and given a fixed resource, reply and
// time, so expected checksums and columns can be written as constants. Damage is done either to
// the parsed document, which is then dumped again, or to the text itself where a parsed document
// could not hold it. A change to the image needs its checksum stored anew, or the file is refused.
// Disagreement between the image and the readable fields gives only a warning.
cli::Backup FactoryBackup() {
    CfgRecord record{};
    CfgLoadFactoryDefaults(&record);
    cli::Backup backup;
    CfgEncode(&record, backup.image);
    backup.resource = "GPIB-VXI0::3::INSTR";
    backup.identification = "Tessel,GPIB-VXI,SIM00003,SW Ver A.7 HW Rev C\n";
    backup.time = "2024-05-01T12:00:00Z";
    return backup;
}

// The checksum's bytes at the end of the image, as the document spells them.
std::string ChecksumOf(const CfgImage& image) {
    // Computes the sum afresh and does not read the stored bytes. The buffer has room to spare:
    // "0x", eight digits and the terminator take 11 of the 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(CfgChecksum(image)));
    return text;
}

// The literals pin the file format itself, so a change of key, spelling or factory value fails
// here even when writer and reader still agree with each other.
TEST(BackupFile, HoldsTheImageItsChecksumWhereWhenAndTheFields) {
    const cli::Backup backup = FactoryBackup();
    const Json document = Json::parse(cli::BackupToJson(backup));
    EXPECT_EQ(document["format"], "tessel-configuration");
    EXPECT_EQ(document["formatVersion"], 1);
    EXPECT_EQ(document["resource"], "GPIB-VXI0::3::INSTR");
    EXPECT_EQ(document["time"], "2024-05-01T12:00:00Z");
    EXPECT_EQ(document["identification"], backup.identification);
    // Two hex digits for each of the 256 bytes.
    EXPECT_EQ(document["image"].get<std::string>().size(), 512U);
    EXPECT_EQ(document["checksum"], "0x7b8938e0"); // the factory record's
    EXPECT_EQ(document["fields"]["pSOS"]["Region 1 Size"], "0xf0000");
    EXPECT_EQ(document["fields"]["VXI"]["Logical Address"], "0");
}

TEST(BackupFile, ReadsBackWhatItWrote) {
    cli::Backup backup = FactoryBackup();
    // The image is edited after CfgEncode filled it, so the checksum stored at its end no longer
    // fits and is replaced below.
    backup.image[236] = 42; // logical address
    const std::uint32_t checksum = CfgChecksum(backup.image);
    // Stores the checksum with its highest byte first: the shifts are 24, 16, 8 and 0, so
    // 0x7b8938e0 would become 7b 89 38 e0.
    for (int i = 0; i < 4; ++i) {
        backup.image[kCfgChecksumOffset + i] = static_cast<std::uint8_t>(checksum >> (24 - 8 * i));
    }
    cli::Backup read;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(cli::BackupFromJson(cli::BackupToJson(backup), &read, &error, &warnings)) << error;
    EXPECT_EQ(read.image, backup.image);
    EXPECT_EQ(read.resource, backup.resource);
    EXPECT_EQ(read.identification, backup.identification);
    EXPECT_EQ(read.time, backup.time);
    // The writer takes the fields from the same image, so they say 42 as well and the reader finds
    // nothing to warn about.
    EXPECT_TRUE(warnings.empty());
}

// Each row damages a good document in one way; the file is refused with a message that says
// what is wrong.
struct RefusalCase {
    const char* name;
    // A function and not a finished text, so that the good document is made when the test runs and
    // each row damages its own copy.
    std::function<std::string(const std::string& good)> text; // the file made of a good one
    // A part of the expected error, searched for anywhere in it; the rest of the wording is free
    // to change.
    const char* message;
};
using testsupport::PrintTo;

// A row's file: the good document with one edit.
std::function<std::string(const std::string&)> Edited(std::function<void(Json&)> edit) {
    // The returned function outlives this call, so it takes over the edit by move; a reference to
    // the parameter would dangle. The dump has no indent, so an edited file is a single line,
    // unlike the good one.
    return [edit = std::move(edit)](const std::string& good) {
        Json document = Json::parse(good);
        edit(document);
        return document.dump();
    };
}

// A row's file that is the same text whatever the good document.
std::function<std::string(const std::string&)> Text(std::string text) {
    return [text = std::move(text)](const std::string&) { return text; };
}

class Refused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, WithAMessageThatSaysWhatIsWrong) {
    const RefusalCase& c = GetParam();
    const std::string text = c.text(cli::BackupToJson(FactoryBackup()));
    cli::Backup read;
    // A marker that no file here contains: if the reader filled the backup before its last check,
    // the marker would be gone after the refusal.
    read.resource = "untouched";
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(cli::BackupFromJson(text, &read, &error, &warnings));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(read.resource, "untouched") << "a refused file leaves the backup as it was";
}

// The last argument names each test after its row, so a row's name must be unique and made of
// letters and digits only, as GoogleTest demands. A row should break just one rule, so that the
// message it expects is the one that comes up.
INSTANTIATE_TEST_SUITE_P(
    BackupFile, Refused,
    ::testing::Values(
        RefusalCase{"Empty", Text(""), "not a configuration backup"},
        RefusalCase{"OnlyBlanks", Text(" \n\t "), "the file is empty"},
        RefusalCase{"CutShort",
                    [](const std::string& good) { return good.substr(0, good.size() / 2); },
                    "not valid JSON: line "},
        RefusalCase{"AnArray", Text("[1, 2]"), "not a configuration backup: the document is array"},
        RefusalCase{"ANumberTooLarge", Text("{\"formatVersion\": 1e999}"), "a number is too large"},
        RefusalCase{"AnotherFormat", Edited([](Json& d) { d["format"] = "something else"; }),
                    "not a configuration backup"},
        RefusalCase{"NoFormat", Edited([](Json& d) { d.erase("format"); }),
                    "not a configuration backup"},
        RefusalCase{"AFormatThatIsNoText", Edited([](Json& d) { d["format"] = Json::array({1}); }),
                    "\"tessel-configuration\", but [...])"},
        RefusalCase{"ANewerVersion", Edited([](Json& d) { d["formatVersion"] = 2; }),
                    "format version 2 is not known"},
        RefusalCase{"AVersionAsText", Edited([](Json& d) { d["formatVersion"] = "1"; }),
                    "format version \"1\" is not known"},
        RefusalCase{"NoVersion", Edited([](Json& d) { d.erase("formatVersion"); }),
                    "format version (none)"},
        RefusalCase{"AnImageTooShort",
                    Edited([](Json& d) { d["image"] = d["image"].get<std::string>().substr(2); }),
                    "not 256 bytes"},
        RefusalCase{"AnImageWithALetterThatIsNoDigit", Edited([](Json& d) {
                        std::string image = d["image"];
                        // The length stays 512, so only the digit check can refuse the image; 'g'
                        // is the first letter past the hex digits.
                        image[10] = 'g';
                        d["image"] = image;
                    }),
                    "not 256 bytes"},
        RefusalCase{"NoChecksum", Edited([](Json& d) { d.erase("checksum"); }),
                    "checksum is missing"},
        RefusalCase{"AChecksumThatIsNoNumber", Edited([](Json& d) { d["checksum"] = "0xnope"; }),
                    "checksum is missing or not a hex number"},
        RefusalCase{"AnotherChecksum", Edited([](Json& d) { d["checksum"] = "0x7b8938e1"; }),
                    "wrong checksum: the file says 0x7b8938e1"},
        RefusalCase{"AnImageChangedWithoutItsChecksum", Edited([](Json& d) {
                        std::string image = d["image"];
                        // Still 512 valid digits, so the refusal has to come from the checksum.
                        // The edit changes something only as long as the factory image does not
                        // begin with the digit 1.
                        image[0] = '1';
                        d["image"] = image;
                    }),
                    "wrong checksum"}),
    [](const auto& p) { return std::string(p.param.name); });

// Text that is no JSON is named as such, with the place where it stops being JSON: a line and
// a column counted from 1 (in bytes), and for bytes that are no UTF-8 their offset too.
TEST(BackupFile, BrokenJsonIsReportedWithItsPosition) {
    const std::string good = cli::BackupToJson(FactoryBackup());
    const std::string lines = std::to_string(std::count(good.begin(), good.end(), '\n') + 1);
    const std::size_t resource = good.find("GPIB-VXI0::3::INSTR");
    ASSERT_NE(resource, std::string::npos);
    std::string badUtf8 = good;
    badUtf8.insert(resource + 14, "\xff");
    // Input that ends too early is reported one column past its last byte: the third line of the
    // first row has 14 bytes, so the column is 15. A bad byte is reported at its own column, as
    // the ESC at column 14 of the last row.
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"cut short in a string",
         "{\"format\": \"tessel-configuration\",\n  \"formatVersion\": 1,\n  \"image\": \"ab",
         "not valid JSON: line 3, column 15: syntax error while parsing value - invalid string: "
         "missing closing quote"},
        {"cut short after a member", "{\"format\": \"tessel-configuration\",",
         "not valid JSON: line 1, column 35: syntax error while parsing object key - unexpected "
         "end of input; expected string literal"},
        {"a letter after the document", good + "x",
         "not valid JSON: line " + lines +
             ", column 1: syntax error while parsing value - "
             "invalid literal"},
        {"a bracket after the document", good + "}",
         "not valid JSON: line " + lines +
             ", column 1: syntax error while parsing value - "
             "unexpected '}'; expected end of input"},
        {"a byte that is no UTF-8", badUtf8,
         "not valid JSON: line 4, column 30 (byte offset " + std::to_string(resource + 14) +
             "): not UTF-8"},
        {"a raw control character in a string", "{\"format\": \"a\x1b[31m\"}",
         "not valid JSON: line 1, column 14: syntax error while parsing value - invalid string: "
         "control character U+001B (ESC) must be escaped to \\u001B"},
    };
    for (const auto& c : cases) {
        cli::Backup read;
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_FALSE(cli::BackupFromJson(c.text, &read, &error, &warnings)) << c.what;
        // Compares the whole message, including the JSON library's own wording, so a library
        // update that rephrases its errors shows up here.
        EXPECT_EQ(error, c.message) << c.what;
    }
}

// The nesting is bounded by a scan of the text before the parser runs, so a document nested
// many thousand levels deep is refused without the recursion that would overflow the stack;
// brackets in strings do not count.
TEST(BackupFile, AKeyGivenTwiceInOneObjectIsRefusedWithBothPlaces) {
    struct Case {
        const char* name;
        const char* text;
        const char* problem; // empty: none
    };
    const Case cases[] = {
        {"top level", "{\"image\": \"00\",\n \"format\": 1,\n \"image\": \"01\"}",
         "the key \"image\" is given twice in one object, at line 1, column 2 and at line 3, "
         "column 2; which one counts is not known"},
        {"spelt with an escape", "{\"format\": 1, \"\\u0066ormat\": 2}",
         "the key \"format\" is given twice in one object, at line 1, column 2 and at line 1, "
         "column 15; which one counts is not known"},
        {"in a page", "{\"fields\": {\"VXI\": {\"a\": \"1\", \"a\": \"2\"}}}",
         "the key \"a\" is given twice in one object, at line 1, column 21 and at line 1, column "
         "31; which one counts is not known"},
        {"a label in two pages", "{\"VXI\": {\"a\": \"1\"}, \"GPIB\": {\"a\": \"1\"}}", ""},
        {"a value like a key", "{\"a\": \"a\", \"b\": [\"a\", {\"a\": 1}], \"c\": \"a\"}", ""},
        {"a brace in a string", "{\"a\": \"}\", \"b\": \"{\\\"\", \"c\": 1}", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli::RepeatedKeyProblem(c.text), c.problem) << c.name;
    }
    // The readers refuse it with that problem.
    Json document = Json::parse(cli::BackupToJson(FactoryBackup()));
    std::string text = document.dump(2);
    // The second key is put into the text because a Json object holds a key only once. It lands
    // behind the indent of the real "image" line and brings a new line and indent for the key it
    // pushes down.
    text.insert(text.find("\"image\""), "\"image\": \"00\",\n  ");
    cli::Backup backup;
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(cli::BackupFromJson(text, &backup, &error, &warnings));
    EXPECT_NE(error.find("the key \"image\" is given twice"), std::string::npos) << error;
    std::vector<cli::FieldSetting> settings;
    // The error string still holds the message about "image", but the check below looks for the
    // key "a", so the old text cannot satisfy it.
    EXPECT_FALSE(
        cli::SettingsFromJson("{\"VXI\": {\"a\": \"1\", \"a\": \"2\"}}", &settings, &error));
    EXPECT_NE(error.find("the key \"a\" is given twice"), std::string::npos) << error;
}

TEST(BackupFile, NestingIsBoundedBeforeTheDocumentIsRead) {
    const std::string good = cli::BackupToJson(FactoryBackup());
    // Puts an additional member in front of the others; substr(1) drops the brace that the new
    // text already supplies. Being first, it keeps the expected column independent of the rest of
    // the document.
    const auto withExtra = [&good](const std::string& value) {
        return "{\"extra\": " + value + ", " + good.substr(1);
    };
    const auto nested = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    // The document's own object is level 1, so 15 arrays inside it reach the limit of 16 and a
    // sixteenth exceeds it. That bracket follows the 10 bytes of {"extra": and so stands at column
    // 26. The string row has an escaped quote before its braces: a scan that took it for the end
    // of the string would count them. A run of bare braces is invalid JSON from the second one on,
    // yet the depth is what gets reported.
    const struct {
        const char* what;
        std::string text;
        const char* message; // nullptr: accepted
    } cases[] = {
        {"16 levels", withExtra(nested(15)), nullptr},
        {"17 levels", withExtra(nested(16)), "line 1, column 26: nested more than 16 levels deep"},
        {"brackets in strings", withExtra("\"" + std::string(1000, '[') + "\\\"{{{{\""), nullptr},
        {"100000 levels as the version", "{\"formatVersion\": " + nested(100000) + "}",
         "line 1, column 34: nested more than 16 levels deep"},
        {"50000 levels of objects", std::string(50000, '{'),
         "line 1, column 17: nested more than 16 levels deep"},
    };
    for (const auto& c : cases) {
        cli::Backup read;
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_EQ(cli::BackupFromJson(c.text, &read, &error, &warnings), c.message == nullptr)
            << c.what << ": " << error;
        if (c.message != nullptr) {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        }
    }
}

// A value from the file appears in a message by a short prefix with its control characters
// spelled out, however long it is.
TEST(BackupFile, AMessageQuotesAValueOnlyByAShortPrefix) {
    const std::string good = cli::BackupToJson(FactoryBackup());
    // Unlike Edited above, this applies the edit at once and returns the text.
    const auto edited = [&good](const std::function<void(Json&)>& edit) {
        Json document = Json::parse(good);
        edit(document);
        return document.dump();
    };
    const std::string prefix40 = std::string(40, 'x');
    // The oversized values have 100000 characters or elements. A text is cut after 40 characters
    // and marked with dots, an array is shown as [...] whatever it holds, and control bytes appear
    // as \x and two digits.
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"a long version", edited([](Json& d) { d["formatVersion"] = std::string(100000, 'x'); }),
         "format version \"" + prefix40 + "...\" is not known"},
        {"a wide array as version",
         edited([](Json& d) { d["formatVersion"] = Json(std::vector<int>(100000, 1)); }),
         "format version [...] is not known"},
        {"a colour sequence as format", edited([](Json& d) { d["format"] = "\x1b[31mred\x07"; }),
         "not a configuration backup (no \"format\": \"tessel-configuration\", but "
         "\"\\x1b[31mred\\x07\")"},
    };
    for (const auto& c : cases) {
        cli::Backup read;
        std::string error;
        std::vector<std::string> warnings;
        EXPECT_FALSE(cli::BackupFromJson(c.text, &read, &error, &warnings)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // Catches a value that slips into the message in full, even when the expected part is also
        // there.
        EXPECT_LT(error.size(), 200U) << c.what;
    }

    // A field's value is quoted the same way in the warning about it.
    Json document = Json::parse(good);
    // The image is untouched, so the file is still accepted and the odd field leads only to a
    // warning. '\a' is byte 7, quoted as \x07.
    document["fields"]["VXI"]["Logical Address"] = std::string(5000, '\a');
    cli::Backup read;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(cli::BackupFromJson(document.dump(), &read, &error, &warnings)) << error;
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("Logical Address is \"\\x07\\x07"), std::string::npos)
        << warnings[0];
    EXPECT_LT(warnings[0].size(), 300U);
}

// The file escapes every control character and everything beyond ASCII, so that showing it
// (quillon show --json, cat) cannot drive a terminal; it reads back to the same text.
TEST(BackupFile, TheFileHoldsNoControlCharacters) {
    cli::Backup backup = FactoryBackup();
    // Besides ESC and BEL this holds DEL, the control character U+009B and the right-to-left
    // override U+202E, the last two as UTF-8. The literal is split after \x9b because the 2 that
    // follows is a hex digit and would be read as part of the escape.
    backup.identification = "Tessel,\x1b[31mred\x07,\x7f\xc2\x9b"
                            "2J,\xe2\x80\xae\n";
    backup.resource = "GPIB-VXI0::3::INSTR\r";
    const std::string text = cli::BackupToJson(backup);
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        // Newlines are let through because the document is laid out in lines; every other byte
        // must be printable ASCII, which leaves out DEL at 0x7f.
        EXPECT_TRUE(ch == '\n' || (byte >= 0x20 && byte < 0x7f)) << static_cast<int>(byte);
    }
    EXPECT_NE(text.find("\\u001b[31mred\\u0007"), std::string::npos) << text;
    cli::Backup read;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(cli::BackupFromJson(text, &read, &error, &warnings)) << error;
    // Escaping must lose nothing: the reader gives back the very control characters the file only
    // spells out.
    EXPECT_EQ(read.identification, backup.identification);
    EXPECT_EQ(read.resource, backup.resource);
}

// An image edited by hand is welcome if its checksum was brought up to date, both in its last four
// bytes and in the document's own member.
TEST(BackupFile, ANewChecksumThatMatchesAChangedImageIsAccepted) {
    const cli::Backup backup = FactoryBackup();
    Json document = Json::parse(cli::BackupToJson(backup));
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
    // Computed after the new bytes were stored, while the stored value was computed before; the
    // two agree only because the checksum does not depend on the bytes that hold it.
    document["checksum"] = ChecksumOf(image);

    cli::Backup read;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(cli::BackupFromJson(document.dump(), &read, &error, &warnings)) << error;
    EXPECT_EQ(read.image, image);
    // The fields still say what the old image held: the image counts, the reader is told.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("Logical Address"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("9 in its image"), std::string::npos) << warnings[0];
}

TEST(BackupFile, AReplyThatIsNoTextIsKeptReadable) {
    cli::Backup backup = FactoryBackup();
    // The bytes ff and fe are not UTF-8, and the JSON library by default throws when asked to dump
    // such a string, so the writer has to deal with them first. How the reply reads afterwards is
    // left open; the image must come back unchanged.
    backup.identification = std::string("Tessel,\xff\xfe,x\n");
    const std::string text = cli::BackupToJson(backup);
    cli::Backup read;
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_TRUE(cli::BackupFromJson(text, &read, &error, &warnings)) << error;
    EXPECT_EQ(read.image, backup.image);
}

TEST(BackupFile, TimeIsUtcInIsoForm) {
    const std::string now = cli::BackupTimeNow();
    // Ten characters of date, the T, eight of time and the Z. This has to hold before the fixed
    // positions below are indexed.
    ASSERT_EQ(now.size(), 20U) << now;
    EXPECT_EQ(now[4], '-');
    EXPECT_EQ(now[10], 'T');
    EXPECT_EQ(now.back(), 'Z');
}

} // namespace
