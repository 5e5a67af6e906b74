/*
 * Builds a CLI11 parser from the command table on each call and reads the program's words with it.
 * AddOption ties each table option to its member of Options, so parsing fills *options directly,
 * and a command's remaining words come back as operands in ParsedLine. The caller looks at
 * exitStatus first: when it is set, the help or the refusal has been printed and nothing should
 * run. With neither a status nor a command, the window is meant.
 */
#include "cli/command_line.h"

#include "cli/command_help.h"

#include <CLI/CLI.hpp>

#include <map>
#include <memory>
#include <string_view>
#include <variant>

namespace cli {
namespace {

// CLI11's help with each command's own usage line, operands included.
class UsageFormatter final : public CLI::Formatter {
public:
    // One formatter serves all the subcommands, so the usage lines are kept by the address of the
    // App.
    void Set(const CLI::App* app, std::string usage) { usage_[app] = std::move(usage); }
    std::string make_usage(const CLI::App* app, std::string name) const override {
        const auto it = usage_.find(app);
        return it != usage_.end() ? "Usage: " + it->second + "\n"
                                  : CLI::Formatter::make_usage(app, std::move(name));
    }

private:
    std::map<const CLI::App*, std::string> usage_;
};

// A visitor of one lambda per alternative.
template <typename... Fs> struct Overloaded : Fs... { using Fs::operator()...; };
template <typename... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;

void AddOption(CLI::App& app, const Option& option, Options* options) {
    // The lambda for bool members is an exact match and wins over the generic one, which takes the
    // members that hold a value. Both bind a reference into *options, which must outlive the
    // parse.
    CLI::Option* added = std::visit(
        Overloaded{[](std::monostate) -> CLI::Option* { return nullptr; },
                   [&](bool Options::*flag) {
                       return app.add_flag(option.names, options->*flag, option.help);
                   },
                   [&](auto member) {
                       return app.add_option(option.names, options->*member, option.help);
                   }},
        option.member);
    if (added == nullptr) {
        return;
    }
    if (option.valueName != nullptr) {
        added->type_name(option.valueName);
    }
    // 0 stands for no limit; otherwise the number has to lie from 1 to maxNumber, so 0 is refused.
    if (option.maxNumber != 0) {
        added->check(CLI::Range(1U, option.maxNumber));
    }
    // Without this policy CLI11 refuses a second use of an option that takes one value.
    if (option.lastWins) {
        added->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    // CLI11 leaves an option in the empty group out of the help but still parses it.
    if (option.help.empty()) {
        added->group("");
    }
}

// --module needs its path before the command; a command name in its place is no path.
bool ModuleOptionLacksPath(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (FindCommand(word) != nullptr) {
            return false;
        }
        // "--module show" is caught because show is a command. The form --module=PATH does not
        // match here and is left to the parser.
        if (word == "--module") {
            return i + 1 >= argc || FindCommand(argv[i + 1]) != nullptr || argv[i + 1][0] == '-';
        }
    }
    return false;
}

} // namespace

ParsedLine ParseCommandLine(int argc, char** argv, Options* options) {
    // Tested before the parser runs, which would take the command's name as the path.
    if (ModuleOptionLacksPath(argc, argv)) {
        return {UsageProblem("--module needs the PATH of the configuration module before the "
                             "command")};
    }
    CLI::App app{"quillon: configures Tessel GPIB-VXI controllers.", "quillon"};
    app.set_help_flag(HelpOption().names, HelpOption().help);
    app.footer(ProgramOverview());
    // Extra words are kept, not refused: here to name an unknown command below, on a subcommand
    // because they are its operands.
    app.allow_extras();
    // One command: a command's name further on is one of its words (show gpib-vxi 0 0).
    app.require_subcommand(0, 1);
    for (const Option* option : ProgramOptions()) {
        AddOption(app, *option, options);
    }
    const auto usage = std::make_shared<UsageFormatter>();
    for (const Command& command : Commands()) {
        CLI::App* sub = app.add_subcommand(command.name, command.description);
        sub->allow_extras();
        sub->formatter(usage);
        usage->Set(sub, CommandUsage(command));
        sub->footer(CommandNotes(command));
        for (const Option* option : command.options) {
            AddOption(*sub, *option, options);
        }
    }

    try {
        // CallForHelp derives from ParseError, so its handler has to come first, or a request for
        // help would end as bad arguments.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return {app.exit(e)};
    } catch (const CLI::ParseError& e) {
        return {UsageProblem(e.what())};
    }
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    if (parsed.empty()) {
        const std::vector<std::string> extra = app.remaining();
        if (!extra.empty() && !options->version) {
            return {UsageProblem("unknown command " + extra[0])};
        }
        return {};
    }
    // The command points into the table itself, not into the parser, which ends with this
    // function.
    return {std::nullopt, FindCommand(parsed.front()->get_name()), parsed.front()->remaining()};
}

} // namespace cli
