/*
 * Turns status codes into words from two constant tables, one for the record's setters and getters
 * and one for VISA. Each lookup walks its table and has a fallback for a code without a row. The
 * record's texts are returned as pointers to literals, while a VISA text is built anew for each
 * call because it names the resource.
 */
#include "cli/status_name.h"

#include "config/cfg_record.h"

#include <cstdio>

namespace cli {

namespace {

struct StatusText {
    int status;
    const char* name;
    const char* meaning;
};

// Searched by value, so the order of the rows does not matter. A new CFG_E_ code needs a row here,
// or it reads as "unknown status".
constexpr StatusText kStatuses[] = {
    {CFG_OK, "CFG_OK", "the operation was carried out"},
    {CFG_E_INVALID, "CFG_E_INVALID", "invalid mode or odd address"},
    {CFG_E_BOUNDARY, "CFG_E_BOUNDARY", "not on a 4 KiB boundary, or above the memory top"},
    {CFG_E_OVERLAP, "CFG_E_OVERLAP", "pSOS region 1 would overlap the CI global block"},
    {CFG_E_RANGE, "CFG_E_RANGE", "value or index outside its range"},
    {CFG_E_UNSPECIFIED, "CFG_E_UNSPECIFIED", "a required value is missing"},
    {CFG_E_MODE, "CFG_E_MODE", "not allowed under multiple primary addressing"},
    {CFG_E_AVOIDED, "CFG_E_AVOIDED", "the GPIB address is one to avoid"},
    {CFG_E_PROTOCOL_LOCKED, "CFG_E_PROTOCOL_LOCKED", "the protocol register is locked"},
    {CFG_E_NULL_RECORD, "CFG_E_NULL_RECORD", "no record"},
};

// Returns nullptr for a code without a row; both callers test for it.
const StatusText* Find(int status) {
    for (const StatusText& entry : kStatuses) {
        if (entry.status == status) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

// The pointer is to a string literal: it stays valid and must not be freed.
const char* StatusName(int status) {
    const StatusText* entry = Find(status);
    return entry != nullptr ? entry->name : "unknown status";
}

const char* StatusMeaning(int status) {
    const StatusText* entry = Find(status);
    return entry != nullptr ? entry->meaning : "not a status of the record's setters";
}

namespace {

// %s stands for the resource.
struct VisaStatusText {
    ViStatus status;
    const char* name;
    const char* meaning;
};

// Only the first %s of a meaning is replaced, so a row may hold one at most; a row without any is
// used as it stands.
constexpr VisaStatusText kVisaStatuses[] = {
    {VI_ERROR_SYSTEM_ERROR, "VI_ERROR_SYSTEM_ERROR", "the VISA library failed within itself"},
    {VI_ERROR_INV_OBJECT, "VI_ERROR_INV_OBJECT", "the session to %s is no longer valid"},
    {VI_ERROR_RSRC_NFOUND, "VI_ERROR_RSRC_NFOUND",
     "no instrument answers at %s; quillon info lists what the VISA library finds"},
    {VI_ERROR_INV_RSRC_NAME, "VI_ERROR_INV_RSRC_NAME",
     "%s is no VISA resource name; a controller is GPIB-VXI<board>::<logical address>::INSTR"},
    {VI_ERROR_TMO, "VI_ERROR_TMO", "%s did not answer in time; is it busy or switched off?"},
    {VI_ERROR_NSUP_ATTR, "VI_ERROR_NSUP_ATTR", "the VISA library does not know the attribute"},
    {VI_ERROR_BERR, "VI_ERROR_BERR", "a bus error on the way to %s"},
    {VI_ERROR_IO, "VI_ERROR_IO", "the transfer to or from %s failed; check its cable and power"},
    {VI_ERROR_NSUP_OPER, "VI_ERROR_NSUP_OPER", "%s does not support the operation"},
    {VI_ERROR_RSRC_BUSY, "VI_ERROR_RSRC_BUSY", "%s is held by another program"},
};

} // namespace

std::string ExplainVisaStatus(ViStatus status, const std::string& resource) {
    for (const VisaStatusText& entry : kVisaStatuses) {
        if (entry.status == status) {
            std::string meaning = entry.meaning;
            // A plain text replacement, not a printf format, so a percent sign in resource does no
            // harm. VI_ERROR_BERR for GPIB-VXI0::1::INSTR gives "VI_ERROR_BERR: a bus error on the
            // way to GPIB-VXI0::1::INSTR".
            if (const std::size_t at = meaning.find("%s"); at != std::string::npos) {
                meaning.replace(at, 2, resource);
            }
            return std::string(entry.name) + ": " + meaning;
        }
    }
    char hex[48];
    // The cast shows a negative status as its bit pattern: -1 reads "VISA status 0xffffffff".
    std::snprintf(hex, sizeof hex, "VISA status 0x%x", static_cast<unsigned>(status));
    return hex;
}

} // namespace cli
