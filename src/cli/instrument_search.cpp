/*
 * Loads a VISA library by name, checks and describes it, lists its GPIB-VXI instruments and
 * identifies them in parallel. FindInstruments produces the resource names that a caller then
 * hands to IdentifyInstruments; each of the two loads the library for itself. Up to kMaxAskers
 * threads share one VisaCalls table and a counter, and each resource goes through Identify, which
 * takes the session lock, and then Ask, which does the VISA exchange. Failures are recorded in the
 * report or the answer as text.
 */
#include "cli/instrument_search.h"

#include "cli/session_lock.h"
#include "link/instrument_link.h"
#include "link/protocol.h"
#include "link/visa.h"
#include "platform/library.h"
#include "platform/sleeper.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <system_error>
#include <thread>

namespace cli {

namespace {

// Attributes of the resource manager session that name the library's maker and version.
constexpr ViAttr kAttrRsrcImplVersion = 0x3FFF0003; // VI_ATTR_RSRC_IMPL_VERSION, ViVersion
constexpr ViAttr kAttrRsrcManfName = 0xBFFF0174;    // VI_ATTR_RSRC_MANF_NAME, ViChar[256]

// At most this many instruments are asked at once.
constexpr std::size_t kMaxAskers = 32;

// The VISA calls an identification makes.
struct VisaCalls {
    ViOpenDefaultRMFn openDefaultRM = nullptr;
    ViOpenFn open = nullptr;
    ViCloseFn close = nullptr;
    ViWriteFn write = nullptr;
    ViReadFn read = nullptr;
    ViFindRsrcFn findRsrc = nullptr;
    ViFindNextFn findNext = nullptr;
    ViGetAttributeFn getAttribute = nullptr;

    explicit VisaCalls(const platform::LoadedLibrary& library)
        : openDefaultRM(library.Find<ViOpenDefaultRMFn>("viOpenDefaultRM")),
          open(library.Find<ViOpenFn>("viOpen")), close(library.Find<ViCloseFn>("viClose")),
          write(library.Find<ViWriteFn>("viWrite")), read(library.Find<ViReadFn>("viRead")),
          findRsrc(library.Find<ViFindRsrcFn>("viFindRsrc")),
          findNext(library.Find<ViFindNextFn>("viFindNext")),
          getAttribute(library.Find<ViGetAttributeFn>("viGetAttribute")) {}
    // Covers just the functions Ask calls; the search and attribute functions are left out because
    // an identification does without them.
    bool identifies() const {
        return openDefaultRM != nullptr && open != nullptr && close != nullptr &&
               write != nullptr && read != nullptr;
    }
};

// VISA error statuses are negative, and the cast gives %x the unsigned value it expects with the
// same bits, such as 0xbfff0011 for VI_ERROR_RSRC_NFOUND.
unsigned Hex(ViStatus status) {
    return static_cast<unsigned>(status);
}

// printf into a string.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
Formatted(const char* format, ...) {
    // Longer text is cut to 511 characters, since vsnprintf keeps the last byte for the
    // terminator.
    char out[512];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(out, sizeof out, format, arguments);
    va_end(arguments);
    return out;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// A VISA version: major in bits 20 to 31, minor in bits 8 to 19, sub-minor in bits 0 to 7.
std::string Version(ViUInt32 version) {
    // For example, 0x00500800 gives 5, 8 and 0, so "5.8.0".
    return std::to_string(version >> 20) + "." + std::to_string((version >> 8) & 0xFFF) + "." +
           std::to_string(version & 0xFF);
}

// The reply's comma-separated fields into the answer's four.
void SplitFields(InstrumentAnswer& answer) {
    std::string* fields[] = {&answer.manufacturer, &answer.model, &answer.serial, &answer.firmware};
    std::size_t start = 0;
    // The last field searches for no comma and takes the rest, so "A,B,C,D,E" ends with firmware
    // "D,E". After a trailing comma start equals the reply's size, which substr accepts, and the
    // field becomes empty. Fields beyond the last comma found keep their empty default.
    for (std::size_t i = 0; i < std::size(fields) && start <= answer.reply.size(); ++i) {
        const std::size_t comma =
            i + 1 < std::size(fields) ? answer.reply.find(',', start) : std::string::npos;
        const std::size_t end = comma == std::string::npos ? answer.reply.size() : comma;
        *fields[i] = answer.reply.substr(start, end - start);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
}

// One identification, as the link's opening makes it: a resource manager session, the
// instrument's session, *IDN?, its wait, and the reply read and parsed.
void Ask(const VisaCalls& visa, InstrumentAnswer& answer) {
    // The verdict starts as NoAnswer, so the failure paths set only problem and status. Every path
    // after a successful open must close what it opened: a failed viOpen closes rm alone, and
    // write or read failures fall through to the two closes at the end.
    ViSession rm = 0;
    ViStatus status = visa.openDefaultRM(&rm);
    if (status < VI_SUCCESS) {
        answer.problem = Formatted(kCfgMsgOpenDefaultRM, Hex(status));
        answer.status = status;
        return;
    }
    ViSession vi = 0;
    status = visa.open(rm, answer.resource.c_str(), kCfgOpenAccessMode, kCfgOpenTimeout, &vi);
    if (status < VI_SUCCESS) {
        answer.problem = Formatted(kCfgMsgOpen, answer.resource.c_str(), Hex(status));
        answer.status = status;
        visa.close(rm);
        return;
    }
    ViUInt32 written = 0;
    status = visa.write(vi, reinterpret_cast<ViConstBuf>(kCfgCmdIdentify.bytes.data()),
                        static_cast<ViUInt32>(kCfgCmdIdentify.bytes.size()), &written);
    if (status < VI_SUCCESS) {
        answer.problem = Trimmed(Formatted(kCfgMsgIdnWrite, Hex(status)));
        answer.status = status;
    } else {
        // The instrument gets its full wait before the read; this blocks only the calling thread,
        // so other askers go on.
        platform::SleepUntil(std::chrono::steady_clock::now() +
                             std::chrono::milliseconds(kCfgCmdIdentify.waitMs));
        // The text is used without looking at count, so the zero fill is what ends it. This needs
        // kCfgReplyReadCount to stay below kCfgReplyBufferSize.
        char reply[kCfgReplyBufferSize] = {};
        ViUInt32 count = 0;
        status = visa.read(vi, reinterpret_cast<ViBuf>(reply), kCfgReplyReadCount, &count);
        if (status < VI_SUCCESS) {
            answer.problem = Trimmed(Formatted(kCfgMsgIdnRead, Hex(status)));
            answer.status = status;
        } else {
            // Stored and split before the scan, so that an Unparsed answer still shows what the
            // instrument said.
            answer.reply = Trimmed(reply);
            SplitFields(answer);
            CfgIdentification identification;
            // A partial match counts as unparsed: all kCfgIdnScanFields values must be converted
            // before any is copied to the answer.
            if (std::sscanf(reply, kCfgIdnScanFormat, &identification.major, &identification.minor,
                            &identification.hardware) != kCfgIdnScanFields) {
                answer.verdict = InstrumentVerdict::Unparsed;
                answer.problem = Trimmed(kCfgMsgIdnParse);
            } else {
                identification.parsed = true;
                answer.major = identification.major;
                answer.minor = identification.minor;
                answer.hardware = identification.hardware;
                answer.verdict = CfgRevisionAccepted(identification)
                                     ? InstrumentVerdict::Configurable
                                     : InstrumentVerdict::OldFirmware;
            }
        }
    }
    visa.close(vi);
    visa.close(rm);
}

// The whole answer for one resource: refused when another session holds it, else asked.
InstrumentAnswer Identify(const VisaCalls& visa, const std::string& resource) {
    InstrumentAnswer answer;
    answer.resource = resource;
    // The lock object lives until this function returns, so it outlasts the sessions that Ask
    // opens and closes.
    const SessionLock lock(resource);
    answer.controller = lock.controller();
    if (lock.state() != SessionLock::State::Held) {
        answer.verdict = InstrumentVerdict::InUse;
        answer.problem = lock.Refusal();
        return answer;
    }
    answer.abandoned = lock.abandoned();
    Ask(visa, answer);
    return answer;
}

} // namespace

// Prints the numbers in hexadecimal, which is where the letters come from: major 10, minor 7 and
// hardware 12 read "SW Ver A.7 HW Rev C". An answer that was not parsed would read as zeros.
std::string RevisionText(const InstrumentAnswer& answer) {
    char text[64];
    std::snprintf(text, sizeof text, "SW Ver %X.%X HW Rev %X", answer.major, answer.minor,
                  answer.hardware);
    return text;
}

VisaLibraryReport FindInstruments(const std::string& libraryName,
                                  std::vector<std::string>* resources) {
    // Cleared first, so that every early return leaves an empty list and not names from an earlier
    // search.
    resources->clear();
    VisaLibraryReport report;
    report.name = libraryName;
    const platform::LoadedLibrary library(libraryName);
    if (library.handle() == nullptr) {
        report.loadError = platform::SystemLibraryLoader().LastError();
        return report;
    }
    report.loaded = true;
    report.path = platform::LibraryPath(library.handle());
    for (const char* name : CfgVisaFunctionNames()) {
        if (library.Find<void*>(name) == nullptr) {
            report.missing.emplace_back(name);
        }
    }
    if (!report.missing.empty()) {
        return report;
    }

    // Reached only when no name in CfgVisaFunctionNames is missing. The calls below are not
    // checked for null, so each function used here must be on that list.
    const VisaCalls visa(library);
    ViSession rm = 0;
    const ViStatus status = visa.openDefaultRM(&rm);
    if (status < VI_SUCCESS) {
        // Info compares the start of this text to tell a failed resource manager from a failed
        // search; change both together.
        report.searchProblem = Formatted("viOpenDefaultRM returned 0x%x", Hex(status));
        return report;
    }
    char manufacturer[256] = {};
    // The attributes are optional: a failure leaves the field empty and the search goes on.
    if (visa.getAttribute(rm, kAttrRsrcManfName, manufacturer) >= VI_SUCCESS) {
        manufacturer[sizeof manufacturer - 1] = '\0';
        report.manufacturer = manufacturer;
    }
    ViUInt32 version = 0;
    if (visa.getAttribute(rm, kAttrRsrcImplVersion, &version) >= VI_SUCCESS) {
        report.version = Version(version);
    }

    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[VI_FIND_BUFLEN] = {};
    const ViStatus found = visa.findRsrc(rm, kGpibVxiPattern, &list, &count, name);
    // VI_ERROR_RSRC_NFOUND means that nothing matched, which is an empty list and not a problem.
    if (found < VI_SUCCESS && found != VI_ERROR_RSRC_NFOUND) {
        report.searchProblem = Formatted("viFindRsrc returned 0x%x", Hex(found));
    } else if (found >= VI_SUCCESS) {
        // viFindRsrc has already put the first match in name, so viFindNext is called from the
        // second on: a count of 3 takes two calls. If one fails, the names collected so far are
        // kept.
        for (ViUInt32 i = 0; i < count; ++i) {
            if (i > 0 && visa.findNext(list, name) < VI_SUCCESS) {
                break;
            }
            name[sizeof name - 1] = '\0';
            resources->emplace_back(name);
        }
        visa.close(list);
    }
    visa.close(rm);
    return report;
}

std::vector<InstrumentAnswer>
IdentifyInstruments(const std::string& libraryName, const std::vector<std::string>& resources,
                    const std::function<void(const InstrumentAnswer&)>& answer) {
    std::vector<InstrumentAnswer> answers(resources.size());
    const platform::LoadedLibrary library(libraryName);
    const VisaCalls visa(library);
    // Each resource still gets an answer, with the default verdict NoAnswer and status 0, because
    // no VISA call was made.
    if (library.handle() == nullptr || !visa.identifies()) {
        for (std::size_t i = 0; i < resources.size(); ++i) {
            answers[i].resource = resources[i];
            answers[i].problem = "the VISA library " + libraryName + " cannot be used";
            if (answer) {
                answer(answers[i]);
            }
        }
        return answers;
    }
    // Each asker takes the next resource until none is left; each answer has its own slot.
    std::atomic<std::size_t> next{0};
    // next++ hands out each index once, so no two threads write the same slot, and the vector is
    // not resized while they run. With 40 resources, 32 threads take one each and the other 8 go
    // to whichever finish first.
    const auto asker = [&] {
        for (std::size_t i = next++; i < resources.size(); i = next++) {
            answers[i] = Identify(visa, resources[i]);
            if (answer) {
                answer(answers[i]);
            }
        }
    };
    std::vector<std::thread> askers;
    const std::size_t count = std::min(resources.size(), kMaxAskers);
    // Room is reserved up front so that adding a thread does not have to grow the vector while
    // others are running.
    askers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            askers.emplace_back(asker);
        } catch (const std::system_error&) {
            break; // the askers already started take the rest
        }
    }
    // Runs the work on the calling thread when no thread could be started. With no resources it
    // returns at once.
    if (askers.empty()) {
        asker();
    }
    // The threads use visa, next and answers by reference, so all must end before these locals go
    // away.
    for (std::thread& thread : askers) {
        thread.join();
    }
    return answers;
}

} // namespace cli
