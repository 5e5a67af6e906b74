/*
 * Turns one command over several controllers into child command lines and a rack run. ChildWords
 * builds the words for one controller, and OnMany fills a RackRun from the options and hands the
 * children to RunOnRack.
 */
#include "cli/on_many.h"

#include "cli/progress.h"

#include <cstdio>

namespace cli {

std::vector<std::string> ChildWords(const Options& options, std::vector<std::string> words,
                                    const std::string& resource,
                                    const std::vector<std::string>& after) {
    words.insert(words.end(), {"--resource", resource});
    words.insert(words.end(), after.begin(), after.end());
    // Children report in JSON whatever the user chose; the user's own choice goes into run.json.
    words.insert(words.end(), {"--json", "--progress-lines"});
    if (options.dryRun) {
        words.emplace_back("--dry-run");
    }
    if (options.keepAddresses) {
        words.emplace_back("--keep-addresses");
    }
    return words;
}

int OnMany(const Invocation& c, const std::string& command, const std::string& file,
           const std::vector<ChildCommand>& children, std::vector<Result>* results) {
    RackRun run;
    run.command = command;
    run.file = file;
    run.jobs = c.options.jobs;
    run.json = c.options.json;
    run.terminal = !c.options.quiet && Progress::StderrIsTerminal();
    // Backup, diff and dry runs count as not writing.
    run.writes = !c.options.dryRun && command != "backup" && command != "diff";
    const CommandIo io{stdout, c.io.err, c.io.progress, c.io.result};
    return RunOnRack(io, SelfPath(), run, children, results);
}

} // namespace cli
