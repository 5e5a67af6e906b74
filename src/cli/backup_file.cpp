/*
 * Turns a configuration image into JSON text and reads such text back, with the image as the
 * source of everything else. BackupToJson derives the hex, the checksum and the fields from the
 * image. BackupFromJson and SettingsFromJson both begin with ParseDocument, which looks for empty
 * text, bad UTF-8 and deep nesting before the parser runs, and for repeated keys after it. A
 * problem comes back as false with its text in *error, while fields that disagree with the image
 * only become warnings. The functions work on whole texts in memory; reading and writing the file
 * is left to the caller.
 */
#include "cli/backup_file.h"

#include "cli/field_table.h"
#include "cli/outside_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects read; a backup itself needs 3 (the fields' pages).
constexpr int kMaxDepth = 16;

// Written in lower case only; HexDigit takes both cases, so an image retyped in capitals still
// reads.
constexpr char kHexDigits[] = "0123456789abcdef";

std::string ImageHex(const CfgImage& image) {
    std::string text;
    text.reserve(image.size() * 2);
    for (const std::uint8_t byte : image) {
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
    }
    return text;
}

// The value of one hex digit, 0 to 15, or -1 for any other character, which ImageFromHex tests for
// before it combines two digits.
int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

// The exact length is checked first, which keeps the index 2 * i + 1 inside the text. "a7" becomes
// 10 * 16 + 7 = 167. A bad digit leaves the bytes before it already written, so the caller must
// drop the image on false.
bool ImageFromHex(const std::string& text, CfgImage* image) {
    if (text.size() != image->size() * 2) {
        return false;
    }
    for (std::size_t i = 0; i < image->size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        (*image)[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// Always ten characters, padded with zeros: 42 gives 0x0000002a. With the closing null that takes
// 11 of the 16 bytes.
std::string Checksum32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

// The checksum the image carries in its own bytes, as opposed to the one CfgChecksum works out.
// BackupFromJson needs both to tell whether the image is intact.
std::uint32_t StoredChecksum(const CfgImage& image) {
    std::uint32_t value = 0;
    GetBe32(&value, image.data() + kCfgChecksumOffset);
    return value;
}

// Needs 0x and at least one digit, but not all eight: 0x2a reads as 42. The whole text must be
// used up, so trailing characters fail, and from_chars reports a value beyond 32 bits as an error
// instead of wrapping it.
bool ParseChecksum(const std::string& text, std::uint32_t* value) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return false;
    }
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data() + 2, end, *value, 16);
    return error == std::errc{} && stop == end;
}

CfgRecord Decoded(const CfgImage& image) {
    CfgRecord record{};
    CfgDecode(image, &record);
    return record;
}

// Indexing by a new page name creates that page, and ordered_json keeps the order of insertion, so
// pages and fields appear in the order DescribeFields gives them.
Json FieldsJson(const CfgImage& image) {
    Json fields = Json::object();
    for (const FieldText& field : DescribeFields(Decoded(image))) {
        fields[field.page][field.name] = field.value;
    }
    return fields;
}

// Null when the key is absent and also when document is no object, since find then returns end().
// BackupFromJson relies on this for a "fields" member of another type. The pointer is into
// document and lasts only as long as it is unchanged.
const Json* Member(const Json& document, const char* key) {
    const auto found = document.find(key);
    return found != document.end() ? &*found : nullptr;
}

// An outside value as a message shows it: a string by a short prefix, a container by its kind.
std::string Describe(const Json& value) {
    if (value.is_string()) {
        return QuotePrefix(value.get_ref<const std::string&>());
    }
    if (value.is_array()) {
        return "[...]";
    }
    if (value.is_object()) {
        return "{...}";
    }
    return value.dump(); // a number, true, false or null: short
}

// "line 3, column 14" of the byte at offset, both counted from 1, columns in bytes.
std::string PositionOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t lineStart = before.rfind('\n') + 1; // npos + 1 is 0
    const auto lines = std::count(before.begin(), before.end(), '\n');
    return "line " + std::to_string(lines + 1) + ", column " +
           std::to_string(offset - lineStart + 1);
}

// The offset of the first bracket outside strings that opens a level deeper than maxDepth;
// npos when there is none. A scan without recursion, so that it is safe on any text.
std::size_t TooDeepAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '"') {
                inString = false;
            }
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            // Counts the bracket before comparing, so exactly maxDepth levels pass: with maxDepth
            // 2, the third of three opening brackets in a row is reported, at offset 2.
            if (++depth > maxDepth) {
                return i;
            }
        } else if ((ch == ']' || ch == '}') && depth > 0) {
            // A closing bracket with nothing open is left for the parser to report. Letting depth
            // fall below 0 here would allow that many extra levels later.
            --depth;
        }
    }
    return std::string_view::npos;
}

// A key given twice in one object of a text that is valid JSON: the key and the offsets of
// both; nothing when each object names each key once. The parser keeps the last of the two
// without a word, so this scan looks at the text itself.
struct Repeated {
    std::string key;
    std::size_t first = 0;
    std::size_t second = 0;
};
// Keeps one Level for each open object or array, with the keys seen so far in it, so equal keys in
// different objects do not clash. In {"a":1,"a":2} the result is key a with offsets 1 and 7, those
// of the opening quotes.
std::optional<Repeated> FindRepeatedKey(std::string_view text) {
    struct Level {
        bool object = false;
        bool expectKey = false;
        std::map<std::string, std::size_t> keys;
    };
    std::vector<Level> levels;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '"') {
            const std::size_t start = i;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Steps over the character after a backslash, so that an escaped quote does not
                // end the string.
                i += text[i] == '\\' ? 1 : 0;
            }
            if (levels.empty() || !levels.back().expectKey) {
                continue;
            }
            const Json key = Json::parse(text.substr(start, i + 1 - start), nullptr, false);
            if (!key.is_string()) {
                continue;
            }
            // emplace leaves an existing entry alone, so at still holds the offset of the first
            // occurrence.
            const auto [at, fresh] = levels.back().keys.emplace(key.get<std::string>(), start);
            if (!fresh) {
                return Repeated{at->first, at->second, start};
            }
            // Strings up to the next comma of this object are values and must not be taken for
            // keys.
            levels.back().expectKey = false;
        } else if (ch == '{' || ch == '[') {
            // An object expects a key at once. An array never does, because the comma branch below
            // asks for an object.
            levels.push_back({ch == '{', ch == '{', {}});
        } else if ((ch == '}' || ch == ']') && !levels.empty()) {
            levels.pop_back();
        } else if (ch == ',' && !levels.empty() && levels.back().object) {
            levels.back().expectKey = true;
        }
    }
    return std::nullopt;
}

// What the parser found wrong, without the part that quotes the text it last read.
std::string SyntaxProblem(const nlohmann::json::parse_error& problem) {
    // The library's text starts with its exception id and its own position, ended by the first
    // colon and space. That part is cut, since ParseDocument puts PositionOf in front. The views
    // point into problem, and EscapeControls makes the returned string from them.
    const std::string_view what = problem.what();
    const std::size_t start = what.find(": ");
    std::string_view told =
        start == std::string_view::npos ? std::string_view("syntax error") : what.substr(start + 2);
    told = told.substr(0, told.find("; last read:"));
    return EscapeControls(told);
}

// Refuses text that is no JSON, or JSON deeper than a backup could be, saying where; else the
// document.
bool ParseDocument(const std::string& text, Json* document, std::string* error) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        *error = "the file is empty, not a configuration backup";
        return false;
    }
    if (const std::size_t bad = FirstNonUtf8(text); bad != std::string_view::npos) {
        *error = "not valid JSON: " + PositionOf(text, bad) + " (byte offset " +
                 std::to_string(bad) + "): not UTF-8";
        return false;
    }
    if (const std::size_t deep = TooDeepAt(text, kMaxDepth); deep != std::string_view::npos) {
        *error = "not a configuration backup: " + PositionOf(text, deep) + ": nested more than " +
                 std::to_string(kMaxDepth) + " levels deep";
        return false;
    }
    try {
        *document = Json::parse(text);
    } catch (const Json::parse_error& problem) {
        // byte counts from 1 and is one past the end for a text cut short.
        *error = "not valid JSON: " + PositionOf(text, problem.byte > 0 ? problem.byte - 1 : 0) +
                 ": " + SyntaxProblem(problem);
        return false;
    } catch (const Json::out_of_range&) {
        *error = "not valid JSON: a number is too large to be read";
        return false;
    }
    *error = RepeatedKeyProblem(text);
    // The repeated-key scan expects valid JSON and so comes last. Its empty text means success,
    // which also leaves *error empty for the caller.
    return error->empty();
}

bool StringMember(const Json& document, const char* key, std::string* value) {
    const Json* member = Member(document, key);
    if (member == nullptr || !member->is_string()) {
        return false;
    }
    *value = member->get<std::string>();
    return true;
}

} // namespace

// The checksum written is the one the image holds, not a fresh sum, so the image must already
// carry a matching one for BackupFromJson to accept the file.
std::string BackupToJson(const Backup& backup) {
    Json document;
    document["format"] = kBackupFormatName;
    document["formatVersion"] = kBackupFormatVersion;
    document["resource"] = backup.resource;
    document["time"] = backup.time;
    document["identification"] = backup.identification;
    document["image"] = ImageHex(backup.image);
    document["checksum"] = Checksum32(StoredChecksum(backup.image));
    document["fields"] = FieldsJson(backup.image);
    // Replacement instead of an exception for a reply that is not UTF-8; everything beyond
    // ASCII and every control character escaped, so that the file is safe to show as it is.
    return document.dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
}

bool BackupFromJson(const std::string& text, Backup* backup, std::string* error,
                    std::vector<std::string>* warnings) {
    Json document;
    if (!ParseDocument(text, &document, error)) {
        return false;
    }
    if (!document.is_object()) {
        *error = "not a configuration backup: the document is " +
                 std::string(document.type_name()) + ", not an object";
        return false;
    }
    const Json* format = Member(document, "format");
    if (format == nullptr || !format->is_string() || *format != kBackupFormatName) {
        *error = "not a configuration backup (no \"format\": \"" + std::string(kBackupFormatName) +
                 "\"" + (format != nullptr ? ", but " + Describe(*format) : std::string()) + ")";
        return false;
    }
    const Json* version = Member(document, "formatVersion");
    // Only an integer passes: 1.0 and "1" are refused like an unknown version.
    if (version == nullptr || !version->is_number_integer() ||
        version->get<long long>() != kBackupFormatVersion) {
        *error = "format version " + (version != nullptr ? Describe(*version) : "(none)") +
                 " is not known; this program reads version " +
                 std::to_string(kBackupFormatVersion);
        return false;
    }
    // Everything is gathered in read and copied to *backup at the very end, so a refused file
    // leaves the caller's backup as it was.
    Backup read;
    std::string hex;
    if (!StringMember(document, "image", &hex) || !ImageFromHex(hex, &read.image)) {
        *error = "the image is not 256 bytes in hex (512 hex digits)";
        return false;
    }
    std::string checksumText;
    std::uint32_t checksum = 0;
    if (!StringMember(document, "checksum", &checksumText) ||
        !ParseChecksum(checksumText, &checksum)) {
        *error = "the checksum is missing or not a hex number such as 0x7b8938e0";
        return false;
    }
    const std::uint32_t computed = CfgChecksum(read.image);
    // Three values must agree. Comparing with the stored bytes catches a changed "checksum"
    // member; comparing with the computed sum catches a changed image byte that leaves the stored
    // checksum alone. The message shows all three, so the odd one out can be seen.
    if (checksum != StoredChecksum(read.image) || checksum != computed) {
        *error = "wrong checksum: the file says " + Checksum32(checksum) + ", its image holds " +
                 Checksum32(StoredChecksum(read.image)) + " and adds up to " + Checksum32(computed);
        return false;
    }
    // The results are ignored on purpose: these three only describe the backup, and one that is
    // missing or not a string stays empty.
    StringMember(document, "resource", &read.resource);
    StringMember(document, "identification", &read.identification);
    StringMember(document, "time", &read.time);

    // A file without "fields" gives no warnings at all, whereas one that lacks a single field gets
    // a warning for it. Names in the file that DescribeFields does not know go unnoticed, because
    // the loop runs over the image's fields.
    if (const Json* fields = Member(document, "fields"); fields != nullptr) {
        for (const FieldText& field : DescribeFields(Decoded(read.image))) {
            const Json* page = Member(*fields, field.page.c_str());
            const Json* value =
                page != nullptr && page->is_object() ? Member(*page, field.name.c_str()) : nullptr;
            if (value == nullptr || !value->is_string() ||
                value->get<std::string>() != field.value) {
                warnings->push_back(field.page + ": " + field.name + " is " +
                                    (value != nullptr ? Describe(*value) : "missing") +
                                    " in the file's fields, " + field.value + " in its image");
            }
        }
    }
    *backup = read;
    return true;
}

bool SettingsFromJson(const std::string& text, std::vector<FieldSetting>* settings,
                      std::string* error) {
    Json document;
    if (!ParseDocument(text, &document, error)) {
        return false;
    }
    // A document without a "fields" member is itself taken as the pages. If the member is there it
    // is used whatever its type, and the check below refuses it when it is no object.
    const Json* pages = document.is_object() ? Member(document, "fields") : nullptr;
    if (pages == nullptr) {
        pages = &document;
    }
    if (!pages->is_object()) {
        *error = "not a settings file: pages of fields by name are an object, not " +
                 std::string(pages->type_name());
        return false;
    }
    for (const auto& page : pages->items()) {
        if (!page.value().is_object()) {
            continue; // a backup's other members: format, image, ...
        }
        for (const auto& field : page.value().items()) {
            if (!field.value().is_string()) {
                *error = "not a settings file: " + QuotePrefix(page.key() + "/" + field.key()) +
                         " is " + Describe(field.value()) + ", not a text";
                return false;
            }
            // Page and label are joined by a slash: {"Page": {"Label": "value"}} adds Page/Label
            // with value. Entries are appended in file order, and those added before a later error
            // stay in *settings.
            settings->push_back({page.key() + "/" + field.key(), field.value().get<std::string>()});
        }
    }
    return true;
}

std::string RepeatedKeyProblem(const std::string& text) {
    const std::optional<Repeated> repeated = FindRepeatedKey(text);
    if (!repeated) {
        return {};
    }
    return "the key " + QuotePrefix(repeated->key) + " is given twice in one object, at " +
           PositionOf(text, repeated->first) + " and at " + PositionOf(text, repeated->second) +
           "; which one counts is not known";
}

std::string BackupTimeNow() {
    const std::time_t now = std::time(nullptr);
    // The two platforms' functions take their arguments in opposite order. Both fill a local
    // struct instead of the shared one that gmtime returns.
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace cli
