#include "cli/field_table.h"

#include "cli/status_name.h"
#include "config/cfg_accessors.h"
#include "controls/hex_text.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

namespace {

constexpr std::uint8_t kSecondaryOffBit = 0x80;   // modeFlags bit 7: multiple primary addressing
constexpr std::uint32_t kModeFlagsShown = 0xA0;   // addressing mode, transfer mode
constexpr std::uint32_t kCtlFlagsShown = 0x1F;    // bits 0 to 4
constexpr std::uint32_t kResetFlagsShown = 0x07;  // bits 0 to 2
constexpr std::uint32_t kProtocolShown = 0xE400;  // bits 15, 14, 13, 10
constexpr std::uint32_t kDebugMaskShown = 0x0FFF; // positions 0 to 11

// Positions of a table field: count entries, numbered from firstNumber in the name.
struct FieldRow {
    const char* sheet;
    const char* page;
    const char* label; // "%d" stands for the position's number
    int count;
    int firstNumber;
    std::string (*text)(const CfgRecord& record, int position);
    // Applies the field's setter with its own value to copy, a copy of record; null for the
    // fields whose setters refuse nothing.
    int (*check)(CfgRecord* copy, const CfgRecord& record, int position);
};

std::string Hex(std::uint32_t value) {
    return "0x" + ValueToHex(value);
}

std::string Dec(std::uint32_t value) {
    return std::to_string(value);
}

std::string OnOff(int on) {
    return on != 0 ? "on" : "off";
}

// A byte that should hold one of two values; anything else is shown as it is stored.
std::string Choice(std::uint8_t value, std::uint8_t first, const char* firstText,
                   std::uint8_t second, const char* secondText) {
    if (value == first) {
        return firstText;
    }
    if (value == second) {
        return secondText;
    }
    return "other (" + Hex(value) + ")";
}

std::string AddressList(std::uint32_t mask) {
    std::string text;
    for (int address = 0; address < 32; ++address) {
        if ((mask >> address) & 1U) {
            text += (text.empty() ? "" : " ") + std::to_string(address);
        }
    }
    return text.empty() ? "none" : text;
}

std::string AssignMode(const CfgRecord& r, int) {
    std::uint32_t mode = 0;
    CfgGetGpibAddrMode(&r, &mode);
    static constexpr const char* kModes[] = {"Default", "Set", "None"};
    return kModes[mode];
}

std::string AssignAddress(const CfgRecord& r, int) {
    std::uint32_t mode = 0;
    CfgGetGpibAddrMode(&r, &mode);
    return mode == CFG_GPIB_ADDR_SET ? Dec(r.gpibAddrAssign) : "-";
}

// Under multiple primary addressing the pages keep the primary address as it is stored; its
// range is judged as the setter judges it under secondary addressing.
int CheckPrimaryAddress(CfgRecord* copy, const CfgRecord& record, int) {
    copy->modeFlags = static_cast<std::uint8_t>(copy->modeFlags & ~kSecondaryOffBit);
    const int status = CfgSetGpibPrimaryAddr(copy, record.gpibPrimaryAddr);
    copy->modeFlags = record.modeFlags;
    return status;
}

int CheckAssignMode(CfgRecord* copy, const CfgRecord& record, int) {
    std::uint32_t mode = 0;
    CfgGetGpibAddrMode(&record, &mode);
    const std::uint8_t address =
        mode == CFG_GPIB_ADDR_SET ? record.gpibAddrAssign : kGpibAssignDefault;
    return CfgSetGpibAddrAssign(copy, static_cast<int>(mode), address);
}

// Check boxes of the Miscellaneous page: checked when the protocol register's bit is clear.
template <unsigned Bit> std::string ProtocolBit(const CfgRecord& r, int) {
    return OnOff(((r.protocolReg >> Bit) & 1U) == 0);
}

// Bits of a flag byte or word that no page shows.
template <typename T> std::string OtherBits(T value, std::uint32_t shownBits) {
    return Hex(static_cast<std::uint32_t>(value) & ~shownBits);
}

const FieldRow kRows[] = {
    {"General", "GPIB", "GPIB Mult. Addressing Mode", 1, 0,
     [](const CfgRecord& r, int) -> std::string {
         return CfgGetSecondaryAddressing(&r) != 0 ? "Secondary" : "Primary";
     },
     nullptr},
    {"General", "GPIB", "GPIB Primary Address", 1, 0,
     [](const CfgRecord& r, int) { return Dec(r.gpibPrimaryAddr); }, CheckPrimaryAddress},
    {"General", "GPIB", "GPIB Address Assignment Mode", 1, 0, AssignMode, CheckAssignMode},
    {"General", "GPIB", "GPIB Address", 1, 0, AssignAddress, nullptr},
    {"General", "GPIB", "GPIB Addresses To Avoid", 1, 0,
     [](const CfgRecord& r, int) { return AddressList(r.gpibAvoidMask); }, nullptr},

    {"General", "VXI", "Logical Address", 1, 0,
     [](const CfgRecord& r, int) { return Dec(r.logicalAddr); }, nullptr},
    {"General", "VXI", "Slot 0 Device", 1, 0,
     [](const CfgRecord& r, int) { return OnOff(CfgGetSlot0Device(&r)); }, nullptr},
    {"General", "VXI", "Default Slave Address", 1, 0,
     [](const CfgRecord& r, int) {
         return Choice(r.slaveAddrSpace, 2, "A24 Space", 3, "A32 Space");
     },
     nullptr},
    {"General", "VXI", "VXI Device Type", 1, 0,
     [](const CfgRecord& r, int) {
         return Choice(r.vxiDeviceClass, 2, "Message Based", 3, "Register Based");
     },
     nullptr},

    {"Advanced", "pSOS", "Region 1 Size", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.region1Size); },
     [](CfgRecord* c, const CfgRecord& r, int) { return CfgSetRegion1Size(c, r.region1Size); }},
    {"Advanced", "pSOS", "Max. no. of Processes", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.maxProcesses); },
     [](CfgRecord* c, const CfgRecord& r, int) { return CfgSetMaxProcesses(c, r.maxProcesses); }},
    {"Advanced", "pSOS", "Max. no. of Exchanges", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.maxExchanges); },
     [](CfgRecord* c, const CfgRecord& r, int) { return CfgSetMaxExchanges(c, r.maxExchanges); }},
    {"Advanced", "pSOS", "Max. no. of Msg. Buffers", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.maxMsgBuffers); },
     [](CfgRecord* c, const CfgRecord& r, int) { return CfgSetMaxMsgBuffers(c, r.maxMsgBuffers); }},
    {"Advanced", "pSOS", "Probe Parser Address", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.probeParserAddr); },
     [](CfgRecord* c, const CfgRecord& r, int) {
         return CfgSetProbeParserAddr(c, r.probeParserAddr);
     }},
    {"Advanced", "pSOS", "Disable Local Command Set", 1, 0,
     [](const CfgRecord& r, int) { return OnOff(CfgGetLocalCmdSetDisabled(&r)); }, nullptr},

    {"Advanced", "Code Instrument", "CI Global Block Base", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.ciGlobalBase); },
     [](CfgRecord* c, const CfgRecord& r, int) { return CfgSetCiGlobalBase(c, r.ciGlobalBase); }},
    {"Advanced", "Code Instrument", "No. of 4K Blocks", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.ciBlockCount); },
     [](CfgRecord* c, const CfgRecord& r, int) { return CfgSetCiBlockCount(c, r.ciBlockCount); }},
    {"Advanced", "Code Instrument", "DCI Inactive", 1, 0,
     [](const CfgRecord& r, int) { return Choice(r.dciInactive, 1, "on", 0, "off"); }, nullptr},
    {"Advanced", "Code Instrument", "User Defined CI Variable %d", 32, 0,
     [](const CfgRecord& r, int p) { return Hex(r.userCiVarAddr[p]); }, nullptr},
    {"Advanced", "Code Instrument", "Resident CI Base Address %d", 12, 0,
     [](const CfgRecord& r, int p) { return Hex(r.residentCiBase[p]); },
     [](CfgRecord* c, const CfgRecord& r, int p) {
         return CfgSetResidentCi(c, p, r.residentCiBase[p], CfgGetResidentCiDebug(&r, p));
     }},
    {"Advanced", "Code Instrument", "Resident CI Debug %d", 12, 0,
     [](const CfgRecord& r, int p) { return OnOff(CfgGetResidentCiDebug(&r, p)); }, nullptr},
    {"Advanced", "Code Instrument", "Resource Manager Time Out", 1, 0,
     [](const CfgRecord& r, int) { return Dec(r.rmTimeout); }, nullptr},
    {"Advanced", "Code Instrument", "A24 Space Base Address", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.a24Base); },
     [](CfgRecord* c, const CfgRecord& r, int) { return CfgSetA24Base(c, r.a24Base); }},
    {"Advanced", "Code Instrument", "A32 Space Base Address", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.a32Base); },
     [](CfgRecord* c, const CfgRecord& r, int) { return CfgSetA32Base(c, r.a32Base); }},

    {"Advanced", "Servant Area and DC Devices", "Servant Area Value", 1, 0,
     [](const CfgRecord& r, int) { return Dec(r.servantArea); }, nullptr},
    {"Advanced", "Servant Area and DC Devices",
     "Begin Normal Operations in Dynamically Configured Devices", 1, 0,
     [](const CfgRecord& r, int) { return OnOff(CfgGetDcBeginNormalOp(&r)); }, nullptr},
    {"Advanced", "Servant Area and DC Devices",
     "Starting Logical Addr. for Dynamically Configured Devices", 1, 0,
     [](const CfgRecord& r, int) { return Dec(r.dcStartLa); }, nullptr},

    {"Advanced", "Enable Resets and States", "Push Button to Assert SYSRESET*", 1, 0,
     [](const CfgRecord& r, int) { return OnOff(CfgGetButtonSysreset(&r)); }, nullptr},
    {"Advanced", "Enable Resets and States", "Push Button to Assert Local Reset", 1, 0,
     [](const CfgRecord& r, int) { return OnOff(CfgGetButtonLocalReset(&r)); }, nullptr},
    {"Advanced", "Enable Resets and States", "SYSRESET* to Assert Local Reset", 1, 0,
     [](const CfgRecord& r, int) { return OnOff(CfgGetSysresetLocalReset(&r)); }, nullptr},
    {"Advanced", "Enable Resets and States", "FAILED Device Reset Bit", 1, 0,
     [](const CfgRecord& r, int) { return OnOff(CfgGetFailedResetBit(&r)); }, nullptr},
    {"Advanced", "Enable Resets and States", "SYSFAIL Monitoring State", 1, 0,
     [](const CfgRecord& r, int) { return OnOff(CfgGetSysfailMonitor(&r)); }, nullptr},

    {"Advanced", "Miscellaneous", "Commander (CMDR)", 1, 0, ProtocolBit<15>, nullptr},
    {"Advanced", "Miscellaneous", "Signal Register", 1, 0, ProtocolBit<14>, nullptr},
    {"Advanced", "Miscellaneous", "Master", 1, 0, ProtocolBit<13>, nullptr},
    {"Advanced", "Miscellaneous", "Shared Memory", 1, 0, ProtocolBit<10>, nullptr},
    {"Advanced", "Miscellaneous", "Interrupt Level %d Handler", 7, 1,
     [](const CfgRecord& r, int p) { return Hex(r.intHandlerLa[p]); }, nullptr},
    {"Advanced", "Miscellaneous", "Transfer Mode", 1, 0,
     [](const CfgRecord& r, int) -> std::string {
         return CfgGetDmaTransfer(&r) != 0 ? "DMA" : "PIO";
     },
     nullptr},

    // What the controller keeps and no page shows, by the record's own names.
    {"Other", "Not on the pages", "cfgSignature", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.cfgSignature); }, nullptr},
    {"Other", "Not on the pages", "opaqueWord1", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.opaqueWord1); }, nullptr},
    {"Other", "Not on the pages", "opaqueWord2", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.opaqueWord2); }, nullptr},
    {"Other", "Not on the pages", "opaqueBytes %d", 3, 0,
     [](const CfgRecord& r, int p) { return Hex(r.opaqueBytes[p]); }, nullptr},
    {"Other", "Not on the pages", "opaqueByte", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.opaqueByte); }, nullptr},
    {"Other", "Not on the pages", "opaqueHalf1", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.opaqueHalf1); }, nullptr},
    {"Other", "Not on the pages", "opaqueHalf2", 1, 0,
     [](const CfgRecord& r, int) { return Hex(r.opaqueHalf2); }, nullptr},
    {"Other", "Not on the pages", "modeFlags, other bits", 1, 0,
     [](const CfgRecord& r, int) { return OtherBits(r.modeFlags, kModeFlagsShown); }, nullptr},
    {"Other", "Not on the pages", "ctlFlags, other bits", 1, 0,
     [](const CfgRecord& r, int) { return OtherBits(r.ctlFlags, kCtlFlagsShown); }, nullptr},
    {"Other", "Not on the pages", "resetFlags, other bits", 1, 0,
     [](const CfgRecord& r, int) { return OtherBits(r.resetFlags, kResetFlagsShown); }, nullptr},
    {"Other", "Not on the pages", "protocolReg, other bits", 1, 0,
     [](const CfgRecord& r, int) { return OtherBits(r.protocolReg, kProtocolShown); }, nullptr},
    {"Other", "Not on the pages", "residentCiDebugMask, other bits", 1, 0,
     [](const CfgRecord& r, int) { return OtherBits(r.residentCiDebugMask, kDebugMaskShown); },
     nullptr},
};

std::string Named(const char* label, int number) {
    std::string name = label;
    if (const std::size_t at = name.find("%d"); at != std::string::npos) {
        name.replace(at, 2, std::to_string(number));
    }
    return name;
}

} // namespace

std::vector<FieldText> DescribeFields(const CfgRecord& record) {
    std::vector<FieldText> fields;
    for (const FieldRow& row : kRows) {
        for (int position = 0; position < row.count; ++position) {
            fields.push_back({row.sheet, row.page, Named(row.label, position + row.firstNumber),
                              row.text(record, position)});
        }
    }
    return fields;
}

std::vector<FieldChange> DiffFields(const CfgRecord& before, const CfgRecord& after) {
    const std::vector<FieldText> old = DescribeFields(before);
    const std::vector<FieldText> now = DescribeFields(after);
    std::vector<FieldChange> changes;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i].value != now[i].value) {
            changes.push_back({old[i].page, old[i].name, old[i].value, now[i].value});
        }
    }
    return changes;
}

std::vector<FieldRefusal> CheckFields(const CfgRecord& record) {
    std::vector<FieldRefusal> refusals;
    for (const FieldRow& row : kRows) {
        if (row.check == nullptr) {
            continue;
        }
        for (int position = 0; position < row.count; ++position) {
            CfgRecord copy = record;
            const int status = row.check(&copy, record, position);
            std::string reason;
            if (status != CFG_OK) {
                reason = std::string(StatusName(status)) + ": " + StatusMeaning(status);
            } else if (const std::string stored = row.text(copy, position);
                       stored != row.text(record, position)) {
                reason = "the setter would store " + stored;
            }
            if (!reason.empty()) {
                refusals.push_back({row.page, Named(row.label, position + row.firstNumber),
                                    row.text(record, position), status, reason});
            }
        }
    }
    return refusals;
}

} // namespace cli
