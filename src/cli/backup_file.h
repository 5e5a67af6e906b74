// The backup file: a JSON document holding a controller's configuration image (authoritative),
// its checksum, where and when it was read, and the decoded fields by name for people and for
// diff tools.
#pragma once

#include "cli/field_table.h"
#include "config/cfg_image.h"

#include <string>
#include <vector>

namespace cli {

// The version this program writes and the only one it reads.
inline constexpr int kBackupFormatVersion = 1;
// The value of the document's "format" key.
inline constexpr const char* kBackupFormatName = "tessel-configuration";

struct Backup {
    CfgImage image{};
    std::string resource;       // the VISA resource it was read from
    std::string identification; // the controller's reply to *IDN?
    std::string time;           // when it was read, UTC, e.g. "2024-05-01T12:00:00Z"
};

// The document, indented; every control character and everything beyond ASCII is escaped, so
// the text can be shown as it is. A reply that is not UTF-8 has U+FFFD for its bad bytes.
std::string BackupToJson(const Backup& backup);

// Reads a document written by BackupToJson. False, with *error saying what is wrong, for a
// text that is not such a document, a format version other than kBackupFormatVersion, an
// image that is not 256 bytes of hex, or a checksum that does not match the image. Fields that
// disagree with the image are named in *warnings (the image is what counts).
// A text that is no JSON is reported by line and column ("not valid JSON: line 3, column 14:
// ..."), a byte that is no UTF-8 by its offset too. Nesting deeper than 16 levels (a backup has
// 3) is refused by a scan of the text before it is parsed. Messages and warnings quote a value
// from the file by a short prefix with its control characters escaped (QuotePrefix).
bool BackupFromJson(const std::string& text, Backup* backup, std::string* error,
                    std::vector<std::string>* warnings);

// The settings of a settings file: {"Page": {"Label": "value", ...}, ...}, or a document
// with such a "fields" member (a backup, or show --json of a controller). Values are
// strings, as show writes them. False, with *error, for a text that is neither.
bool SettingsFromJson(const std::string& text, std::vector<FieldSetting>* settings,
                      std::string* error);

// For a JSON text that names a key twice in one object (two "image", two "format"), what is
// wrong, with the key and the line and column of both; empty when there is none. The readers
// above refuse such a text with this problem.
std::string RepeatedKeyProblem(const std::string& text);

// The current time as Backup::time holds it.
std::string BackupTimeNow();

} // namespace cli
