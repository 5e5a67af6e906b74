#include "cli/info.h"

#include "cli/controller.h"
#include "cli/outside_text.h"
#include "cli/session_lock.h"
#include "link/instrument_link.h"
#include "link/protocol.h"
#include "link/visa.h"
#include "platform/library.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace cli {

namespace {

// Attributes of the resource manager session that name the library's maker and version.
constexpr ViAttr kAttrRsrcImplVersion = 0x3FFF0003; // VI_ATTR_RSRC_IMPL_VERSION, ViVersion
constexpr ViAttr kAttrRsrcManfName = 0xBFFF0174;    // VI_ATTR_RSRC_MANF_NAME, ViChar[256]

// Every GPIB-VXI instrument resource, in VISA's pattern language.
constexpr const char* kGpibVxiPattern = "GPIB-VXI?*INSTR";

void Print(std::FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
}

// A VISA version: major in bits 20 to 31, minor in bits 8 to 19, sub-minor in bits 0 to 7.
std::string Version(ViUInt32 version) {
    return std::to_string(version >> 20) + "." + std::to_string((version >> 8) & 0xFFF) + "." +
           std::to_string(version & 0xFF);
}

std::string StatusHex(ViStatus status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(status));
    return text;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

void PrintManufacturer(const CommandIo& io, const platform::LoadedLibrary& library, ViSession rm) {
    const auto getAttribute = library.Find<ViGetAttributeFn>("viGetAttribute");
    char manufacturer[256] = {};
    if (getAttribute(rm, kAttrRsrcManfName, manufacturer) >= VI_SUCCESS) {
        manufacturer[sizeof manufacturer - 1] = '\0';
        Print(io.out, "  manufacturer:  " + EscapeControls(manufacturer) + "\n");
    }
    ViUInt32 version = 0;
    if (getAttribute(rm, kAttrRsrcImplVersion, &version) >= VI_SUCCESS) {
        Print(io.out, "  version:       " + Version(version) + "\n");
    }
}

std::vector<std::string> FindInstruments(const CommandIo& io,
                                         const platform::LoadedLibrary& library, ViSession rm) {
    const auto findRsrc = library.Find<ViFindRsrcFn>("viFindRsrc");
    const auto findNext = library.Find<ViFindNextFn>("viFindNext");
    const auto close = library.Find<ViCloseFn>("viClose");
    std::vector<std::string> found;
    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[VI_FIND_BUFLEN] = {};
    const ViStatus status = findRsrc(rm, kGpibVxiPattern, &list, &count, name);
    if (status == VI_ERROR_RSRC_NFOUND) {
        return found;
    }
    if (status < VI_SUCCESS) {
        Print(io.err, "quillon: viFindRsrc returned " + StatusHex(status) + "\n");
        return found;
    }
    for (ViUInt32 i = 0; i < count; ++i) {
        if (i > 0 && findNext(list, name) < VI_SUCCESS) {
            break;
        }
        name[sizeof name - 1] = '\0';
        found.emplace_back(name);
    }
    close(list);
    return found;
}

// Identifies one instrument through the link, with the link's messages kept for its line. An
// instrument that another session holds is not asked.
void PrintInstrument(const CommandIo& io, const std::string& resource) {
    const std::string shown = EscapeControls(resource);
    const SessionLock lock(resource);
    if (lock.state() != SessionLock::State::Held) {
        Print(io.out, "  " + shown + "\n    cannot be configured now: " +
                          EscapeControls(lock.Refusal()) + "\n");
        return;
    }
    std::string failure;
    MessageSink before = ReplaceMessageSink([&failure](const std::string& text) {
        failure += (failure.empty() ? "" : " ") + Trimmed(text);
    });
    io.progress->Begin("identifying " + resource, kCfgCmdIdentify.waitMs);
    const bool identified = CfgIdentifyInstrument(resource.c_str());
    io.progress->End();
    const CfgIdentification& identification = CfgLastIdentification();
    CfgCloseInstrument();
    ReplaceMessageSink(std::move(before));

    Print(io.out, "  " + shown + "\n");
    if (!identification.reply.empty()) {
        Print(io.out,
              "    identification: " + EscapeControls(Trimmed(identification.reply)) + "\n");
    }
    if (!identified) {
        Print(io.out, "    cannot be configured: " + EscapeControls(failure) + "\n");
        return;
    }
    char revision[64];
    std::snprintf(revision, sizeof revision, "SW Ver %X.%X HW Rev %X", identification.major,
                  identification.minor, identification.hardware);
    Print(io.out, std::string("    revision:       ") + revision +
                      (CfgRevisionAccepted(identification)
                           ? ", can be configured\n"
                           : ", too old: needs SW Ver A.7 or later and HW Rev C or later\n"));
}

} // namespace

int Info(const CommandIo& io) {
    // The library as bound for this command alone, released when it returns.
    const platform::LoadedLibrary library(VisaLibraryName());
    Print(io.out, std::string("VISA library:    ") + VisaLibraryName() + "\n");
    if (library.handle() == nullptr) {
        Print(io.out, "  not found: " + platform::SystemLibraryLoader().LastError() + "\n");
        Print(io.err,
              std::string("quillon: there is no VISA library ") + VisaLibraryName() +
                  ". Install one, or put the folder that holds it on the library path, e.g.\n"
                  "    LD_LIBRARY_PATH=/path/to/folder quillon info\n");
        return kExitFailed;
    }
    Print(io.out, "  resolved to:   " + platform::LibraryPath(library.handle()) + "\n");
    std::string missing;
    for (const char* name : CfgVisaFunctionNames()) {
        if (library.Find<void*>(name) == nullptr) {
            missing += std::string(missing.empty() ? "" : ", ") + name;
        }
    }
    if (!missing.empty()) {
        Print(io.out, "  lacks:         " + missing + "\n");
        Print(io.err, std::string("quillon: ") + VisaLibraryName() + " lacks " + missing +
                          "; the module cannot use it\n");
        return kExitFailed;
    }
    Print(io.out, "  functions:     all ten present\n");

    const auto openDefaultRM = library.Find<ViOpenDefaultRMFn>("viOpenDefaultRM");
    const auto close = library.Find<ViCloseFn>("viClose");
    ViSession rm = 0;
    const ViStatus status = openDefaultRM(&rm);
    if (status < VI_SUCCESS) {
        Print(io.err, "quillon: viOpenDefaultRM returned " + StatusHex(status) + "\n");
        return kExitFailed;
    }
    PrintManufacturer(io, library, rm);
    const std::vector<std::string> instruments = FindInstruments(io, library, rm);
    close(rm);

    Print(io.out, std::string("GPIB-VXI instruments (") + kGpibVxiPattern +
                      "): " + std::to_string(instruments.size()) + "\n");
    for (const std::string& resource : instruments) {
        PrintInstrument(io, resource);
    }
    return kExitOk;
}

} // namespace cli
