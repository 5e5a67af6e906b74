#include "cli/commands.h"

#include "cli/backup_file.h"
#include "cli/controller.h"
#include "cli/field_table.h"
#include "cli/file_io.h"
#include "config/cfg_image.h"
#include "link/resource_name.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace {

// A configuration as a command uses it, from a controller or from a file.
struct Loaded {
    CfgRecord record{};
    CfgBackup backup;
};

} // namespace

std::optional<std::uint32_t> CfgParseNumber(std::string_view digits, std::uint32_t max) {
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uintptr_t> CfgParsePackedAddress(std::string_view board, std::string_view la) {
    const auto b = CfgParseNumber(board, 255);
    const auto l = CfgParseNumber(la, 255);
    if (!b || !l) {
        return std::nullopt;
    }
    return (std::uintptr_t{*b} << 8) | *l;
}

namespace {

void Print(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
}

void Fail(const CfgCommandIo& io, const std::string& text) {
    Print(io.err, "quillon: " + text + "\n");
}

bool ReadBackupFile(const CfgCommandIo& io, const std::string& path, CfgBackup* backup) {
    std::string text;
    std::string error;
    if (!CfgReadFile(path, &text, &error)) {
        Fail(io, error);
        return false;
    }
    std::vector<std::string> warnings;
    if (!CfgBackupFromJson(text, backup, &error, &warnings)) {
        Fail(io, path + ": " + error);
        return false;
    }
    for (const std::string& warning : warnings) {
        std::fprintf(io.err, "quillon: note: %s: %s\n", path.c_str(), warning.c_str());
    }
    return true;
}

// Reads the target whole; a controller is opened and closed again.
bool Load(const CfgCommandIo& io, const CfgTarget& target, Loaded* loaded) {
    if (target.isFile) {
        if (!ReadBackupFile(io, target.name, &loaded->backup)) {
            return false;
        }
        CfgDecode(loaded->backup.image, &loaded->record);
        return true;
    }
    CfgController controller(*io.progress);
    if (!controller.Open(target.name)) {
        return false;
    }
    loaded->record = controller.Held();
    loaded->backup.image = controller.HeldImage();
    loaded->backup.resource = target.name;
    loaded->backup.identification = controller.Identification();
    loaded->backup.time = CfgBackupTimeNow();
    return true;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void PrintFields(std::FILE* out, const CfgRecord& record) {
    std::size_t width = 0;
    const std::vector<CfgFieldText> fields = CfgDescribeFields(record);
    for (const CfgFieldText& field : fields) {
        width = std::max(width, field.name.size());
    }
    std::string page;
    for (const CfgFieldText& field : fields) {
        if (field.page != page) {
            page = field.page;
            Print(out, "\n" + field.sheet + " / " + page + "\n");
        }
        Print(out, "  " + field.name + std::string(width + 2 - field.name.size(), ' ') +
                       field.value + "\n");
    }
}

void PrintChanges(std::FILE* out, const std::vector<CfgFieldChange>& changes) {
    for (const CfgFieldChange& change : changes) {
        Print(out, "  " + change.page + ": " + change.name + ": " + change.before + " -> " +
                       change.after + "\n");
    }
}

} // namespace

bool CfgTakeTarget(std::vector<std::string>& words, CfgTarget* target, std::string* error) {
    if (words.empty()) {
        *error = "a TARGET is missing (gpib-vxi BOARD LA, --resource NAME or a backup file)";
        return false;
    }
    char name[kCfgResourceNameSize] = {};
    if (words[0] == "gpib-vxi") {
        const auto address =
            words.size() >= 3 ? CfgParsePackedAddress(words[1], words[2]) : std::nullopt;
        if (!address) {
            *error = "gpib-vxi takes BOARD and LA, numbers from 0 to 255";
            return false;
        }
        CfgBuildResourceName(*address, 6, name);
        *target = {false, name};
        words.erase(words.begin(), words.begin() + 3);
        return true;
    }
    if (words[0] == "--resource") {
        // Checked here, so that the link does not report the same fault as its own.
        if (words.size() < 2 || words[1].size() >= kCfgResourceNameSize) {
            *error = "--resource takes a VISA resource name of at most 254 characters";
            return false;
        }
        CfgBuildResourceName(reinterpret_cast<std::uintptr_t>(words[1].c_str()), 7, name);
        *target = {false, name};
        words.erase(words.begin(), words.begin() + 2);
        return true;
    }
    if (words[0].empty() || words[0][0] == '-') {
        *error = "unknown option " + words[0];
        return false;
    }
    *target = {true, words[0]};
    words.erase(words.begin());
    return true;
}

int CfgShow(const CfgCommandIo& io, const CfgTarget& target, bool json) {
    Loaded loaded;
    if (!Load(io, target, &loaded)) {
        return kCfgExitFailed;
    }
    if (json) {
        Print(io.out, CfgBackupToJson(loaded.backup));
        return kCfgExitOk;
    }
    Print(io.out, "Resource:        " + loaded.backup.resource + "\n");
    Print(io.out, "Identification:  " + Trimmed(loaded.backup.identification) + "\n");
    if (target.isFile) {
        Print(io.out, "Read at:         " + loaded.backup.time + "\n");
    }
    PrintFields(io.out, loaded.record);
    return kCfgExitOk;
}

int CfgBackupTo(const CfgCommandIo& io, const CfgTarget& source, const std::string& file) {
    Loaded loaded;
    if (!Load(io, source, &loaded)) {
        return kCfgExitFailed;
    }
    std::string error;
    if (!CfgWriteFileAtomically(file, CfgBackupToJson(loaded.backup), &error)) {
        Fail(io, error);
        return kCfgExitFailed;
    }
    Print(io.out, "Saved the configuration of " + source.name + " in " + file + "\n");
    return kCfgExitOk;
}

int CfgRestore(const CfgCommandIo& io, const std::string& file, const CfgTarget& target,
               bool dryRun) {
    if (target.isFile) {
        Fail(io, "restore writes to a controller: give gpib-vxi BOARD LA or --resource NAME");
        return kCfgExitFailed;
    }
    CfgBackup backup;
    if (!ReadBackupFile(io, file, &backup)) {
        return kCfgExitFailed;
    }
    CfgRecord wanted{};
    CfgDecode(backup.image, &wanted);
    const std::vector<CfgFieldRefusal> refusals = CfgCheckFields(wanted);
    if (!refusals.empty()) {
        Fail(io, file + ": the record's setters refuse " + std::to_string(refusals.size()) +
                     (refusals.size() == 1 ? " field" : " fields") + "; nothing was written");
        for (const CfgFieldRefusal& refusal : refusals) {
            Print(io.err, "  " + refusal.page + ": " + refusal.name + " " + refusal.value + ": " +
                              refusal.reason + "\n");
        }
        return kCfgExitFailed;
    }

    CfgController controller(*io.progress);
    if (!controller.Open(target.name)) {
        return kCfgExitFailed;
    }
    CfgRecord held = controller.Held();
    if (CfgImagesDiffer(&held, &wanted) == 0) {
        Print(io.out, target.name + " holds this configuration already; nothing to write\n");
        return kCfgExitOk;
    }
    Print(io.out, "Changes to " + target.name + ":\n");
    PrintChanges(io.out, CfgDiffFields(held, wanted));
    if (dryRun) {
        Print(io.out, "Dry run: nothing written\n");
        return kCfgExitOk;
    }
    std::fflush(io.out);
    if (!controller.Write(wanted) || !controller.VerifyHolds(wanted)) {
        Fail(io, "the configuration of " + target.name + " was not restored");
        return kCfgExitFailed;
    }
    Print(io.out,
          "Written and read back: " + target.name + " holds the configuration of " + file + "\n");
    return kCfgExitOk;
}

int CfgDiff(const CfgCommandIo& io, const CfgTarget& a, const CfgTarget& b) {
    Loaded first;
    Loaded second;
    if (!Load(io, a, &first) || !Load(io, b, &second)) {
        return kCfgExitUsage;
    }
    const std::vector<CfgFieldChange> changes = CfgDiffFields(first.record, second.record);
    if (changes.empty()) {
        Print(io.out, "The configurations are equal\n");
        return kCfgExitOk;
    }
    Print(io.out, "--- " + a.name + "\n+++ " + b.name + "\n");
    PrintChanges(io.out, changes);
    return kCfgExitFailed;
}
