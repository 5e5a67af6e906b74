// What the link's own files share: the environment, the bound VISA functions and the formatting
// of messages. Not for use outside src/link.
#pragma once

#include "link/instrument_link.h"
#include "link/visa.h"
#include "platform/library.h"

#include <string>

// The functions found when VISA was bound, or all null. Only these are ever called; the other
// five names of the binding must merely be present.
struct CfgVisaFunctions {
    platform::LibraryLoader* loader = nullptr; // the loader that loaded g_hVisaLib
    ViOpenDefaultRMFn viOpenDefaultRM = nullptr;
    ViOpenFn viOpen = nullptr;
    ViCloseFn viClose = nullptr;
    ViWriteFn viWrite = nullptr;
    ViReadFn viRead = nullptr;
};

extern CfgVisaFunctions g_visa;

// The environment as last set.
const CfgLinkEnvironment& CfgLinkEnv();

// Tells the cause of a failure that shows no message of its own (see reportCause).
void CfgReportCause(const std::string& cause);

// Unloads the bound library, if any, and forgets the handle and the functions.
void CfgVisaUnload();

// printf into a string.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
CfgFormat(const char* format, ...);
