// Binding the VISA library at run time.
#include "link/link_internal.h"
#include "link/session_state.h"

#include <array>
#include <cstddef>
#include <string>

CfgVisaFunctions g_visa;

namespace {

// The names that make a usable VISA library, looked up in this order. Only some of them are
// called, but a library that lacks any of them is not accepted.
enum VisaName : std::size_t {
    // Each value indexes both kVisaNames and the symbols found, so the two lists must change
    // together. The assertion below checks only the count; swapped names would still compile and
    // bind a call to the wrong function.
    kViFindRsrc,
    kViOpen,
    kViOpenDefaultRM,
    kViClose,
    kViGetAttribute,
    kViFindNext,
    kViIn8,
    kViIn16,
    kViWrite,
    kViRead,
    kVisaNameCount
};
static_assert(kVisaNameCount == kCfgVisaNameCount);

constexpr std::array<const char*, kVisaNameCount> kVisaNames = {
    "viFindRsrc", "viOpen", "viOpenDefaultRM", "viClose", "viGetAttribute",
    "viFindNext", "viIn8",  "viIn16",          "viWrite", "viRead",
};

// Nothing checks the conversion: Fn must match the exported function's real signature.
template <typename Fn> Fn As(void* symbol) {
    return reinterpret_cast<Fn>(symbol);
}

} // namespace

const std::array<const char*, kCfgVisaNameCount>& CfgVisaFunctionNames() {
    return kVisaNames;
}

// Returns 0 once the library is bound, or -1 after reporting the cause.
int CfgVisaLoad() {
    if (g_hVisaLib != nullptr) {
        return 0; // already bound for this session
    }
    platform::LibraryLoader* loader = CfgLinkEnv().loader;
    if (loader == nullptr) {
        loader = &platform::SystemLibraryLoader();
    }
    const std::string& name = CfgLinkEnv().visaLibraryName;
    platform::LibraryHandle library = loader->Load(name);
    if (library == nullptr) {
        const std::string reason = loader->LastError();
        CfgReportCause("cannot load the VISA library " + name +
                       (reason.empty() ? std::string() : ": " + reason));
        return -1;
    }
    std::array<void*, kVisaNameCount> found{};
    // All names are looked up before g_visa is touched, so a failure leaves the binding as it was.
    // A library without viIn8, for example, stops at i = 6 and is unloaded.
    for (std::size_t i = 0; i < kVisaNameCount; ++i) {
        found[i] = loader->FindSymbol(library, kVisaNames[i]);
        if (found[i] == nullptr) {
            loader->Unload(library);
            CfgReportCause("the VISA library " + name + " has no " + kVisaNames[i]);
            return -1;
        }
    }
    // Kept so that the handle goes back to the loader that produced it, even if the environment
    // names another one later.
    g_visa.loader = loader;
    g_visa.viOpenDefaultRM = As<ViOpenDefaultRMFn>(found[kViOpenDefaultRM]);
    g_visa.viOpen = As<ViOpenFn>(found[kViOpen]);
    g_visa.viClose = As<ViCloseFn>(found[kViClose]);
    g_visa.viWrite = As<ViWriteFn>(found[kViWrite]);
    g_visa.viRead = As<ViReadFn>(found[kViRead]);
    // Set last, because a non-null handle makes the next load return at once.
    g_hVisaLib = library;
    return 0;
}

// Close the VISA sessions before this, since it also clears the viClose pointer. A second call
// finds no handle and unloads nothing.
void CfgVisaUnload() {
    if (g_hVisaLib != nullptr && g_visa.loader != nullptr) {
        g_visa.loader->Unload(g_hVisaLib);
    }
    g_hVisaLib = nullptr;
    g_visa = CfgVisaFunctions{};
}
