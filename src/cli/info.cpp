/*
 * Prints a report on the VISA library and its instruments in two stages. FindInstruments supplies
 * the library's facts and the resource list, and the run stops with kExitFailed if the library
 * does not load, lacks a function or opens no resource manager. Otherwise IdentifyInstruments asks
 * the listed instruments and PrintInstrument shows one block per answer. The report goes to
 * io.out, while failures of the library or the search are reported on io.err; an instrument that
 * fails does not change the exit status.
 */
#include "cli/info.h"

#include "cli/controller.h"
#include "cli/install_kind.h"
#include "cli/instrument_search.h"
#include "cli/outside_text.h"
#include "link/protocol.h"

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

namespace {

void Print(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
}

void PrintInstrument(const CommandIo& io, const InstrumentAnswer& answer) {
    Print(io.out, "  " + EscapeControls(answer.resource) + "\n");
    // An instrument in use was not asked, so its answer holds no reply or revision, only the
    // refusal in problem.
    if (answer.verdict == InstrumentVerdict::InUse) {
        Print(io.out, "    cannot be configured now: " + EscapeControls(answer.problem) + "\n");
        return;
    }
    if (!answer.reply.empty()) {
        Print(io.out, "    identification: " + EscapeControls(answer.reply) + "\n");
    }
    if (!answer.abandoned.empty()) {
        Print(io.out, "    warning:        " + EscapeControls(answer.abandoned) + "\n");
    }
    // Without a parsed identification the revision fields are still 0, so returning here keeps a
    // meaningless 0.0 from being printed. An Unparsed answer has its raw reply shown above.
    if (answer.verdict == InstrumentVerdict::NoAnswer ||
        answer.verdict == InstrumentVerdict::Unparsed) {
        Print(io.out, "    cannot be configured: " + EscapeControls(answer.problem) + "\n");
        return;
    }
    Print(io.out, "    revision:       " + RevisionText(answer) +
                      (answer.verdict == InstrumentVerdict::Configurable
                           ? ", can be configured\n"
                           : ", too old: needs SW Ver A.7 or later and HW Rev C or later\n"));
}

} // namespace

int Info(const CommandIo& io, const std::string& boundTo) {
    std::vector<std::string> resources;
    const VisaLibraryReport library = FindInstruments(VisaLibraryName(), &resources);
    Print(io.out, std::string("VISA library:    ") + VisaLibraryName() + "\n");
    if (!boundTo.empty()) {
        Print(io.out, "  bound to:      " + EscapeControls(boundTo) + "\n");
    }
    if (!library.loaded) {
        Print(io.out, "  not found: " + library.loadError + "\n");
        Print(io.err, std::string("quillon: there is no VISA library ") + VisaLibraryName() + ". " +
                          NoVisaLibraryAdvice() + "\n");
        return kExitFailed;
    }
    Print(io.out, "  resolved to:   " + library.path + "\n");
    if (!library.missing.empty()) {
        std::string missing;
        for (const std::string& name : library.missing) {
            // The separator is empty only before the first name, giving for example "viRead,
            // viWrite".
            missing += (missing.empty() ? "" : ", ") + name;
        }
        Print(io.out, "  lacks:         " + missing + "\n");
        Print(io.err, std::string("quillon: ") + VisaLibraryName() + " lacks " + missing +
                          "; the module cannot use it\n");
        return kExitFailed;
    }
    Print(io.out, "  functions:     all ten present\n");
    // The prefix must match the text FindInstruments puts in searchProblem when the resource
    // manager fails. A failed viFindRsrc has another prefix: it is reported further down, the list
    // is then empty, and the command still ends with kExitOk.
    if (library.searchProblem.rfind("viOpenDefaultRM", 0) == 0) {
        Print(io.err, "quillon: " + library.searchProblem + "\n");
        return kExitFailed;
    }
    if (!library.manufacturer.empty()) {
        Print(io.out, "  manufacturer:  " + EscapeControls(library.manufacturer) + "\n");
    }
    if (!library.version.empty()) {
        Print(io.out, "  version:       " + library.version + "\n");
    }
    if (!library.searchProblem.empty()) {
        Print(io.err, "quillon: " + library.searchProblem + "\n");
    }

    // Every instrument is asked at once; the answers are printed in the library's order.
    io.progress->Begin("identifying " + std::to_string(resources.size()) + " instruments",
                       kCfgCmdIdentify.waitMs);
    const std::vector<InstrumentAnswer> answers = IdentifyInstruments(VisaLibraryName(), resources);
    io.progress->End();

    Print(io.out, std::string("GPIB-VXI instruments (") + kGpibVxiPattern +
                      "): " + std::to_string(answers.size()) + "\n");
    for (const InstrumentAnswer& answer : answers) {
        PrintInstrument(io, answer);
    }
    return kExitOk;
}

} // namespace cli
