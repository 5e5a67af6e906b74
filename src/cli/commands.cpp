/*
 * Runs the commands that show, save, restore, compare and change a controller's configuration, and
 * reads the number and target words they are given. Show, BackupTo and Diff go through Load, which
 * copies the whole configuration and ends the session before they use it. Restore and Set keep
 * their session open while they build a wanted record, compare and check it, and hand it to
 * WriteWanted, which writes it and has Verify judge the read-back. Once a Controller has been
 * created, every path returns through Finish, because closing can still change the outcome.
 * Outcome, exit status, messages and changes gather in io.result, beside the words sent to io.out
 * and io.err.
 */
#include "cli/commands.h"

#include "cli/backup_file.h"
#include "cli/child_end.h"
#include "cli/controller.h"
#include "cli/field_table.h"
#include "cli/file_io.h"
#include "cli/interrupts.h"
#include "cli/output.h"
#include "cli/outside_text.h"
#include "cli/session_lock.h"
#include "config/cfg_image.h"
#include "link/instrument_link.h"
#include "link/resource_name.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string>

namespace cli {

namespace {

// A configuration as a command uses it, from a controller or from a file.
struct Loaded {
    // The decoded fields, used for listing, checking and comparing; the JSON document is made from
    // backup instead. Load fills both from the same source, so they describe one configuration.
    CfgRecord record{};
    Backup backup;
};

} // namespace

// Accepts digits only if the whole text is a number from 0 to max: "0x1F" gives 31, and "010"
// gives 10, since a leading zero does not mean octal. A bare "0x" is too short for the prefix
// test, is read as decimal and fails at the x. Signs and spaces are refused too.
std::optional<std::uint32_t> ParseNumber(std::string_view digits, std::uint32_t max) {
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // from_chars stops at the first character it cannot use without calling that an error, so the
    // test of end is what refuses "12a". A number too large for 32 bits comes back as an error,
    // not as a wrapped value.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

// Packs the board above the low eight bits and the logical address into them: board 1 and LA 5
// give 0x105, or 261. The limit of 255 on la keeps it out of the board's bits.
std::optional<std::uintptr_t> ParsePackedAddress(std::string_view board, std::string_view la) {
    const auto b = ParseNumber(board, 255);
    const auto l = ParseNumber(la, 255);
    if (!b || !l) {
        return std::nullopt;
    }
    return (std::uintptr_t{*b} << 8) | *l;
}

namespace {

// What a line told on standard error is: the cause of the outcome, or an aside beside it.
enum class Told { Cause, Warning, Note };

// Tells text on standard error and keeps it in the result: a cause among its messages, a
// warning or a note, with its word in front, among its warnings.
void Tell(const CommandIo& io, Told kind, const std::string& text) {
    const char* word = kind == Told::Warning ? "warning: " : kind == Told::Note ? "note: " : "";
    // The result keeps the line with its "warning: " or "note: " word but without the program's
    // name, which goes only to standard error.
    const std::string line = word + text;
    // The progress line is cleared first, so that the message does not run into it.
    io.progress->ClearLine();
    Write(io.err, "quillon: " + line + "\n");
    (kind == Told::Cause ? io.result->messages : io.result->warnings).push_back(line);
}

void Cause(const CommandIo& io, const std::string& text) {
    Tell(io, Told::Cause, text);
}

void Warn(const CommandIo& io, const std::string& text) {
    Tell(io, Told::Warning, text);
}

void Note(const CommandIo& io, const std::string& text) {
    Tell(io, Told::Note, text);
}

// The command's outcome and exit status; returns the status.
int SetOutcome(const CommandIo& io, Outcome outcome, int status) {
    io.result->outcome = outcome;
    io.result->exitStatus = status;
    return status;
}

// Tells the cause of a failure itself but sets no outcome, which is left to the caller, as each
// has its own exit status for it. Warnings from the parse are told as notes, and only when the
// backup could be used.
bool ReadBackupFile(const CommandIo& io, const std::string& path, Backup* backup) {
    std::string text;
    std::string error;
    if (!ReadFile(path, &text, &error)) {
        Cause(io, error);
        return false;
    }
    std::vector<std::string> warnings;
    if (!BackupFromJson(text, backup, &error, &warnings)) {
        Cause(io, EscapeControls(path) + ": " + error);
        return false;
    }
    for (const std::string& warning : warnings) {
        Note(io, EscapeControls(path) + ": " + warning);
    }
    return true;
}

// Ends a session on a controller: its close step, then what an interrupt or a failed close
// makes of the command's status.
int Finish(const CommandIo& io, Controller& controller, int status, int failed = kExitFailed) {
    // Asked before Close, so that it describes the session as it was and the messages below can
    // tell "was not in" from "left" configuration mode.
    const bool entered = controller.enteredConfigMode();
    const bool left = controller.Close();
    const std::string name = EscapeControls(controller.resource());
    if (!controller.abandoned().empty()) {
        Warn(io, EscapeControls(controller.abandoned()));
        if (entered && left) {
            Note(io, name + " has now left configuration mode");
        }
    }
    if (controller.closedAgain()) {
        // Left after all, it is a note beside the outcome; else it is a cause of it.
        Tell(io, left ? Told::Note : Told::Cause,
             "\"6\" or STX did not go out; " + name +
                 (left ? " was opened again and has left configuration mode"
                       : " was opened again, but they did not go out either"));
    }
    // An interrupt outranks the status passed in and a failed close alike: even a write already
    // verified ends as Interrupted with the signal's exit status. The messages told earlier stay
    // in the result.
    if (const int signal = Interrupted(); signal != 0) {
        Cause(io, "interrupted; " + name +
                      (!entered ? " was not in configuration mode"
                       : left   ? " left configuration mode"
                                : " may still be in configuration mode"));
        return SetOutcome(io, Outcome::Interrupted, InterruptedExitStatus(signal));
    }
    // A failed close overrides a good status as well: a command that came here with kExitOk
    // returns failed, because the controller may be left in configuration mode.
    if (!left) {
        Cause(io, name + " may still be in configuration mode: its close step failed; run quillon "
                         "show on it, or switch it off and on");
        return SetOutcome(io, Outcome::Failed, failed);
    }
    // Only the status is stored here; the outcome stays as the caller set it, so it has to be set
    // before Finish is called or, as after Load, once it has returned.
    io.result->exitStatus = status;
    return status;
}

// Why a controller could not be opened, as an outcome.
Outcome OpenFailure(const Controller& controller) {
    if (controller.inUse()) {
        return Outcome::InUse;
    }
    // This call takes no controller, so it must follow the failed Open before another controller
    // is opened. Only an identification that was parsed and has a revision that is not accepted
    // counts as NotConfigurable; one that could not be parsed is a plain failure.
    const CfgIdentification& identification = CfgLastIdentification();
    return identification.parsed && !CfgRevisionAccepted(identification) ? Outcome::NotConfigurable
                                                                         : Outcome::Failed;
}

// A controller that could not be opened: the outcome says why, the close step ends it.
int NotOpened(const CommandIo& io, Controller& controller) {
    // The outcome is set first so that Finish can still replace it after an interrupt or a failed
    // close.
    SetOutcome(io, OpenFailure(controller), kExitFailed);
    return Finish(io, controller, kExitFailed);
}

// Reads the target whole; a controller is opened and closed again. kExitOk when the
// configuration is loaded, else the command's exit status (failed, or an interrupt's).
int Load(const CommandIo& io, const Target& target, Loaded* loaded, int failed = kExitFailed) {
    // A file has no session to end, so this branch returns without Finish.
    if (target.isFile) {
        if (!ReadBackupFile(io, target.name, &loaded->backup)) {
            return SetOutcome(io, Outcome::Failed, failed);
        }
        CfgDecode(loaded->backup.image, &loaded->record);
        return kExitOk;
    }
    Controller controller(*io.progress);
    const bool opened = controller.Open(target.name);
    if (opened) {
        // Everything is copied out while the controller is open, since Finish closes it before
        // Load returns.
        loaded->record = controller.Held();
        loaded->backup.image = controller.HeldImage();
        loaded->backup.resource = target.name;
        loaded->backup.identification = controller.Identification();
        loaded->backup.time = BackupTimeNow();
    }
    if (!opened) {
        SetOutcome(io, OpenFailure(controller), failed);
    }
    // A complete read still returns an error if the close step fails or an interrupt came,
    // although loaded is filled by then. Callers therefore test the status before they use loaded.
    return Finish(io, controller, opened ? kExitOk : failed, failed);
}

// Strips line ends and spaces from the end only, so that an identification ending in "\r\n" does
// not break the line it is printed on.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

void PrintFields(std::FILE* out, const CfgRecord& record) {
    std::size_t width = 0;
    const std::vector<FieldText> fields = DescribeFields(record);
    for (const FieldText& field : fields) {
        width = std::max(width, field.name.size());
    }
    std::string page;
    for (const FieldText& field : fields) {
        // A heading is printed whenever the page changes, so the fields of a page must follow one
        // another in DescribeFields's list or its heading would appear twice.
        if (field.page != page) {
            page = field.page;
            Write(out, "\n" + field.sheet + " / " + page + "\n");
        }
        // Pads to the longest name plus two spaces: with a width of 12, a name of 5 characters
        // gets 9. As width is the maximum over the same list, the unsigned subtraction cannot
        // wrap.
        Write(out, "  " + field.name + std::string(width + 2 - field.name.size(), ' ') +
                       field.value + "\n");
    }
}

void PrintChanges(std::FILE* out, const std::vector<FieldChange>& changes) {
    for (const FieldChange& change : changes) {
        Write(out, "  " + change.page + ": " + change.name + ": " + change.before + " -> " +
                       change.after + "\n");
    }
}

// Writes straight to standard error, as indented lines below a message already told, and keeps
// nothing in the result; a caller that wants the lines there adds them itself, as Restore does.
void PrintRefusals(const CommandIo& io, const std::vector<FieldRefusal>& refusals) {
    for (const FieldRefusal& refusal : refusals) {
        Write(io.err, "  " + refusal.page + ": " + refusal.name + " " + refusal.value + ": " +
                          refusal.reason + "\n");
    }
}

// A backup read from another controller carries that controller's addresses; they are
// written with it unless the target keeps its own.
void HandleAddresses(const CommandIo& io, const Backup& backup, const std::string& file,
                     const CfgRecord& held, const Target& target, bool keep, CfgRecord* wanted) {
    // Changes wanted before Restore compares it, so a backup that differs from the controller in
    // these two addresses alone ends as nothing to write.
    if (keep) {
        wanted->logicalAddr = held.logicalAddr;
        wanted->gpibPrimaryAddr = held.gpibPrimaryAddr;
        return;
    }
    // The resources are compared by their lock file names, so two spellings that share a lock file
    // count as one controller. Equal addresses need no warning either, wherever the backup came
    // from.
    if (LockFileName(backup.resource) == LockFileName(target.name) ||
        (wanted->logicalAddr == held.logicalAddr &&
         wanted->gpibPrimaryAddr == held.gpibPrimaryAddr)) {
        return; // nothing of another controller's addresses is written
    }
    // Only warns: wanted keeps the backup's addresses and the restore goes on.
    Warn(io, EscapeControls(file) + " was read from " +
                 (backup.resource.empty() ? std::string("another controller")
                                          : EscapeControls(backup.resource)) +
                 "; its VXI logical address " + std::to_string(wanted->logicalAddr) +
                 " and GPIB primary address " + std::to_string(wanted->gpibPrimaryAddr) +
                 " are written to " + EscapeControls(target.name) +
                 " with the rest (--keep-addresses keeps its own, " +
                 std::to_string(held.logicalAddr) + " and " + std::to_string(held.gpibPrimaryAddr) +
                 ")");
}

// How a person sees what name holds after a write that was not seen through: against the
// backup written, or, where settings were written, the controller's own configuration.
std::string SeeWhatItHolds(const std::string& backup, const std::string& name) {
    // For a backup old.json and a controller X the hint reads "run quillon diff old.json
    // --resource X"; for settings there is no file to compare with, so it names show. The name
    // comes in already escaped.
    const std::string command = backup.empty() ? "show" : "diff " + EscapeControls(backup);
    return "; run quillon " + command + " --resource " + name + " to see what it holds";
}

// After a write, or a write that failed: what the controller holds now, as a read-back shows.
// source names what was written in the messages; backup is the backup file it came from, ""
// for settings.
int Verify(const CommandIo& io, Controller& controller, bool written, const CfgImage& before,
           const CfgImage& wanted, const std::string& source, const std::string& backup,
           const std::string& name) {
    const std::string check = SeeWhatItHolds(backup, name);
    if (Interrupted() != 0) {
        // The write ended; the read-back is a step of its own and is not begun.
        if (written) {
            Cause(io, "the configuration was written to " + name + " but not read back" + check);
        }
        // WriteWanted calls Finish next, which turns this outcome into Interrupted while the
        // signal is still reported; the cause told above remains among the messages.
        return SetOutcome(io, written ? Outcome::NotVerified : Outcome::NotWritten, kExitFailed);
    }
    CfgImage held{};
    // The read-back is made even after a failed write, since the failure alone does not tell
    // whether the controller holds the old image, the new one or something between.
    if (!controller.ReadBack(&held)) {
        Cause(io, written
                      ? "written but not verified: the read-back from " + name + " failed" + check
                      : "the write to " + name +
                            " failed, and so did the read-back: it may hold its old "
                            "configuration or the new one" +
                            check);
        return SetOutcome(io, Outcome::NotVerified, kExitFailed);
    }
    // From here the held image decides, not written: a write reported as failed still ends as
    // Verified if the controller holds the wanted image. The callers have ruled out equal images,
    // so this test and the next cannot both be true.
    if (held == wanted) {
        Write(io.out,
              "Written and read back: " + name + " holds the configuration of " + source + "\n");
        return SetOutcome(io, Outcome::Verified, kExitOk);
    }
    if (held == before) {
        Cause(io, "nothing was written: " + name + " keeps its old configuration");
        return SetOutcome(io, Outcome::NotWritten, kExitFailed);
    }
    Cause(io, name + " holds neither its old configuration nor the one written" + check);
    return SetOutcome(io, Outcome::NotVerified, kExitFailed);
}

// Writes wanted, which differs from what the controller holds, and reads it back; with dryRun
// only lists the changes. source names what it comes from in the messages, backup the backup
// file it came from ("" for settings).
int WriteWanted(const CommandIo& io, Controller& controller, const CfgRecord& held,
                const CfgRecord& wanted, const std::string& source, const std::string& backup,
                bool dryRun) {
    const std::string name = EscapeControls(controller.resource());
    Write(io.out, "Changes to " + name + ":\n");
    // The changes go into the result before anything is written, so a dry run and a failed write
    // report them too.
    io.result->changes = DiffFields(held, wanted);
    PrintChanges(io.out, io.result->changes);
    if (dryRun) {
        Write(io.out, "Dry run: nothing written\n");
        Flush(io.out);
        // A dry run has opened the controller like a real write, so it ends through Finish, and an
        // interrupt or a failed close can still change its status.
        return Finish(io, controller, SetOutcome(io, Outcome::DryRun, kExitOk));
    }
    Flush(io.out);
    // The last look for an interrupt before the write; one that arrives later is met by Verify,
    // which then skips the read-back.
    if (Interrupted() != 0) {
        Cause(io, "nothing was written to " + name);
        return Finish(io, controller, SetOutcome(io, Outcome::NotWritten, kExitFailed));
    }
    if (io.progress->reportsAsLines()) {
        // The parent learns what is written before it is, in case this process ends unheard.
        Write(io.err, PlanLine(io.result->changes));
        Flush(io.err);
    }
    const bool written = controller.Write(wanted);
    // Both records are encoded so that Verify can compare them with the image it reads back,
    // without decoding anything.
    const int status =
        Verify(io, controller, written, CfgEncoded(held), CfgEncoded(wanted), source, backup, name);
    // Flushed before Finish, so that the result of the write comes ahead of anything the close
    // step tells on standard error.
    Flush(io.out);
    return Finish(io, controller, status);
}

} // namespace

// Takes one target off the front of words and leaves the rest, so repeated calls read a list:
// "gpib-vxi 0 1 a.json" leaves "a.json". On failure only error is set; words and target stay as
// they were.
bool TakeTarget(std::vector<std::string>& words, Target* target, std::string* error,
                bool fileAllowed) {
    const char* expected = fileAllowed
                               ? "a TARGET is missing (gpib-vxi BOARD LA, --resource NAME or a "
                                 "backup file)"
                               : "a controller is missing (gpib-vxi BOARD LA or --resource NAME)";
    if (words.empty()) {
        *error = expected;
        return false;
    }
    char name[kCfgResourceNameSize] = {};
    if (words[0] == "gpib-vxi") {
        // The count is tested first, so words[1] and words[2] are read only when they exist.
        const auto address =
            words.size() >= 3 ? ParsePackedAddress(words[1], words[2]) : std::nullopt;
        if (!address) {
            *error = "gpib-vxi takes BOARD and LA, numbers from 0 to 255";
            return false;
        }
        CfgBuildResourceName(*address, kCfgTypePackedAddress, name);
        *target = {false, name, kCfgTypePackedAddress, *address};
        words.erase(words.begin(), words.begin() + 3);
        return true;
    }
    if (words[0] == "--resource") {
        // Checked here, so that the link does not report the same fault as its own.
        if (words.size() < 2 || words[1].size() >= kCfgResourceNameSize) {
            *error = "--resource takes a VISA resource name of at most 254 characters";
            return false;
        }
        // The name's address is passed as an integer, and the type says how to read it. It points
        // into words[1], so the words may be erased only after this call.
        CfgBuildResourceName(reinterpret_cast<std::uintptr_t>(words[1].c_str()),
                             kCfgTypeResourceName, name);
        *target = {false, name, kCfgTypeResourceName, 0};
        words.erase(words.begin(), words.begin() + 2);
        return true;
    }
    // Reached once both known forms are ruled out, so a leading dash is never taken for a file; a
    // file whose name starts with one can be given as "./-name".
    if (words[0].empty() || words[0][0] == '-') {
        *error = "unknown option " + EscapeControls(words[0]);
        return false;
    }
    if (!fileAllowed) {
        *error = std::string(expected) + "; " + QuotePrefix(words[0]) + " is a file";
        return false;
    }
    *target = {true, words[0], 0, 0};
    words.erase(words.begin());
    return true;
}

int Show(const CommandIo& io, const Target& target, bool json) {
    Loaded loaded;
    if (const int status = Load(io, target, &loaded); status != kExitOk) {
        return status;
    }
    // Load sets no outcome when it succeeds, so it is set here.
    io.result->outcome = Outcome::Saved;
    if (json) {
        // The same document that BackupTo writes to its file.
        Write(io.out, BackupToJson(loaded.backup));
        return kExitOk;
    }
    Write(io.out, "Resource:        " + EscapeControls(loaded.backup.resource) + "\n");
    Write(io.out,
          "Identification:  " + EscapeControls(Trimmed(loaded.backup.identification)) + "\n");
    // Shown for a file only: for a controller, the time is that of the read just made.
    if (target.isFile) {
        Write(io.out, "Read at:         " + EscapeControls(loaded.backup.time) + "\n");
    }
    PrintFields(io.out, loaded.record);
    Flush(io.out);
    // Load's Finish has seen interrupts up to the close, but not one during the printing, and for
    // a file no Finish has run at all.
    return Interrupted() != 0 ? InterruptedExitStatus(Interrupted()) : kExitOk;
}

int BackupTo(const CommandIo& io, const Target& source, const std::string& file) {
    Loaded loaded;
    if (const int status = Load(io, source, &loaded); status != kExitOk) {
        return status;
    }
    std::string error;
    // Load has ended the session by now, so a failure here concerns the file alone and leaves no
    // controller open.
    if (!WriteFileAtomically(file, BackupToJson(loaded.backup), &error)) {
        Cause(io, error);
        return SetOutcome(io, Outcome::Failed, kExitFailed);
    }
    io.result->file = file;
    Write(io.out, "Saved the configuration of " + EscapeControls(source.name) + " in " +
                      EscapeControls(file) + "\n");
    // Checked after the file is saved, since refused values do not spoil a backup: they bring a
    // warning, and the outcome stays Saved with kExitOk.
    const std::vector<FieldRefusal> refusals = CheckFields(loaded.record);
    if (!refusals.empty()) {
        Warn(io, EscapeControls(source.name) + " holds " + std::to_string(refusals.size()) +
                     (refusals.size() == 1 ? " value" : " values") +
                     " that the pages refuse; restore writes this backup only onto a controller "
                     "that holds it already:");
        PrintRefusals(io, refusals);
    }
    return SetOutcome(io, Outcome::Saved, kExitOk);
}

int Restore(const CommandIo& io, const std::string& file, const Target& target,
            const RestoreOptions& options) {
    Backup backup;
    // The file is read before the controller is opened, so an unreadable backup never starts a
    // session.
    if (!ReadBackupFile(io, file, &backup)) {
        return SetOutcome(io, Outcome::Failed, kExitFailed);
    }
    const std::string name = EscapeControls(target.name);
    Controller controller(*io.progress);
    if (!controller.Open(target.name)) {
        return NotOpened(io, controller);
    }
    CfgRecord held = controller.Held();
    CfgRecord wanted{};
    CfgDecode(backup.image, &wanted);
    // Has to come before the comparison and the check, as it may change the addresses in wanted.
    HandleAddresses(io, backup, file, held, target, options.keepAddresses, &wanted);
    // Compared before it is checked: a controller that holds the image already, refused
    // values and all, needs nothing.
    if (CfgImagesDiffer(&held, &wanted) == 0) {
        Write(io.out, name + " holds this configuration already; nothing to write\n");
        return Finish(io, controller, SetOutcome(io, Outcome::NothingToWrite, kExitOk));
    }
    const std::vector<FieldRefusal> refusals = CheckFields(wanted);
    if (!refusals.empty()) {
        Cause(io, EscapeControls(file) + ": the record's setters refuse " +
                      std::to_string(refusals.size()) +
                      (refusals.size() == 1 ? " field" : " fields") + "; nothing was written");
        PrintRefusals(io, refusals);
        // Repeats the refusals in the result's messages, because PrintRefusals sends them to
        // standard error only.
        for (const FieldRefusal& refusal : refusals) {
            io.result->messages.push_back(refusal.page + ": " + refusal.name + " " + refusal.value +
                                          ": " + refusal.reason);
        }
        return Finish(io, controller, SetOutcome(io, Outcome::Refused, kExitFailed));
    }
    // The file is passed twice: as the source named in the messages and as the backup that the
    // diff hint refers to.
    return WriteWanted(io, controller, held, wanted, file, file, options.dryRun);
}

int Diff(const CommandIo& io, const Target& a, const Target& b) {
    Loaded first;
    Loaded second;
    // Failures return kExitUsage here because kExitFailed is the answer that the two differ, so a
    // script can tell a difference from a comparison that was not made. The first session has
    // ended before the second begins.
    if (const int status = Load(io, a, &first, kExitUsage); status != kExitOk) {
        return status;
    }
    if (const int status = Load(io, b, &second, kExitUsage); status != kExitOk) {
        return status;
    }
    io.result->changes = DiffFields(first.record, second.record);
    if (io.result->changes.empty()) {
        Write(io.out, "The configurations are equal\n");
        return SetOutcome(io, Outcome::Equal, kExitOk);
    }
    Write(io.out, "--- " + EscapeControls(a.name) + "\n+++ " + EscapeControls(b.name) + "\n");
    PrintChanges(io.out, io.result->changes);
    return SetOutcome(io, Outcome::Different, kExitFailed);
}

int Set(const CommandIo& io, const Target& target, const std::vector<FieldSetting>& settings,
        const std::string& source, bool dryRun) {
    const std::string name = EscapeControls(target.name);
    Controller controller(*io.progress);
    if (!controller.Open(target.name)) {
        return NotOpened(io, controller);
    }
    CfgRecord held = controller.Held();
    // Starts from what the controller holds, so every field that no setting touches is written
    // back unchanged.
    CfgRecord wanted = held;
    const SettingPlan plan = ApplySettings(settings, &wanted);
    if (!plan.already.empty()) {
        Write(io.out, "Already so on " + name + ":\n");
        for (const std::string& line : plan.already) {
            Write(io.out, "  " + EscapeControls(line) + "\n");
        }
    }
    for (const std::string& note : plan.notes) {
        Note(io, EscapeControls(note));
    }
    // Unknown names, problems and refusals are gathered into one list, and a single entry stops
    // the whole command: with three good settings and one refused, none is written.
    std::vector<std::string> refused = plan.unknown;
    refused.insert(refused.end(), plan.problems.begin(), plan.problems.end());
    refused.insert(refused.end(), plan.refusals.begin(), plan.refusals.end());
    if (!refused.empty()) {
        Cause(io, name + ": " + std::to_string(refused.size()) +
                      (refused.size() == 1 ? " setting is" : " settings are") +
                      " refused; nothing was written");
        for (const std::string& line : refused) {
            Write(io.err, "  " + EscapeControls(line) + "\n");
            // The result keeps the line as it is; only the copy for standard error has its control
            // characters escaped.
            io.result->messages.push_back(line);
        }
        return Finish(io, controller, SetOutcome(io, Outcome::Refused, kExitFailed));
    }
    if (CfgImagesDiffer(&held, &wanted) == 0) {
        Write(io.out, name + " holds these settings already; nothing to write\n");
        return Finish(io, controller, SetOutcome(io, Outcome::NothingToWrite, kExitOk));
    }
    // The empty backup name tells Verify that settings were written, so its hint suggests show
    // instead of diff.
    return WriteWanted(io, controller, held, wanted, source, "", dryRun);
}

} // namespace cli
