// Every field of a configuration by name, grouped and shown as the pages show it, and the
// differences between two configurations field by field.
#pragma once

#include "config/cfg_record.h"

#include <string>
#include <vector>

namespace cli {

// One value as a page shows it: hex with 0x in front, decimal, on/off, or the choice's text.
struct FieldText {
    std::string sheet; // "General", "Advanced", or "Other" for what no page shows
    std::string page;  // "GPIB", "VXI", "pSOS", "Code Instrument", ...
    std::string name;  // the page's label, with the position for tables
    std::string value;
};

// All fields in page order; every bit of image bytes 0 to 251 shows in at least one of them.
std::vector<FieldText> DescribeFields(const CfgRecord& record);

struct FieldChange {
    std::string page;
    std::string name;
    std::string before;
    std::string after;
};

// The fields whose text differs, in page order.
std::vector<FieldChange> DiffFields(const CfgRecord& before, const CfgRecord& after);

// A field whose value the record's setter would not store as it is.
struct FieldRefusal {
    std::string page;
    std::string name;
    std::string value;  // as the record holds it
    int status;         // the setter's status; CFG_OK when it would store something else
    std::string reason; // the status's name and meaning, or what the setter would store
};

// Applies each field's setter, with the field's own value, to a copy of record as it stands,
// and reports every field that the setter refuses or would store as another value (what the
// setter does to other fields as a consequence is not judged).
std::vector<FieldRefusal> CheckFields(const CfgRecord& record);

// A field named and given a value from outside: the name as show prints it ("Code
// Instrument/Resource Manager Time Out", or the label alone when only one page has it; case
// and blanks do not count), the value as the page takes it (hex digits where the page's field
// is hex, a choice by its text, on or off for a check box).
struct FieldSetting {
    std::string name;
    std::string value;
};

// What applying settings to one configuration would do.
struct SettingPlan {
    std::vector<FieldChange> changes;  // every field that changes, consequences included
    std::vector<std::string> already;  // "page: name value", the fields that hold it already
    std::vector<std::string> refusals; // "page: name value: CFG_E_...: meaning"
    std::vector<std::string> unknown;  // names and values not understood
    std::vector<std::string> problems; // fields not settable by name
    std::vector<std::string> notes;    // values a setter took but stored otherwise, as pages do
};

// Applies settings to record through the setters, in the order the pages apply them (the
// table's order, whatever the order given). A setting that is refused or not understood
// changes nothing; the others still apply, and the plan says which is which.
SettingPlan ApplySettings(const std::vector<FieldSetting>& settings, CfgRecord* record);

} // namespace cli
