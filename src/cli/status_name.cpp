#include "cli/status_name.h"

#include "config/cfg_record.h"

namespace {

struct StatusText {
    int status;
    const char* name;
    const char* meaning;
};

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

const StatusText* Find(int status) {
    for (const StatusText& entry : kStatuses) {
        if (entry.status == status) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

const char* CfgStatusName(int status) {
    const StatusText* entry = Find(status);
    return entry != nullptr ? entry->name : "unknown status";
}

const char* CfgStatusMeaning(int status) {
    const StatusText* entry = Find(status);
    return entry != nullptr ? entry->meaning : "not a status of the record's setters";
}
