// The factory configuration of a new controller.
#pragma once

#include "cfg_record.h"

// Overwrites every field of record with the factory values of this build's memory size.
void CfgLoadFactoryDefaults(CfgRecord* record);
// The same for a given memory-size code 0 to 3.
void CfgLoadFactoryDefaultsFor(CfgRecord* record, int memSizeCode);
