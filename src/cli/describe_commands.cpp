// quillon-describe: writes, at build time, what is made from the command table besides the
// parser: the manual page's section of the commands and the bash completion.
// Usage: quillon-describe man OUTPUT | quillon-describe completion TEMPLATE OUTPUT
#include "cli/command_docs.h"
#include "cli/file_io.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "quillon-describe: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int Describe(int argc, char** argv) {
    const std::string_view what = argc > 1 ? argv[1] : "";
    if (what == "man" && argc == 3) {
        return WriteText(argv[2], cli::ManPageCommands()) ? 0 : 1;
    }
    if (what == "completion" && argc == 4) {
        std::string script;
        std::string problem;
        std::string completion;
        if (!cli::ReadFile(argv[2], &script, &problem) ||
            !cli::BashCompletion(script, &completion, &problem)) {
            std::fprintf(stderr, "quillon-describe: %s\n", problem.c_str());
            return 1;
        }
        return WriteText(argv[3], completion) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: quillon-describe man OUTPUT | completion TEMPLATE OUTPUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    return Describe(argc, argv);
}
