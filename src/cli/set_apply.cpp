/*
 * Turns one list of settings into a direct Set on a single controller, or into one child command
 * per controller handed to OnMany. SetOrApply gathers the settings and passes them through two
 * checks, each giving an exit status to stop with or nullopt to go on, then branches on the number
 * of targets. With several targets, refusals found in the plan pass are carried into the children
 * of the write pass.
 */
#include "cli/set_apply.h"

#include "cli/backup_file.h"
#include "cli/file_io.h"
#include "cli/interrupts.h"
#include "cli/on_many.h"
#include "cli/outside_text.h"
#include "cli/result.h"

#include <cstdio>
#include <optional>

namespace cli {
namespace {

// The settings of a settings file, or the exit status that refuses it.
std::optional<int> ReadSettingsFile(const std::string& file, std::vector<FieldSetting>* settings) {
    std::string text;
    std::string error;
    if (!ReadFile(file, &text, &error)) {
        std::fprintf(stderr, "quillon: %s\n", EscapeControls(error).c_str());
        return kExitFailed;
    }
    // A field given twice is a field named twice: refused as bad words are.
    if (const std::string twice = RepeatedKeyProblem(text); !twice.empty()) {
        std::fprintf(stderr, "quillon: %s: %s\n", EscapeControls(file).c_str(), twice.c_str());
        return kExitUsage;
    }
    // The repeated-key check has to come first, on the raw text: it ends in a usage error, while
    // text that does not parse ends in a plain failure.
    if (!SettingsFromJson(text, settings, &error)) {
        std::fprintf(stderr, "quillon: %s: %s\n", EscapeControls(file).c_str(),
                     EscapeControls(error).c_str());
        return kExitFailed;
    }
    return std::nullopt;
}

// Names and values every controller would refuse, refused before any is opened.
std::optional<int> CheckSettings(const std::string& command,
                                 const std::vector<FieldSetting>& settings) {
    if (settings.empty()) {
        std::fprintf(stderr, "quillon: %s: no NAME=VALUE to set\n", command.c_str());
        return kExitUsage;
    }
    // A zeroed record that is thrown away: the settings are applied to it only to collect the
    // complaints in check.unknown.
    CfgRecord scratch{};
    const SettingPlan check = ApplySettings(settings, &scratch);
    if (check.unknown.empty()) {
        return std::nullopt;
    }
    for (const std::string& line : check.unknown) {
        std::fprintf(stderr, "quillon: %s: %s\n", command.c_str(), EscapeControls(line).c_str());
    }
    return kExitUsage;
}

// One child per target, in the order of the targets, which SetOrApply relies on when it matches
// results by index. A set child gets each setting as a NAME=VALUE word; an apply child gets the
// file's name instead, and words goes unused.
std::vector<ChildCommand> Children(const Invocation& c, const Options& options,
                                   const std::string& file,
                                   const std::vector<FieldSetting>& settings) {
    std::vector<std::string> words;
    words.reserve(settings.size());
    for (const FieldSetting& setting : settings) {
        words.push_back(setting.name + "=" + setting.value);
    }
    std::vector<ChildCommand> children;
    for (const Target& target : c.operands.targets) {
        children.push_back({target.name,
                            file.empty() ? ChildWords(options, {"set"}, target.name, words)
                                         : ChildWords(options, {"apply", file}, target.name),
                            {}});
    }
    return children;
}

} // namespace

int SetOrApply(const Invocation& c, const std::string& command, const std::string& file) {
    std::vector<FieldSetting> settings = c.operands.settings;
    if (!file.empty()) {
        if (const std::optional<int> refused = ReadSettingsFile(file, &settings)) {
            return *refused;
        }
    }
    if (const std::optional<int> refused = CheckSettings(command, settings)) {
        return *refused;
    }
    if (c.operands.targets.size() == 1) {
        const std::string source = file.empty() ? std::string("the settings") : file;
        return Set(c.io, c.operands.targets[0], settings, source, c.options.dryRun);
    }
    // The plan of every controller first, then the writes. A controller that refuses a
    // setting in the plan is not opened again: its refusal stands for the write too.
    std::vector<ChildCommand> children = Children(c, c.options, file, settings);
    // A dry run skips this block because the final OnMany is then the plan itself; JSON output
    // gets no separate plan either.
    if (!c.options.dryRun && !c.options.json) {
        Options planOptions = c.options;
        planOptions.dryRun = true;
        const Invocation plan{c.io, c.operands, planOptions, c.visaLibrary};
        std::printf("The plan:\n");
        std::vector<Result> planned;
        // The plan's exit status is not used: only an interrupt keeps the write from starting.
        OnMany(plan, command, file, Children(c, planOptions, file, settings), &planned);
        if (Interrupted() != 0) {
            return InterruptedExitStatus(Interrupted());
        }
        // Result i is taken to belong to child i. Only Refused is carried over, so a controller
        // with another outcome is tried again; the seconds are cleared because the write spends
        // none on a known result.
        for (std::size_t i = 0; i < planned.size() && i < children.size(); ++i) {
            if (planned[i].outcome == Outcome::Refused) {
                children[i].known = planned[i];
                children[i].known->seconds = 0;
            }
        }
        std::printf("\nWritten:\n");
        std::fflush(stdout);
    }
    return OnMany(c, command, file, children);
}

} // namespace cli
