/*
 * Gives each command-line command its body: one session run in this process, or a list of
 * ChildCommand entries handed to OnMany. RunCommand gets here through the table's run member,
 * after TakeOperands has accepted the words, so targets[0] and files[0] are read with no test of
 * their own. Restore and diff choose by the number of targets, backup by --all. What each returns
 * becomes the command's exit status.
 */
#include "cli/command_bodies.h"

#include "cli/backup_all.h"
#include "cli/commands.h"
#include "cli/info.h"
#include "cli/on_many.h"
#include "cli/set_apply.h"

#include <cstdio>

namespace cli {

int RunInfo(const Invocation& c) {
    return Info(c.io, c.visaLibrary);
}

int RunShow(const Invocation& c) {
    return Show(c.io, c.operands.targets[0], c.options.json);
}

int RunBackup(const Invocation& c) {
    return c.options.all ? BackupAll(c)
                         : BackupTo(c.io, c.operands.targets[0], c.operands.files[0]);
}

int RunRestore(const Invocation& c) {
    const std::vector<Target>& targets = c.operands.targets;
    const std::string& file = c.operands.files[0];
    if (targets.size() == 1) {
        return Restore(c.io, file, targets[0], {c.options.dryRun, c.options.keepAddresses});
    }
    std::vector<ChildCommand> children;
    children.reserve(targets.size());
    for (const Target& target : targets) {
        children.push_back(
            {target.name, ChildWords(c.options, {"restore", file}, target.name), {}});
    }
    return OnMany(c, "restore", file, children);
}

int RunSet(const Invocation& c) {
    return SetOrApply(c, "set", "");
}

int RunApply(const Invocation& c) {
    return SetOrApply(c, "apply", c.operands.files[0]);
}

int RunDiff(const Invocation& c) {
    const std::vector<Target>& targets = c.operands.targets;
    if (targets.size() == 2) {
        return Diff(c.io, targets[0], targets[1]);
    }
    std::vector<ChildCommand> children;
    // Index 0 is the side all the children share and gets no child: "diff F A B" makes the two
    // children "diff F A" and "diff F B".
    for (std::size_t i = 1; i < targets.size(); ++i) {
        if (targets[i].isFile) {
            std::fprintf(stderr, "quillon: diff: with more than two operands, each after the "
                                 "first is a controller\n");
            return kExitUsage;
        }
        children.push_back({targets[i].name,
                            ChildWords(c.options, {"diff", targets[0].name}, targets[i].name),
                            {}});
    }
    // Tested before OnMany, so a refused line has started no child.
    if (!targets[0].isFile) {
        std::fprintf(stderr, "quillon: diff: with more than two operands, the first is a backup "
                             "file\n");
        return kExitUsage;
    }
    return OnMany(c, "diff", targets[0].name, children);
}

} // namespace cli
