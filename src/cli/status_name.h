// The names and meanings of the record accessors' status codes.
#pragma once

// "CFG_E_RANGE" for -6 and so on; "unknown status" for a code that is none of them.
const char* CfgStatusName(int status);
// What the status says, e.g. "value or index outside its range".
const char* CfgStatusMeaning(int status);
