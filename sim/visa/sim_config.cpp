/*
 * Turns JSON text into a Config, or into one message about what is wrong with it. LoadConfig finds
 * the text through the environment and hands it to ParseConfig, which parses it and passes the
 * root object to one function per section. They share one Checker, which keeps the first failure;
 * parsing may go on after it, but the half-filled Config is dropped at the end. A key that is
 * absent leaves its field alone, so defaults must be in place before a section is read. Checks
 * that compare controllers with each other run last, when the whole list exists.
 */
#include "sim_config.h"

#include "config/cfg_memory.h"
#include "rsrc_name.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <utility>

namespace sim {
namespace {

using Json = nlohmann::json;

// Collects the first mistake; every check after it is skipped by the callers.
class Checker {
public:
    // The string behind error belongs to the caller and must outlive the checker. It may be null,
    // in which case failures are still counted but not described.
    explicit Checker(std::string* error) : error_(error) {}

    // Returns false in every case, so a bool check can fail and return in one statement. Later
    // messages are dropped, because they may only follow from the first mistake.
    bool Fail(const std::string& message) {
        if (ok_ && error_ != nullptr) {
            *error_ = message;
        }
        ok_ = false;
        return false;
    }
    bool ok() const { return ok_; }

    // Refuses a key outside the list, so that a misspelt setting is reported instead of silently
    // leaving its default in force. The callers make sure beforehand that the value is an object.
    bool OnlyKeys(const Json& object, const std::string& where,
                  std::initializer_list<std::string_view> keys) {
        for (const auto& item : object.items()) {
            bool known = false;
            for (std::string_view key : keys) {
                known = known || item.key() == key;
            }
            if (!known) {
                return Fail(where + ": unknown key \"" + item.key() + "\"");
            }
        }
        return true;
    }

    // An absent key is no mistake and leaves *out as it was, which is how the defaults of the
    // config structs survive. A value of the wrong type leaves *out alone too, but fails the
    // check.
    void Bool(const Json& object, const char* key, const std::string& where, bool* out) {
        const auto it = object.find(key);
        if (it == object.end()) {
            return;
        }
        if (!it->is_boolean()) {
            Fail(where + "." + key + " must be true or false");
            return;
        }
        *out = it->get<bool>();
    }

    // Follows the same contract as Bool: *out changes only when the key is present and holds a
    // string. Callers that must tell an absent key from an empty string have to look for the key
    // themselves.
    void Text(const Json& object, const char* key, const std::string& where, std::string* out) {
        const auto it = object.find(key);
        if (it == object.end()) {
            return;
        }
        if (!it->is_string()) {
            Fail(where + "." + key + " must be a string");
            return;
        }
        *out = it->get<std::string>();
    }

    // The limit is inclusive and is quoted in the message. An empty result means that Fail has
    // already been called, so callers need no message of their own.
    std::optional<std::uint64_t> Unsigned(const Json& value, const std::string& where,
                                          std::uint64_t limit) {
        // The library keeps signed and unsigned integers apart, so a non-negative value held as
        // signed is let through by the second half. 3.0 is a floating-point value and is refused,
        // as is -1.
        if (!value.is_number_unsigned() &&
            !(value.is_number_integer() && value.get<long long>() >= 0)) {
            Fail(where + " must be a whole number from 0 to " + std::to_string(limit));
            return std::nullopt;
        }
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number > limit) {
            Fail(where + " must be a whole number from 0 to " + std::to_string(limit));
            return std::nullopt;
        }
        return number;
    }

    // The cast to T is not checked here: the caller must pass a limit that T can hold, as 0xFFF
    // for a 16-bit field.
    template <typename T>
    void Number(const Json& object, const char* key, const std::string& where, std::uint64_t limit,
                T* out) {
        const auto it = object.find(key);
        if (it == object.end()) {
            return;
        }
        if (const auto number = Unsigned(*it, where + "." + key, limit)) {
            *out = static_cast<T>(*number);
        }
    }

    // An error status: a number, or a text such as "0xBFFF003E".
    std::optional<ViStatus> Status(const Json& value, const std::string& where) {
        long long number = 0;
        if (value.is_number_integer()) {
            number = value.get<long long>();
        } else if (value.is_string()) {
            const std::string text = value.get<std::string>();
            char* end = nullptr;
            // Base 0 lets the prefix choose the radix: "0x10" is 16, "010" is 8 and "10" is 10. A
            // value too large for long long is clamped to its end of the range, which the 32-bit
            // check below then refuses.
            number = std::strtoll(text.c_str(), &end, 0);
            // An empty text needs its own test: nothing is converted, yet end points at the
            // terminating zero just as after a complete number. Trailing characters, as in "12x",
            // leave end on the x.
            if (text.empty() || end == nullptr || *end != '\0') {
                Fail(where + " must be a status number");
                return std::nullopt;
            }
        } else {
            Fail(where + " must be a status number");
            return std::nullopt;
        }
        // The range spans both the signed and the unsigned way of writing a 32-bit status, so
        // 3221159998 (0xBFFF003E) and -1073807298 are both accepted.
        if (number < INT32_MIN || number > UINT32_MAX) {
            Fail(where + " must fit in 32 bits");
            return std::nullopt;
        }
        // Keeping the low 32 bits brings both spellings to the same bit pattern: -1073807298 and
        // 3221159998 each become 0xBFFF003E, which is negative as a ViStatus.
        const auto status = static_cast<ViStatus>(static_cast<std::uint32_t>(number & 0xFFFFFFFF));
        // A fault must fail its call: success and warnings (zero or positive) are no error.
        if (status >= VI_SUCCESS) {
            Fail(where + " must be an error status (negative, such as \"0xBFFF003E\")");
            return std::nullopt;
        }
        return status;
    }

    // true, false, a status, or {"status": ..., "skip": n}; extra keys are allowed for the
    // caller to read.
    void FaultValue(const Json& value, const std::string& where, ViStatus defaultStatus, Fault* out,
                    std::initializer_list<std::string_view> extraKeys = {}) {
        // Set before the value is looked at, so that true, or an object without "status", fails
        // with the caller's default. An explicit status overwrites it further down.
        out->status = defaultStatus;
        if (value.is_boolean()) {
            out->active = value.get<bool>();
            return;
        }
        if (value.is_object()) {
            for (const auto& item : value.items()) {
                // "status" and "skip" are understood for every fault. Keys from extraKeys are
                // merely let through here; the caller has to read and check them.
                bool known = item.key() == "status" || item.key() == "skip";
                for (std::string_view key : extraKeys) {
                    known = known || item.key() == key;
                }
                if (!known) {
                    Fail(where + ": unknown key \"" + item.key() + "\"");
                    return;
                }
            }
            // The presence of an object switches the fault on, even an empty one: {} means the
            // same as true. Only false, or leaving the key out, keeps the fault off.
            out->active = true;
            if (const auto it = value.find("status"); it != value.end()) {
                if (const auto status = Status(*it, where + ".status")) {
                    out->status = *status;
                }
            }
            // With "skip": 2, the calls with index 0 and 1 pass and Fault::Hits is true from index
            // 2 onwards.
            Number(value, "skip", where, UINT32_MAX, &out->skip);
            return;
        }
        // What remains is a bare status, as a number or a text. Null and arrays also arrive here
        // and are refused by Status.
        if (const auto status = Status(value, where)) {
            out->active = true;
            out->status = *status;
        }
    }

private:
    std::string* error_;
    bool ok_ = true;
};

// Accepts one to four hexadecimal digits in either case. The empty text is refused, which
// IsVersion relies on to reject a missing half.
bool IsHexDigits(std::string_view text) {
    if (text.empty() || text.size() > 4) {
        return false;
    }
    for (char c : text) {
        // The cast matters because isxdigit is undefined for negative values, which a plain char
        // above 127 can be.
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Splits at the first dot: "A.7" gives "A" and "7". A second dot lands in the right half and fails
// as a non-digit, so "1.2.3" is refused, and so is "A." with its empty half.
bool IsVersion(std::string_view text) {
    const std::size_t dot = text.find('.');
    return dot != std::string_view::npos && IsHexDigits(text.substr(0, dot)) &&
           IsHexDigits(text.substr(dot + 1));
}

// The per-user place of an application's state: %LOCALAPPDATA% on Windows, the XDG state
// folder elsewhere.
std::filesystem::path DefaultStateDir() {
#if defined(_WIN32)
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local != nullptr && local[0] != L'\0') {
        return std::filesystem::path(local) / "tessel-sim";
    }
#else
    const char* xdg = std::getenv("XDG_STATE_HOME");
    // A relative value is passed over as if unset, so the state folder does not come to depend on
    // the working directory while HOME can still supply one.
    if (xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "tessel-sim";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".local" / "state" / "tessel-sim";
    }
#endif
    // The last resort when the environment names no usable place; being relative, it is taken from
    // the working directory.
    return std::filesystem::path("tessel-sim-state");
}

// "line 3, column 14: what the parser found wrong" for a mistake in the JSON text, without
// the part of the parser's message that quotes the text itself.
std::string SyntaxError(std::string_view text, const Json::parse_error& problem) {
    // byte counts from 1 and is one past the end for a text cut short.
    const std::size_t offset = std::min(problem.byte > 0 ? problem.byte - 1 : 0, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t lineStart = before.rfind('\n') + 1; // npos + 1 is 0
    const auto lines = std::count(before.begin(), before.end(), '\n');
    const std::string_view what = problem.what();
    // The parser's message opens with its own tag and position, up to the first ": ". That part is
    // cut off because the position is worked out here.
    const std::size_t start = what.find(": ");
    std::string_view told =
        start == std::string_view::npos ? std::string_view("syntax error") : what.substr(start + 2);
    // If the marker is absent, find gives npos and the message is kept whole.
    told = told.substr(0, told.find("; last read:"));
    return "line " + std::to_string(lines + 1) + ", column " +
           std::to_string(offset - lineStart + 1) + ": " + std::string(told);
}

// An empty baseDir leaves a relative path relative to the working directory. This happens for the
// built-in defaults and for a configuration file named without any folder, whose parent path is
// empty.
std::filesystem::path Resolve(const std::filesystem::path& baseDir, const std::string& path) {
    const std::filesystem::path given(path);
    return given.is_absolute() || baseDir.empty() ? given : baseDir / given;
}

// Each call fault brings its own default status, such as busy for open and a lost connection for
// connectionLost, used when the configuration gives none. Faults that are not mentioned stay as
// ControllerFaults initializes them, which is off.
void ParseFaults(Checker& check, const Json& faults, const std::string& where,
                 ControllerFaults* out) {
    if (!faults.is_object()) {
        check.Fail(where + " must be an object");
        return;
    }
    if (!check.OnlyKeys(faults, where,
                        {"open", "write", "read", "unparseableReply", "oldFirmware", "shortImage",
                         "connectionLost", "powerLoss"})) {
        return;
    }
    if (const auto it = faults.find("open"); it != faults.end()) {
        check.FaultValue(*it, where + ".open", VI_ERROR_RSRC_BUSY, &out->open);
    }
    if (const auto it = faults.find("write"); it != faults.end()) {
        check.FaultValue(*it, where + ".write", VI_ERROR_IO, &out->write);
    }
    if (const auto it = faults.find("read"); it != faults.end()) {
        check.FaultValue(*it, where + ".read", VI_ERROR_IO, &out->read);
    }
    if (const auto it = faults.find("connectionLost"); it != faults.end()) {
        check.FaultValue(*it, where + ".connectionLost", VI_ERROR_CONN_LOST, &out->connectionLost,
                         {"bytes"});
        // FaultValue only tolerates "bytes", so it is read here. connectionLostBytes stays empty
        // when the key is absent, which keeps "not given" distinct from an explicit 0.
        if (it->is_object() && it->contains("bytes")) {
            std::uint32_t bytes = 0;
            check.Number(*it, "bytes", where + ".connectionLost", UINT32_MAX, &bytes);
            out->connectionLostBytes = bytes;
        }
    }
    check.Bool(faults, "unparseableReply", where, &out->unparseableReply);
    check.Bool(faults, "oldFirmware", where, &out->oldFirmware);
    // true stands for 128 bytes and false leaves the fault off. A number is limited to 255, since
    // 256 would be the full image and not a short one; 0 is allowed.
    if (const auto it = faults.find("shortImage"); it != faults.end()) {
        if (it->is_boolean()) {
            if (it->get<bool>()) {
                out->shortImage = 128;
            }
        } else if (const auto bytes = check.Unsigned(*it, where + ".shortImage", 255)) {
            out->shortImage = static_cast<std::uint32_t>(*bytes);
        }
    }
    if (const auto it = faults.find("powerLoss"); it != faults.end()) {
        // A value that is no string becomes an empty text, matches none of the names and so ends
        // in the same message as a misspelt one. To have no power loss, the key is left out.
        const std::string text = it->is_string() ? it->get<std::string>() : std::string();
        if (text == "midTemp") {
            out->powerLoss = PowerLoss::MidTemp;
        } else if (text == "beforeRename") {
            out->powerLoss = PowerLoss::BeforeRename;
        } else if (text == "afterRename") {
            out->powerLoss = PowerLoss::AfterRename;
        } else {
            check.Fail(where + ".powerLoss must be \"midTemp\", \"beforeRename\" or "
                               "\"afterRename\"");
        }
    }
}

// Works in two passes: first the types and ranges of single fields, then, if those hold, the rules
// on the contents of the texts. The second pass also covers fields left at their defaults.
void ParseController(Checker& check, const Json& entry, const std::string& where,
                     ControllerConfig* out) {
    if (!entry.is_object()) {
        check.Fail(where + " must be an object");
        return;
    }
    if (!check.OnlyKeys(entry, where,
                        {"board", "la", "alias", "manufacturer", "model", "serial", "firmware",
                         "hardware", "idn", "memSizeCode", "manufacturerId", "modelCode",
                         "faults"})) {
        return;
    }
    check.Number(entry, "board", where, 65535, &out->board);
    check.Number(entry, "la", where, 255, &out->la);
    check.Text(entry, "alias", where, &out->alias);
    check.Text(entry, "manufacturer", where, &out->manufacturer);
    check.Text(entry, "model", where, &out->model);
    check.Text(entry, "serial", where, &out->serial);
    check.Text(entry, "firmware", where, &out->firmware);
    check.Text(entry, "hardware", where, &out->hardware);
    // Goes through a local string because idn is optional: an "idn" that is present but empty
    // still sets it, and so counts as given.
    if (entry.contains("idn")) {
        std::string idn;
        check.Text(entry, "idn", where, &idn);
        out->idn = idn;
    }
    check.Number(entry, "memSizeCode", where, 3, &out->memSizeCode);
    check.Number(entry, "manufacturerId", where, 0xFFF, &out->manufacturerId);
    check.Number(entry, "modelCode", where, 0xFFF, &out->modelCode);
    if (const auto it = entry.find("faults"); it != entry.end()) {
        ParseFaults(check, *it, where + ".faults", &out->faults);
    }
    // The checks below judge values, which mean nothing if a field was refused and still holds its
    // default.
    if (!check.ok()) {
        return;
    }
    // An empty serial passes here on purpose of the format: SerialOf derives one from the board
    // and logical address.
    for (const std::string* field : {&out->manufacturer, &out->model, &out->serial}) {
        if (field->find(',') != std::string::npos || field->size() > 64) {
            check.Fail(where + ": manufacturer, model and serial hold no comma and at most 64 "
                               "characters");
            return;
        }
    }
    // A chain, so at most one of these is reported. The alias is tried as a resource name and must
    // fail to parse as one; otherwise the same text could mean either an alias or an address. An
    // empty alias means there is none and skips the test.
    if (!IsVersion(out->firmware)) {
        check.Fail(where + ".firmware must read like \"A.7\"");
    } else if (!IsHexDigits(out->hardware)) {
        check.Fail(where + ".hardware must read like \"C\"");
    } else if (out->idn && out->idn->size() > 1024) {
        check.Fail(where + ".idn is longer than 1024 characters");
    } else if (!out->alias.empty() && (out->alias.size() > 64 ||
                                       ParseResourceName(out->alias).kind != NameKind::Invalid)) {
        check.Fail(where + ".alias must not read as a resource name and hold at most 64 "
                           "characters");
    }
}

} // namespace

std::string SerialOf(const ControllerConfig& controller) {
    if (!controller.serial.empty()) {
        return controller.serial;
    }
    char text[32];
    // Board 3 with logical address 5 gives "SIM03005". The widths are minimums, and even the
    // largest unsigned values fit the buffer.
    std::snprintf(text, sizeof text, "SIM%02u%03u", controller.board % 100, controller.la);
    return text;
}

namespace {

// The text as a JSON object; nothing, with the reason told, when it is none.
std::optional<Json> ParseRoot(Checker& check, std::string_view text) {
    // Tested before parsing so that an empty or blank text gets a plain message instead of a
    // syntax error at its end.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        check.Fail("the configuration is empty");
        return std::nullopt;
    }
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& problem) {
        check.Fail("the configuration is not valid JSON: " + SyntaxError(text, problem));
        return std::nullopt;
    } catch (const Json::out_of_range&) {
        // Reached for a number such as 1e999, which is valid JSON syntax but overflows a double.
        // The library reports it with a different exception type from a syntax error, so it needs
        // its own handler.
        check.Fail("the configuration holds a number too large to be read");
        return std::nullopt;
    }
    if (!root.is_object()) {
        check.Fail("the configuration is not a JSON object");
        return std::nullopt;
    }
    return root;
}

// The state folder and the transcript, relative to baseDir.
void ParsePaths(Checker& check, const Json& root, const std::filesystem::path& baseDir,
                Config* config) {
    std::string path;
    // The key is looked for first because Text does not tell whether it was there. Resolving an
    // empty path regardless would overwrite the default folder that ParseConfig has set.
    if (root.contains("stateDir")) {
        check.Text(root, "stateDir", "configuration", &path);
        config->stateDir = Resolve(baseDir, path);
    }
    if (root.contains("transcript")) {
        // The string still holds stateDir, and Text leaves it untouched on a wrong type, so it has
        // to be cleared before it is used again.
        path.clear();
        check.Text(root, "transcript", "configuration", &path);
        if (!path.empty()) {
            config->transcript = Resolve(baseDir, path);
        }
    }
}

// The timing and the faults of the library itself.
void ParseLibrary(Checker& check, const Json& root, Config* config) {
    check.Bool(root, "strictTiming", "configuration", &config->strictTiming);
    if (const auto it = root.find("timeScale"); it != root.end()) {
        // The order matters: get<double> throws on a value that is no number, so is_number has to
        // come first. Both ends, 0 and 100, are allowed.
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 ||
            it->get<double>() > 100) {
            check.Fail("configuration.timeScale must be a number from 0 to 100");
        } else {
            config->timeScale = it->get<double>();
        }
    }
    // These are the library's faults, separate from the "faults" of each controller. An empty
    // object is accepted and changes nothing.
    if (const auto it = root.find("faults"); it != root.end()) {
        if (!it->is_object()) {
            check.Fail("configuration.faults must be an object");
        } else if (check.OnlyKeys(*it, "configuration.faults", {"openDefaultRM"}) &&
                   it->contains("openDefaultRM")) {
            check.FaultValue(it->at("openDefaultRM"), "configuration.faults.openDefaultRM",
                             VI_ERROR_SYSTEM_ERROR, &config->openDefaultRM);
        }
    }
}

// The controllers listed, or one with every default when none is.
void ParseControllers(Checker& check, const Json& root, Config* config) {
    // Only an absent key brings in the default controller. An empty array is taken at its word and
    // leaves the list empty.
    const auto it = root.find("controllers");
    if (it == root.end()) {
        ControllerConfig controller;
        // Replaces the struct's own default with the value from cfg_memory.h, here and for listed
        // controllers, before an entry can override it.
        controller.memSizeCode = cfgMemSizeCode;
        config->controllers.push_back(controller);
        return;
    }
    if (!it->is_array()) {
        check.Fail("configuration.controllers must be an array");
        return;
    }
    // Stops at the first faulty entry. The index in the message counts from 0, so the second
    // controller is "controllers[1]".
    for (std::size_t i = 0; i < it->size() && check.ok(); ++i) {
        ControllerConfig controller;
        controller.memSizeCode = cfgMemSizeCode;
        ParseController(check, it->at(i), "controllers[" + std::to_string(i) + "]", &controller);
        config->controllers.push_back(std::move(controller));
    }
}

// No two controllers at one place or with one alias (case does not count).
void CheckDistinct(Checker& check, const std::vector<ControllerConfig>& controllers) {
    std::set<std::pair<unsigned, unsigned>> places;
    std::set<std::string> aliases;
    for (const ControllerConfig& controller : controllers) {
        if (!check.ok()) {
            break;
        }
        // insert reports false in second when the pair is already there. Board and address both
        // default to 0, so two entries that give neither collide at GPIB-VXI0::0.
        if (!places.insert({controller.board, controller.la}).second) {
            check.Fail("two controllers at GPIB-VXI" + std::to_string(controller.board) +
                       "::" + std::to_string(controller.la));
        }
        std::string alias;
        for (char c : controller.alias) {
            alias.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
        // Controllers without an alias are left out of the set, or the second of them would count
        // as a duplicate. The message shows the alias as written, not in lower case.
        if (!alias.empty() && !aliases.insert(alias).second) {
            check.Fail("two controllers with the alias \"" + controller.alias + "\"");
        }
    }
}

} // namespace

std::optional<Config> ParseConfig(std::string_view text, const std::filesystem::path& baseDir,
                                  std::string* error) {
    Checker check(error);
    const std::optional<Json> root = ParseRoot(check, text);
    if (!root) {
        return std::nullopt;
    }
    // Root keys are checked before anything is read, so an unknown one is reported ahead of a
    // mistake in any value.
    if (!check.OnlyKeys(
            *root, "configuration",
            {"stateDir", "transcript", "strictTiming", "timeScale", "faults", "controllers"})) {
        return std::nullopt;
    }
    Config config;
    config.stateDir = DefaultStateDir();
    // The sections run one after another even if one fails; since the checker keeps the first
    // message, this order decides which mistake is reported.
    ParsePaths(check, *root, baseDir, &config);
    ParseLibrary(check, *root, &config);
    ParseControllers(check, *root, &config);
    CheckDistinct(check, config.controllers);
    if (!check.ok()) {
        return std::nullopt;
    }
    return config;
}

std::optional<Config> LoadConfig(std::string* error) {
    const char* name = std::getenv(kConfigVariable);
    if (name == nullptr || name[0] == '\0') {
        // An empty object goes through the normal parser, so the defaults are built by the same
        // code as a real configuration. An empty variable counts as unset.
        return ParseConfig("{}", {}, error);
    }
    const std::filesystem::path path(name);
    // The kind first: a folder opens as a stream that reads nothing, a FIFO would block.
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    std::string problem;
    // Asked before code, because a missing file may set code as well and should get the plainer
    // message. The overload with an error code reports failures without throwing.
    if (status.type() == std::filesystem::file_type::not_found) {
        problem = "cannot read " + path.string() + ": there is no such file";
    } else if (code) {
        problem = "cannot read " + path.string() + ": " + code.message();
    } else if (status.type() == std::filesystem::file_type::directory) {
        problem = path.string() + " is a folder, not a configuration file";
    } else if (status.type() != std::filesystem::file_type::regular) {
        problem = path.string() + " is not a regular file";
    }
    std::ifstream file;
    if (problem.empty()) {
        // Binary mode keeps the bytes as they are on disk, so that the line and column of a
        // mistake are counted on the file's real contents.
        file.open(path, std::ios::binary);
        if (!file) {
            problem = "cannot read " + path.string();
        }
    }
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = problem;
        }
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file copies nothing and leaves the text empty, which ParseRoot then reports as an
    // empty configuration.
    text << file.rdbuf();
    std::optional<Config> config = ParseConfig(text.str(), path.parent_path(), error);
    // Every failure in ParseConfig sets error through the checker, so there is a message to put
    // the file's name in front of.
    if (!config && error != nullptr) {
        *error = path.string() + ": " + *error;
    }
    return config;
}

} // namespace sim
