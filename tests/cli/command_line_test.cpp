// The command line made from the command table: the parser sets what each declared option
// names, operands are read as each command declares them, and the help, the manual page's
// section and the completion's words come out of the same rows.
#include "cli/command_docs.h"
#include "cli/command_help.h"
#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/operands.h"
#include "cli/sheet_operands.h"
#include "link/resource_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

using cli::OperandKind;

// The parser over words after the program's name.
cli::ParsedLine Parse(std::vector<std::string> words, cli::Options* options) {
    // The program's name goes first, as argv[0]. It is inserted before any pointer is taken,
    // because an insertion moves the strings and would leave earlier pointers dangling.
    words.insert(words.begin(), "quillon");
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // The loop variable must be a reference: data() then points into the strings held by words.
    // With a copy, each pointer would die at the end of its pass.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // argv ends in a null pointer, as main receives it, and the count passed on leaves that entry
    // out. The pointers last only until this function returns, since words is its own copy.
    argv.push_back(nullptr);
    return cli::ParseCommandLine(static_cast<int>(words.size()), argv.data(), options);
}

TEST(CommandTable, EachCommandIsFoundByItsNameAndHasSomethingToRunIt) {
    for (const cli::Command& command : cli::Commands()) {
        // Addresses are compared, not names, so a second row under a name already taken fails
        // here: one lookup cannot return both rows.
        EXPECT_EQ(cli::FindCommand(command.name), &command) << command.name;
        // The host runs the sheets; every other command has a body.
        EXPECT_EQ(command.runner == cli::Runner::Sheets, command.run == nullptr) << command.name;
        // The overview test below loops over the forms, so a command without one would pass there
        // unnoticed.
        EXPECT_FALSE(command.forms.empty()) << command.name;
    }
    EXPECT_EQ(cli::FindCommand("frobnicate"), nullptr);
}

// Every option a command declares, given to that command, sets the member it names; a number
// takes the highest value it allows and is refused one above.
TEST(CommandLine, EachDeclaredOptionSetsItsMember) {
    for (const cli::Command& command : cli::Commands()) {
        for (const cli::Option* option : command.options) {
            // Takes the last of the comma-separated names: "-a,--bc" gives "--bc". Without a comma
            // find_last_of returns npos, and npos + 1 wraps to 0, so the whole string is the name.
            const std::string name =
                std::string(option->names).substr(std::string(option->names).find_last_of(',') + 1);
            // For an option that takes text, this number is just some word to give it; for a flag
            // it stays unused.
            const std::string value = std::to_string(option->maxNumber);
            std::vector<std::string> words = {command.name, name};
            if (option->valueName != nullptr) {
                words.push_back(value);
            }
            // Fresh options for each pass, so a member set by an earlier option cannot make a
            // later one look as if it worked.
            cli::Options options;
            const cli::ParsedLine parsed = Parse(words, &options);
            // exitStatus is optional: empty means the program goes on, a value means it ends with
            // that status.
            ASSERT_FALSE(parsed.exitStatus) << command.name << " " << name;
            ASSERT_EQ(parsed.command, &command);
            // The option and its value must both be consumed; a value the parser did not take
            // would be left here as an operand.
            EXPECT_TRUE(parsed.words.empty()) << command.name << " " << name;
            // The member is a variant of pointers to members, and get_if yields null for the kinds
            // it does not hold. Of the two stars, one follows the pointer from get_if and the
            // other belongs to the .* that reaches the member in options. A member that is neither
            // bool nor unsigned is checked only for being parsed without an error.
            if (const auto* flag = std::get_if<bool cli::Options::*>(&option->member)) {
                EXPECT_TRUE(options.**flag) << command.name << " " << name;
            } else if (const auto* number =
                           std::get_if<unsigned cli::Options::*>(&option->member)) {
                EXPECT_EQ(options.**number, option->maxNumber) << command.name << " " << name;
                cli::Options refused;
                EXPECT_EQ(
                    Parse({command.name, name, std::to_string(option->maxNumber + 1)}, &refused)
                        .exitStatus,
                    2)
                    << command.name << " " << name;
            }
        }
    }
}

// The parser only sorts the words: program options, then the command, then that command's options,
// with the rest handed on as operands. That is why "show --dry-run a.json" is no error here; the
// unknown option is refused later, when TakeOperands reads the words.
TEST(CommandLine, WordsBeforeTheCommandAndTheCommandsOwn) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        // Empty where the program goes on, 2 where the command line is refused.
        std::optional<int> exitStatus;
        const char* command; // nullptr: the window
        std::vector<std::string> operands;
    };
    // Two cases turn on what stops the parser. "-V" ends the reading at once, so the "frobnicate"
    // behind it is not refused as it is when alone. "--module gpib-intf 0" is refused because a
    // command's name is not accepted as the path; otherwise the command would vanish into the
    // option's value.
    const Case cases[] = {
        {"the window", {}, std::nullopt, nullptr, {}},
        {"the module before a command",
         {"--module", "lib.so", "show", "gpib-vxi", "0", "1"},
         std::nullopt,
         "show",
         {"gpib-vxi", "0", "1"}},
        {"a command's name further on is an operand",
         {"show", "gpib-vxi", "0", "0"},
         std::nullopt,
         "show",
         {"gpib-vxi", "0", "0"}},
        {"the sheets keep --resource among their operands",
         {"gpib-vxi", "--resource", "MyTessel"},
         std::nullopt,
         "gpib-vxi",
         {"--resource", "MyTessel"}},
        {"an unknown command", {"frobnicate"}, 2, nullptr, {}},
        {"--module without its path", {"--module"}, 2, nullptr, {}},
        {"--module with a command in its place", {"--module", "gpib-intf", "0"}, 2, nullptr, {}},
        {"--version before anything", {"-V", "frobnicate"}, std::nullopt, nullptr, {}},
        {"an option of another command",
         {"show", "--dry-run", "a.json"},
         std::nullopt,
         "show",
         {"--dry-run", "a.json"}},
    };
    for (const Case& c : cases) {
        cli::Options options;
        const cli::ParsedLine parsed = Parse(c.words, &options);
        // The size is tested first because the window's case has no words, and words[0] would then
        // be out of range.
        EXPECT_EQ(options.version, c.words.size() > 0 && c.words[0] == "-V") << c.name;
        EXPECT_EQ(parsed.exitStatus, c.exitStatus) << c.name;
        EXPECT_EQ(parsed.command, c.command == nullptr ? nullptr : cli::FindCommand(c.command))
            << c.name;
        EXPECT_EQ(parsed.words, c.operands) << c.name;
    }
    // One Options serves both parses below; the second names no library and the first no module,
    // so each check reads what its own words set.
    cli::Options options;
    Parse({"--visa-library", "a.so", "--visa-library", "b.so", "info"}, &options);
    EXPECT_EQ(options.chosenLibrary, "b.so") << "the last library named counts";
    Parse({"--module", "lib.so", "gpib-intf", "1"}, &options);
    EXPECT_EQ(options.modulePath, "lib.so");
}

TEST(Operands, TakenAsTheCommandDeclaresThem) {
    struct Case {
        const char* name;
        // The kinds in order, then whether the last of them may repeat; left out, the flag is
        // false.
        cli::OperandList list;
        std::vector<std::string> words;
        std::vector<std::string> targets; // their names, empty when refused
        std::vector<std::string> files;
        const char* problem; // nullptr: taken
    };
    // A target spans a varying number of words: three for "gpib-vxi 0 0x1f", two for "--resource
    // Rack7", one for a backup file. In the repeated case the six words thus give one file and two
    // controllers. In "a file missing" the lone a.json is used up as the target, which leaves
    // nothing for the file. Numbers may be hex, but the name is decimal: 0x1f becomes 31.
    const Case cases[] = {
        {"a target and a file",
         {{OperandKind::Target, OperandKind::File}},
         {"gpib-vxi", "0", "0x1f", "b.json"},
         {"GPIB-VXI0::31::INSTR"},
         {"b.json"},
         nullptr},
        {"a backup file as a target", {{OperandKind::Target}}, {"a.json"}, {"a.json"}, {}, nullptr},
        {"the last kind repeated",
         {{OperandKind::File, OperandKind::Controller}, true},
         {"a.json", "--resource", "Rack7", "gpib-vxi", "1", "2"},
         {"Rack7", "GPIB-VXI1::2::INSTR"},
         {"a.json"},
         nullptr},
        {"a repeated kind needed once",
         {{OperandKind::File, OperandKind::Controller}, true},
         {"a.json"},
         {},
         {},
         "a controller is missing"},
        {"a file where a controller must be",
         {{OperandKind::File, OperandKind::Controller}, true},
         {"a.json", "b.json"},
         {},
         {},
         "\"b.json\" is a file"},
        {"a file missing",
         {{OperandKind::Target, OperandKind::File}},
         {"a.json"},
         {},
         {},
         "a FILE is missing"},
        {"a folder missing", {{OperandKind::Folder}}, {}, {}, {}, "a FOLDER is missing"},
        {"an option where a file must be",
         {{OperandKind::File}},
         {"--jsn"},
         {},
         {},
         "unknown option --jsn"},
        {"a word left over",
         {{OperandKind::Target}},
         {"a.json", "b.json"},
         {},
         {},
         "unexpected b.json"},
        {"none taken, none given", {}, {}, {}, {}, nullptr},
        {"none taken, one given", {}, {"x"}, {}, {}, "unexpected x"},
    };
    for (const Case& c : cases) {
        cli::Operands operands;
        std::string problem;
        const bool taken = cli::TakeOperands(c.words, c.list, &operands, &problem);
        EXPECT_EQ(taken, c.problem == nullptr) << c.name << ": " << problem;
        if (c.problem != nullptr) {
            // Only a part of the message is compared, and a refused case stops here, since its
            // operands are not meant to be used.
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
            continue;
        }
        std::vector<std::string> names;
        for (const cli::Target& target : operands.targets) {
            names.push_back(target.name);
        }
        EXPECT_EQ(names, c.targets) << c.name;
        EXPECT_EQ(operands.files, c.files) << c.name;
    }
}

TEST(Operands, SettingsAreTheTrailingNameValueWords) {
    // The last word has two equal signs and is split at the first, so a value may itself contain
    // "=". A name may contain blanks.
    std::vector<std::string> words = {"gpib-vxi",      "0",        "0", "--resource=x",
                                      "GPIB name=A b", "Path=/a=b"};
    std::vector<cli::FieldSetting> settings;
    // Works both ways: the settings are cut from the end of words and stored in the order they
    // were written, so six words become four words and two settings.
    cli::TakeSettings(words, &settings);
    // Must hold before the elements are indexed below, hence ASSERT rather than EXPECT.
    ASSERT_EQ(settings.size(), 2U);
    EXPECT_EQ(settings[0].name, "GPIB name");
    EXPECT_EQ(settings[0].value, "A b");
    EXPECT_EQ(settings[1].name, "Path");
    EXPECT_EQ(settings[1].value, "/a=b");
    // An option stops them: it is an operand word, refused where operands are read.
    EXPECT_EQ(words, (std::vector<std::string>{"gpib-vxi", "0", "0", "--resource=x"}));
}

TEST(SheetOperands, AControllerOrAKey) {
    const cli::Command& vxi = *cli::FindCommand("gpib-vxi");
    const cli::Command& intf = *cli::FindCommand("gpib-intf");
    cli::SheetOperands operands;
    std::string problem;
    // The board goes above the low eight bits that hold the logical address: board 1 and 0x20 pack
    // to 0x120, while the name spells the address in decimal, 32.
    ASSERT_TRUE(cli::TakeSheetOperands(vxi, {"1", "0x20"}, &operands, &problem)) << problem;
    EXPECT_FALSE(operands.interface);
    EXPECT_EQ(operands.controller.interfaceType, kCfgTypePackedAddress);
    EXPECT_EQ(operands.controller.packedAddress, 0x120U);
    EXPECT_EQ(operands.controller.name, "GPIB-VXI1::32::INSTR");

    // The same operands object is filled again by each call, so what one form sets must replace
    // what the form before it left.
    ASSERT_TRUE(cli::TakeSheetOperands(vxi, {"--resource", "Rack7"}, &operands, &problem));
    EXPECT_EQ(operands.controller.interfaceType, kCfgTypeResourceName);
    EXPECT_EQ(operands.controller.name, "Rack7");

    // The highest key that fits in 32 bits; 0x100000000, one more, is among the refused cases
    // below, and so is -1, which must not wrap round to this value.
    ASSERT_TRUE(cli::TakeSheetOperands(intf, {"0xFFFFFFFF"}, &operands, &problem));
    EXPECT_TRUE(operands.interface);
    EXPECT_EQ(operands.key, 0xFFFFFFFFU);

    const struct {
        const cli::Command* command;
        std::vector<std::string> words;
        const char* problem;
    } refused[] = {
        {&vxi, {"0"}, "gpib-vxi takes BOARD LA, numbers from 0 to 255, or --resource NAME"},
        {&vxi, {"0", "256"}, "gpib-vxi takes BOARD LA"},
        {&vxi, {"0", "0", "1"}, "gpib-vxi takes BOARD LA"},
        {&vxi, {"a.json"}, "gpib-vxi takes BOARD LA"},
        {&vxi, {"--resource"}, "gpib-vxi takes BOARD LA"},
        {&intf, {}, "gpib-intf takes one KEY; KEY must be a number from 0 to 4294967295"},
        {&intf, {"-1"}, "gpib-intf takes one KEY"},
        {&intf, {"1", "2"}, "gpib-intf takes one KEY"},
        {&intf, {"0x100000000"}, "gpib-intf takes one KEY"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(cli::TakeSheetOperands(*c.command, c.words, &operands, &problem))
            << c.command->name << " " << c.words.size();
        // rfind with position 0 can match only at the start, so this is a prefix test: a case may
        // give just the beginning of the message.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0U) << problem;
    }
}

// The forms of a command are joined by " | " behind a single command name, and "[--module PATH]"
// appears only for the two sheets.
TEST(CommandHelp, UsageLinesOfTheSheetsAndOfTheCommandLine) {
    const struct {
        const char* command;
        const char* usage;
    } cases[] = {
        {"gpib-vxi", "quillon [--module PATH] gpib-vxi BOARD LA | --resource NAME"},
        {"gpib-intf", "quillon [--module PATH] gpib-intf KEY"},
        {"info", "quillon info [OPTIONS]"},
        {"backup", "quillon backup TARGET FILE | --all FOLDER [OPTIONS]"},
        {"diff", "quillon diff A B | FILE TARGET... [OPTIONS]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::CommandUsage(*cli::FindCommand(c.command)), c.usage);
    }
}

// Each way of calling each command is a line of the overview, its summary in one column: on the
// same line where the call leaves room, else on the next.
TEST(CommandHelp, OverviewHoldsEveryFormWithItsSummaryInOneColumn) {
    const std::string overview = cli::ProgramOverview();
    std::vector<std::string> lines;
    std::istringstream stream(overview);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    // Counted from 0, as find does. "  quillon info" is 14 characters long, so 24 blanks follow it
    // before its summary.
    constexpr std::size_t kColumn = 38;
    for (const cli::Command& command : cli::Commands()) {
        for (const cli::UsageForm& form : command.forms) {
            std::string call = std::string("  quillon ") +
                               (command.runner == cli::Runner::Sheets ? "[--module PATH] " : "") +
                               command.name + (*form.operands != '\0' ? " " : "") + form.operands;
            // The line must be the call alone or go on with a blank; a bare prefix test would also
            // accept a longer word that begins the same way.
            const auto at = std::ranges::find_if(lines, [&](const std::string& line) {
                return line == call || line.starts_with(call + " ");
            });
            ASSERT_NE(at, lines.end()) << call;
            // A line longer than the call carries the summary itself; one of equal length leaves
            // it to the next line, whose existence is checked before it is read.
            const bool sameLine = at->size() > call.size();
            ASSERT_TRUE(sameLine || at + 1 != lines.end()) << call;
            const std::string& summaryLine = sameLine ? *at : *(at + 1);
            EXPECT_EQ(summaryLine.find(form.summary), kColumn) << call;
            // The first check finds the summary at the column; this one shows that only blanks
            // stand before it, counted from the end of the call or from the start of the next
            // line.
            EXPECT_EQ(summaryLine.find_first_not_of(' ', sameLine ? call.size() : 0), kColumn)
                << call;
        }
    }
    EXPECT_NE(overview.find("(backup, restore, set, apply and diff take --json: what was done"),
              std::string::npos)
        << overview;
}

TEST(CommandHelp, WrappedAtBlanksWithinTheWidth) {
    // The a's and b's together would take 91 characters, so their blank becomes a line break,
    // while the b's and "c" need only 22 and stay together. The newline already in the text is
    // kept. "d" and the e's would take 92 and are parted; the 90 e's stay whole, having no blank
    // to break at.
    const std::string text =
        std::string(70, 'a') + " " + std::string(20, 'b') + " c\nd " + std::string(90, 'e') + " f";
    EXPECT_EQ(cli::Wrapped(text), std::string(70, 'a') + "\n" + std::string(20, 'b') + " c\nd\n" +
                                      std::string(90, 'e') + "\nf");
}

TEST(CommandDocs, CompletionTemplateFilledFromTheTable) {
    std::string out;
    std::string problem;
    // Only a name between two @ signs is a marker. The shell's own "[@]", "a@b", "@@" and a lone
    // "@" must come through unchanged, or the finished script would be broken.
    ASSERT_TRUE(cli::BashCompletion(
        "commands=\"@COMMANDS@\" ${COMPREPLY[@]} a@b @@ @\n  @NO_VALUE_OPTIONS@) ;;", &out,
        &problem))
        << problem;
    EXPECT_EQ(out, "commands=\"gpib-vxi gpib-intf info show backup restore set apply diff\" "
                   "${COMPREPLY[@]} a@b @@ @\n  --jobs | --resource) ;;");
    // An unknown marker fails the whole filling and is named in the problem, so a misspelt one
    // cannot end up in the script.
    EXPECT_FALSE(cli::BashCompletion("x @NO_SUCH_WORDS@ y", &out, &problem));
    EXPECT_NE(problem.find("@NO_SUCH_WORDS@"), std::string::npos) << problem;
}

TEST(CommandDocs, CompletionOffersWhatEachCommandTakes) {
    std::string out;
    std::string problem;
    // The bars here have no blanks round them, unlike the " | " inside a list, so the end of one
    // list and the start of the next can be checked in one string.
    ASSERT_TRUE(cli::BashCompletion("@OPTIONS_CASES@|@PATH_OPTIONS@|@NO_OPERAND_COMMANDS@|"
                                    "@FOLDER_FLAGS@|@PROGRAM_VALUE_OPTIONS@",
                                    &out, &problem));
    // The hidden option for the program's children is not offered; --resource is, where a
    // command takes a controller.
    EXPECT_EQ(out.find("--progress-lines"), std::string::npos);
    EXPECT_NE(out.find("  show) echo \"-h --help -q --quiet --json --resource\" ;;"),
              std::string::npos)
        << out;
    // A KEY is not a controller, so --resource is not offered here.
    EXPECT_NE(out.find("  gpib-intf) echo \"-h --help\" ;;"), std::string::npos) << out;
    // The first and last lists hold the same three options in different orders, and both orders
    // are fixed by this text.
    EXPECT_NE(out.find("|--gpib-driver-library | --module | --visa-library|gpib-vxi | gpib-intf | "
                       "info|--all|--module | --visa-library | --gpib-driver-library"),
              std::string::npos)
        << out;
}

TEST(CommandDocs, ManPageSectionOfEveryCommand) {
    const std::string page = cli::ManPageCommands();
    EXPECT_EQ(page.rfind("[COMMANDS]\n", 0), 0U);
    for (const cli::Command& command : cli::Commands()) {
        // The newline closes the name, so a longer name with the same beginning does not count.
        EXPECT_NE(page.find(".SS " + std::string(command.name) + "\n"), std::string::npos)
            << command.name;
    }
    // The page writes each hyphen of an option as "\-"; the backslashes are doubled here only for
    // the C++ string.
    EXPECT_NE(page.find(".TP\n\\fB\\-\\-jobs\\fR \\fIN\\fR\nat most N sessions"),
              std::string::npos);
    EXPECT_NE(page.find(".TP\n\\fB\\-q, \\-\\-quiet\\fR\n"), std::string::npos);
    // Searched in the escaped form: the plain spelling would not be found even if the hidden
    // option were on the page.
    EXPECT_EQ(page.find("progress\\-lines"), std::string::npos);
    // Every line that starts with a dot is a request of the page's own.
    std::istringstream lines(page);
    // The formatter reads a line with a leading dot as a request, so a summary or help text that
    // began with one would be lost from the page instead of printed.
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(".")) {
            EXPECT_TRUE(line == ".PP" || line == ".TP" || line.starts_with(".SS ")) << line;
        }
    }
}

} // namespace
