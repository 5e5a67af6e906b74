// The VISA library this build binds and the GPIB-VXI instruments it lists, each identified
// with *IDN?. The identifications overlap: each instrument is asked from a thread of its own,
// through sessions of its own, so that the search takes about one identification's wait
// however many instruments answer. The link is not used: its session state is module-wide.
#pragma once

#include "link/visa.h"

#include <functional>
#include <string>
#include <vector>

namespace cli {

// Every GPIB-VXI instrument resource, in VISA's pattern language.
inline constexpr const char* kGpibVxiPattern = "GPIB-VXI?*INSTR";

// What the library is.
struct VisaLibraryReport {
    std::string name;                 // the file name asked for (e.g. libvisa.so)
    bool loaded = false;              // the loader found it
    std::string loadError;            // the loader's reason when it did not
    std::string path;                 // the file it resolved to
    std::vector<std::string> missing; // which of the ten functions it lacks
    std::string manufacturer;         // empty when it does not say
    std::string version;              // major.minor.sub-minor, empty when it does not say
    // Why no instrument could be searched for (the resource manager or the search failed);
    // empty when the search ran.
    std::string searchProblem;

    bool usable() const { return loaded && missing.empty(); }
};

// How an instrument answered.
enum class InstrumentVerdict {
    Configurable, // identified, firmware new enough
    OldFirmware,  // identified, firmware older than SW Ver A.7 HW Rev C
    NoAnswer,     // it could not be opened, or *IDN? could not be sent or read
    Unparsed,     // it answered something that is no identification of ours
    InUse         // another session holds it: it was not asked
};

struct InstrumentAnswer {
    std::string resource;
    // The controller's own name when the library resolved resource to another (an alias).
    std::string controller;
    // The lock's word on a last session that ended in configuration mode, empty when none.
    std::string abandoned;
    InstrumentVerdict verdict = InstrumentVerdict::NoAnswer;
    std::string reply; // the *IDN? reply as read, line end removed
    // The reply's four fields (manufacturer, model, serial, firmware), empty when absent.
    std::string manufacturer;
    std::string model;
    std::string serial;
    std::string firmware;
    unsigned major = 0; // software version major.minor and hardware revision, when parsed
    unsigned minor = 0;
    unsigned hardware = 0;
    // What went wrong for NoAnswer and Unparsed (the link's message for that step), and the
    // refusal for InUse.
    std::string problem;
    // The VISA status of the call that failed for NoAnswer, 0 when none failed.
    ViStatus status = 0;
};

// "SW Ver A.7 HW Rev C" for a parsed identification.
std::string RevisionText(const InstrumentAnswer& answer);

// Binds the library by file name, reports what it is and lists the GPIB-VXI instruments in
// *resources, in the library's order.
VisaLibraryReport FindInstruments(const std::string& libraryName,
                                  std::vector<std::string>* resources);

// Identifies each resource, all at once, each holding its session lock while it is asked;
// answer is called from the asking thread as each answer arrives (answer must be safe to call
// from several threads). Returns the answers in the order of resources.
std::vector<InstrumentAnswer>
IdentifyInstruments(const std::string& libraryName, const std::vector<std::string>& resources,
                    const std::function<void(const InstrumentAnswer&)>& answer = {});

} // namespace cli
