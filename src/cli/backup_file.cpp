#include "cli/backup_file.h"

#include "cli/field_table.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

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

std::string Checksum32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(value));
    return text;
}

std::uint32_t StoredChecksum(const CfgImage& image) {
    std::uint32_t value = 0;
    GetBe32(&value, image.data() + kCfgChecksumOffset);
    return value;
}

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

Json FieldsJson(const CfgImage& image) {
    Json fields = Json::object();
    for (const CfgFieldText& field : CfgDescribeFields(Decoded(image))) {
        fields[field.page][field.name] = field.value;
    }
    return fields;
}

const Json* Member(const Json& document, const char* key) {
    const auto found = document.find(key);
    return found != document.end() ? &*found : nullptr;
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

std::string CfgBackupToJson(const CfgBackup& backup) {
    Json document;
    document["format"] = kCfgBackupFormatName;
    document["formatVersion"] = kCfgBackupFormatVersion;
    document["resource"] = backup.resource;
    document["time"] = backup.time;
    document["identification"] = backup.identification;
    document["image"] = ImageHex(backup.image);
    document["checksum"] = Checksum32(StoredChecksum(backup.image));
    document["fields"] = FieldsJson(backup.image);
    // Replacement instead of an exception for a reply that is not UTF-8.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool CfgBackupFromJson(const std::string& text, CfgBackup* backup, std::string* error,
                       std::vector<std::string>* warnings) {
    const Json document = Json::parse(text, nullptr, false);
    std::string format;
    if (document.is_discarded() || !document.is_object() ||
        !StringMember(document, "format", &format) || format != kCfgBackupFormatName) {
        *error = "not a configuration backup (no \"format\": \"" +
                 std::string(kCfgBackupFormatName) + "\")";
        return false;
    }
    const Json* version = Member(document, "formatVersion");
    if (version == nullptr || !version->is_number_integer() ||
        version->get<long long>() != kCfgBackupFormatVersion) {
        *error = "format version " + (version != nullptr ? version->dump() : "(none)") +
                 " is not known; this program reads version " +
                 std::to_string(kCfgBackupFormatVersion);
        return false;
    }
    CfgBackup read;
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
    if (checksum != StoredChecksum(read.image) || checksum != computed) {
        *error = "wrong checksum: the file says " + Checksum32(checksum) + ", its image holds " +
                 Checksum32(StoredChecksum(read.image)) + " and adds up to " + Checksum32(computed);
        return false;
    }
    StringMember(document, "resource", &read.resource);
    StringMember(document, "identification", &read.identification);
    StringMember(document, "time", &read.time);

    if (const Json* fields = Member(document, "fields"); fields != nullptr) {
        for (const CfgFieldText& field : CfgDescribeFields(Decoded(read.image))) {
            const Json* page = Member(*fields, field.page.c_str());
            const Json* value =
                page != nullptr && page->is_object() ? Member(*page, field.name.c_str()) : nullptr;
            if (value == nullptr || !value->is_string() ||
                value->get<std::string>() != field.value) {
                warnings->push_back(field.page + ": " + field.name + " is " +
                                    (value != nullptr ? value->dump() : "missing") +
                                    " in the file's fields, " + field.value + " in its image");
            }
        }
    }
    *backup = read;
    return true;
}

std::string CfgBackupTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
