/*
 * Shows, compares, checks and sets a configuration record by the names of its fields, driven by
 * one table. Each row of kRows holds a field's place and label, a function that writes its value
 * as text and, where it can be set by name, the kind of value and the setter. DescribeFields walks
 * the table, and DiffFields compares two such walks. CheckFields gives stored values back to their
 * setters on a copy. ApplySettings resolves names to rows, parses the values and runs the setters
 * in table order, so the order of the rows is part of the behaviour.
 */
#include "cli/field_table.h"

#include "cli/status_name.h"
#include "config/cfg_accessors.h"
#include "config/cfg_image.h"
#include "hextext/hex_text.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace cli {

namespace {

constexpr std::uint8_t kSecondaryOffBit = 0x80;   // modeFlags bit 7: multiple primary addressing
// 0xA0 is bits 7 and 5. This mask and the four below name the bits that have rows of their own in
// kRows; the "other bits" rows show the rest. When a bit gains or loses a row, its mask has to
// follow, or the bit is shown twice or not at all.
constexpr std::uint32_t kModeFlagsShown = 0xA0;   // addressing mode, transfer mode
constexpr std::uint32_t kCtlFlagsShown = 0x1F;    // bits 0 to 4
constexpr std::uint32_t kResetFlagsShown = 0x07;  // bits 0 to 2
// 0x8000 + 0x4000 + 0x2000 + 0x0400, the same four bits that the ProtocolBit rows use.
constexpr std::uint32_t kProtocolShown = 0xE400;  // bits 15, 14, 13, 10
// Twelve bits, one for each of the 12 "Resident CI Debug" positions.
constexpr std::uint32_t kDebugMaskShown = 0x0FFF; // positions 0 to 11

// How a field's value is written, as the page takes it.
enum class Kind {
    None,        // not settable by name
    Hex,         // hex digits, 0x in front or not
    Dec,         // decimal digits
    OnOff,       // a check box: on or off
    Choice,      // a radio group or combo: one of the texts of choices, by its index
    AddressList, // GPIB addresses 0 to 30 separated by blanks, or none
};

// The order of the texts in these lists matters: ParseChoice returns the index and the row's
// setter gets it as its argument. In the two-way lists index 1 is the setter's "on" case, so
// "Secondary" passes 1 to CfgSetSecondaryAddressing and "A24 Space" passes 1 to CfgSetSlaveA24.
// The index is not the stored byte, which for A24 is 2.
constexpr const char* kAddressingModes[] = {"Primary", "Secondary", nullptr};
// The index is cast straight to the mode in SetAssignMode, so this order has to stay that of
// kModes in AssignMode, which is indexed by the mode read from the record.
constexpr const char* kAssignModes[] = {"Default", "Set", "None", nullptr};
constexpr const char* kSlaveSpaces[] = {"A32 Space", "A24 Space", nullptr};
constexpr const char* kDeviceTypes[] = {"Register Based", "Message Based", nullptr};
constexpr const char* kTransferModes[] = {"PIO", "DMA", nullptr};

// How CheckFields judges the value a field holds.
enum class Check {
    None,     // not at all: the field's setter refuses nothing it can hold
    // Such a row needs a setter and a text that its own kind can parse again, since Checked sends
    // the shown text through ParseValue.
    BySetter, // its setter given the value as the field shows it
    Own,      // a check of its own
};

// Positions of a table field: count entries, numbered from firstNumber in the name.
struct FieldRow {
    // ApplySettings compares this with "Other" to choose its message for a field that cannot be
    // set.
    const char* sheet;
    const char* page;
    const char* label; // "%d" stands for the position's number
    // Positions run from 0 to count - 1 in the functions below, whatever number the name shows.
    // With firstNumber 1, "Interrupt Level 3 Handler" is position 2.
    int count = 1;
    int firstNumber = 0;
    std::string (*text)(const CfgRecord& record, int position);
    // Settable by name: the value's kind, the choices' texts and the setter.
    Kind kind = Kind::None;
    // Ends with a null pointer, which is how ParseChoice finds the end; needed for Kind::Choice
    // only.
    const char* const* choices = nullptr;
    // Returns CFG_OK or the status of the refusal. A row without a setter is shown and compared,
    // but ApplySettings turns down a new value for it.
    int (*set)(CfgRecord* record, int position, std::uint32_t value) = nullptr;
    Check check = Check::None;
    // For Check::Own: applies the field's setter with its own value to copy, a copy of record.
    int (*ownCheck)(CfgRecord* copy, const CfgRecord& record, int position) = nullptr;
};

// Keeps the stored address only when the mode was Set and stays Set; in every other case the
// default goes to the setter. Because CheckFields runs this with the mode the record already has,
// a record in mode Set gets its stored address judged here, and the "GPIB Address" row needs no
// check of its own.
int SetAssignMode(CfgRecord* r, int, std::uint32_t mode) {
    std::uint32_t old = 0;
    CfgGetGpibAddrMode(r, &old);
    const std::uint8_t address = mode == CFG_GPIB_ADDR_SET && old == CFG_GPIB_ADDR_SET
                                     ? r->gpibAddrAssign
                                     : kGpibAssignDefault;
    return CfgSetGpibAddrAssign(r, static_cast<int>(mode), address);
}

// The address is taken as the page takes it: only in mode Set.
int SetAssignAddress(CfgRecord* r, int, std::uint32_t address) {
    std::uint32_t mode = 0;
    CfgGetGpibAddrMode(r, &mode);
    // Tested before the cast below, which would otherwise turn 261 into 5 and store a wrong
    // address without a word.
    if (address > 0xFF) {
        return CFG_E_RANGE;
    }
    // The mode is read from the record as it is at this moment. The mode's row stands before the
    // address's row in kRows, so settings that ask for mode Set and an address work in whichever
    // order they are given.
    if (mode != CFG_GPIB_ADDR_SET) {
        return CFG_E_MODE;
    }
    return CfgSetGpibAddrAssign(r, CFG_GPIB_ADDR_SET, static_cast<std::uint8_t>(address));
}

// A Miscellaneous check box on clears its protocol register bit.
template <unsigned Bit> int SetProtocolBit(CfgRecord* r, int, std::uint32_t on) {
    // The logic is inverted: for bit 13 the mask is 0x2000, "on" stores the register with that bit
    // cleared and "off" stores it set. The other bits pass through unchanged. ProtocolBit reads
    // with the same inversion, and the two have to agree.
    const auto mask = static_cast<std::uint16_t>(1U << Bit);
    const auto value =
        static_cast<std::uint16_t>(on != 0 ? (r->protocolReg & ~mask) : (r->protocolReg | mask));
    return CfgSetProtocolReg(r, value);
}

// ParseHex takes this prefix off again, so a shown value can be given back as a setting.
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
    // The text for any other byte is one that ParseChoice does not take. A settings file that
    // repeats it still counts as already so, because ApplySettings compares texts before it
    // parses.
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
    // Goes over all 32 bits, so a stored bit 31 is shown as 31 although ParseAddressList stops at
    // 30. The mask 0x22 has bits 1 and 5 and gives "1 5".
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
    // Indexed by the mode itself, without a bounds test; a further mode needs its text here and in
    // kAssignModes.
    static constexpr const char* kModes[] = {"Default", "Set", "None"};
    return kModes[mode];
}

std::string AssignAddress(const CfgRecord& r, int) {
    std::uint32_t mode = 0;
    CfgGetGpibAddrMode(&r, &mode);
    // Outside mode Set the field shows "-", which is not a decimal number: a setting of "-" passes
    // only where the field already shows it.
    return mode == CFG_GPIB_ADDR_SET ? Dec(r.gpibAddrAssign) : "-";
}

// Under multiple primary addressing the pages keep the primary address as it is stored; its
// range is judged as the setter judges it under secondary addressing.
int CheckPrimaryAddress(CfgRecord* copy, const CfgRecord& record, int) {
    // Only the copy is switched to secondary addressing, so that the setter applies that mode's
    // range to the stored address.
    copy->modeFlags = static_cast<std::uint8_t>(copy->modeFlags & ~kSecondaryOffBit);
    const int status = CfgSetGpibPrimaryAddr(copy, record.gpibPrimaryAddr);
    // Put back before returning, so that the copy differs from the record only by what the setter
    // did to the address.
    copy->modeFlags = record.modeFlags;
    return status;
}

// Check boxes of the Miscellaneous page: checked when the protocol register's bit is clear.
template <unsigned Bit> std::string ProtocolBit(const CfgRecord& r, int) {
    return OnOff(((r.protocolReg >> Bit) & 1U) == 0);
}

// Bits of a flag byte or word that no page shows.
template <typename T> std::string OtherBits(T value, std::uint32_t shownBits) {
    // For example, a protocol register of 0xE403 with the shown bits 0xE400 leaves 0x3. A
    // difference in bits without a row of their own thus still reaches DiffFields.
    return Hex(static_cast<std::uint32_t>(value) & ~shownBits);
}

// The order of the rows is the order of the output and the order in which ApplySettings runs the
// setters, so a field that another depends on has to come first, as the assignment mode does
// before its address. Rows without a kind and a setter are for display and comparison. The
// functions are plain pointers, so the lambdas cannot capture anything; what they need comes in as
// the record and the position.
const FieldRow kRows[] = {
    {.sheet = "General",
     .page = "GPIB",
     .label = "GPIB Mult. Addressing Mode",
     .text = [](const CfgRecord& r, int) -> std::string {
         return CfgGetSecondaryAddressing(&r) != 0 ? "Secondary" : "Primary";
     },
     .kind = Kind::Choice,
     .choices = kAddressingModes,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetSecondaryAddressing(r, static_cast<int>(v)); }},
    {.sheet = "General",
     .page = "GPIB",
     .label = "GPIB Primary Address",
     .text = [](const CfgRecord& r, int) { return Dec(r.gpibPrimaryAddr); },
     .kind = Kind::Dec,
     .set =
         [](CfgRecord* r, int, std::uint32_t v) {
             // The parser lets through any decimal number of up to 9 digits, so the range of a
             // one-byte field is tested here before the cast: 256 would otherwise be stored as 0.
             // The other one-byte fields do the same.
             return v > 0xFF ? CFG_E_RANGE : CfgSetGpibPrimaryAddr(r, static_cast<std::uint8_t>(v));
         },
     .check = Check::Own,
     .ownCheck = CheckPrimaryAddress},
    {.sheet = "General",
     .page = "GPIB",
     .label = "GPIB Address Assignment Mode",
     .text = AssignMode,
     .kind = Kind::Choice,
     .choices = kAssignModes,
     .set = SetAssignMode,
     .check = Check::BySetter},
    {.sheet = "General",
     .page = "GPIB",
     .label = "GPIB Address",
     .text = AssignAddress,
     .kind = Kind::Dec,
     .set = SetAssignAddress},
    {.sheet = "General",
     .page = "GPIB",
     .label = "GPIB Addresses To Avoid",
     .text = [](const CfgRecord& r, int) { return AddressList(r.gpibAvoidMask); },
     .kind = Kind::AddressList,
     .set = [](CfgRecord* r, int, std::uint32_t v) { return CfgSetGpibAvoidMask(r, v); }},

    {.sheet = "General",
     .page = "VXI",
     .label = "Logical Address",
     .text = [](const CfgRecord& r, int) { return Dec(r.logicalAddr); },
     .kind = Kind::Dec,
     .set =
         [](CfgRecord* r, int, std::uint32_t v) {
             return v > 0xFF ? CFG_E_RANGE : CfgSetLogicalAddr(r, static_cast<std::uint8_t>(v));
         }},
    {.sheet = "General",
     .page = "VXI",
     .label = "Slot 0 Device",
     .text = [](const CfgRecord& r, int) { return OnOff(CfgGetSlot0Device(&r)); },
     .kind = Kind::OnOff,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetSlot0Device(r, static_cast<int>(v)); }},
    {.sheet = "General",
     .page = "VXI",
     .label = "Default Slave Address",
     .text = [](const CfgRecord& r,
                int) { return Choice(r.slaveAddrSpace, 2, "A24 Space", 3, "A32 Space"); },
     .kind = Kind::Choice,
     .choices = kSlaveSpaces,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetSlaveA24(r, static_cast<int>(v)); }},
    {.sheet = "General",
     .page = "VXI",
     .label = "VXI Device Type",
     .text = [](const CfgRecord& r,
                int) { return Choice(r.vxiDeviceClass, 2, "Message Based", 3, "Register Based"); },
     .kind = Kind::Choice,
     .choices = kDeviceTypes,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetMessageBased(r, static_cast<int>(v)); }},

    {.sheet = "Advanced",
     .page = "pSOS",
     .label = "Region 1 Size",
     .text = [](const CfgRecord& r, int) { return Hex(r.region1Size); },
     .kind = Kind::Hex,
     .set = [](CfgRecord* r, int, std::uint32_t v) { return CfgSetRegion1Size(r, v); },
     .check = Check::BySetter},
    {.sheet = "Advanced",
     .page = "pSOS",
     .label = "Max. no. of Processes",
     .text = [](const CfgRecord& r, int) { return Hex(r.maxProcesses); },
     .kind = Kind::Hex,
     .set =
         [](CfgRecord* r, int, std::uint32_t v) {
             // The same guard for a 16-bit field: 0x10000 would become 0 in the cast.
             return v > 0xFFFF ? CFG_E_RANGE : CfgSetMaxProcesses(r, static_cast<std::uint16_t>(v));
         },
     .check = Check::BySetter},
    {.sheet = "Advanced",
     .page = "pSOS",
     .label = "Max. no. of Exchanges",
     .text = [](const CfgRecord& r, int) { return Hex(r.maxExchanges); },
     .kind = Kind::Hex,
     .set =
         [](CfgRecord* r, int, std::uint32_t v) {
             return v > 0xFFFF ? CFG_E_RANGE : CfgSetMaxExchanges(r, static_cast<std::uint16_t>(v));
         },
     .check = Check::BySetter},
    {.sheet = "Advanced",
     .page = "pSOS",
     .label = "Max. no. of Msg. Buffers",
     .text = [](const CfgRecord& r, int) { return Hex(r.maxMsgBuffers); },
     .kind = Kind::Hex,
     .set =
         [](CfgRecord* r, int, std::uint32_t v) {
             return v > 0xFFFF ? CFG_E_RANGE
                               : CfgSetMaxMsgBuffers(r, static_cast<std::uint16_t>(v));
         },
     .check = Check::BySetter},
    {.sheet = "Advanced",
     .page = "pSOS",
     .label = "Probe Parser Address",
     .text = [](const CfgRecord& r, int) { return Hex(r.probeParserAddr); },
     .kind = Kind::Hex,
     .set = [](CfgRecord* r, int, std::uint32_t v) { return CfgSetProbeParserAddr(r, v); },
     .check = Check::BySetter},
    {.sheet = "Advanced",
     .page = "pSOS",
     .label = "Disable Local Command Set",
     .text = [](const CfgRecord& r, int) { return OnOff(CfgGetLocalCmdSetDisabled(&r)); },
     .kind = Kind::OnOff,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetLocalCmdSetDisabled(r, static_cast<int>(v)); }},

    {.sheet = "Advanced",
     .page = "Code Instrument",
     .label = "CI Global Block Base",
     .text = [](const CfgRecord& r, int) { return Hex(r.ciGlobalBase); },
     .kind = Kind::Hex,
     .set = [](CfgRecord* r, int, std::uint32_t v) { return CfgSetCiGlobalBase(r, v); },
     .check = Check::BySetter},
    {.sheet = "Advanced",
     .page = "Code Instrument",
     .label = "No. of 4K Blocks",
     .text = [](const CfgRecord& r, int) { return Hex(r.ciBlockCount); },
     .kind = Kind::Hex,
     .set =
         [](CfgRecord* r, int, std::uint32_t v) {
             return v > 0xFFFF ? CFG_E_RANGE : CfgSetCiBlockCount(r, static_cast<std::uint16_t>(v));
         },
     .check = Check::BySetter},
    {.sheet = "Advanced",
     .page = "Code Instrument",
     .label = "DCI Inactive",
     .text = [](const CfgRecord& r, int) { return Choice(r.dciInactive, 1, "on", 0, "off"); }},
    {.sheet = "Advanced",
     .page = "Code Instrument",
     .label = "User Defined CI Variable %d",
     .count = 32,
     .text = [](const CfgRecord& r, int p) { return Hex(r.userCiVarAddr[p]); },
     .kind = Kind::Hex,
     .set = [](CfgRecord* r, int p, std::uint32_t v) { return CfgSetUserCiVarAddr(r, p, v); }},
    {.sheet = "Advanced",
     .page = "Code Instrument",
     .label = "Resident CI Base Address %d",
     .count = 12,
     .text = [](const CfgRecord& r, int p) { return Hex(r.residentCiBase[p]); },
     .kind = Kind::Hex,
     .set = [](CfgRecord* r, int p,
               std::uint32_t v) { return CfgSetResidentCi(r, p, v, CfgGetResidentCiDebug(r, p)); },
     .check = Check::BySetter},
    {.sheet = "Advanced",
     .page = "Code Instrument",
     .label = "Resident CI Debug %d",
     .count = 12,
     .text = [](const CfgRecord& r, int p) { return OnOff(CfgGetResidentCiDebug(&r, p)); },
     .kind = Kind::OnOff,
     .set =
         [](CfgRecord* r, int p, std::uint32_t v) {
             // Base and debug flag of a position go through one setter, so the stored base is
             // passed along unchanged. The row for the base does the reverse and passes the
             // current debug flag; without that, setting one would overwrite the other.
             return CfgSetResidentCi(r, p, r->residentCiBase[p], static_cast<int>(v));
         }},
    {.sheet = "Advanced",
     .page = "Code Instrument",
     .label = "Resource Manager Time Out",
     .text = [](const CfgRecord& r, int) { return Dec(r.rmTimeout); },
     .kind = Kind::Dec,
     .set =
         [](CfgRecord* r, int, std::uint32_t v) {
             return v > 0xFFFF ? CFG_E_RANGE : CfgSetRmTimeout(r, static_cast<std::uint16_t>(v));
         }},
    {.sheet = "Advanced",
     .page = "Code Instrument",
     .label = "A24 Space Base Address",
     .text = [](const CfgRecord& r, int) { return Hex(r.a24Base); },
     .kind = Kind::Hex,
     .set = [](CfgRecord* r, int, std::uint32_t v) { return CfgSetA24Base(r, v); },
     .check = Check::BySetter},
    {.sheet = "Advanced",
     .page = "Code Instrument",
     .label = "A32 Space Base Address",
     .text = [](const CfgRecord& r, int) { return Hex(r.a32Base); },
     .kind = Kind::Hex,
     .set = [](CfgRecord* r, int, std::uint32_t v) { return CfgSetA32Base(r, v); },
     .check = Check::BySetter},

    {.sheet = "Advanced",
     .page = "Servant Area and DC Devices",
     .label = "Servant Area Value",
     .text = [](const CfgRecord& r, int) { return Dec(r.servantArea); },
     .kind = Kind::Dec,
     .set =
         [](CfgRecord* r, int, std::uint32_t v) {
             return v > 0xFF ? CFG_E_RANGE : CfgSetServantArea(r, static_cast<std::uint8_t>(v));
         }},
    {.sheet = "Advanced",
     .page = "Servant Area and DC Devices",
     .label = "Begin Normal Operations in Dynamically Configured Devices",
     .text = [](const CfgRecord& r, int) { return OnOff(CfgGetDcBeginNormalOp(&r)); },
     .kind = Kind::OnOff,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetDcBeginNormalOp(r, static_cast<int>(v)); }},
    {.sheet = "Advanced",
     .page = "Servant Area and DC Devices",
     .label = "Starting Logical Addr. for Dynamically Configured Devices",
     .text = [](const CfgRecord& r, int) { return Dec(r.dcStartLa); },
     .kind = Kind::Dec,
     .set =
         [](CfgRecord* r, int, std::uint32_t v) {
             return v > 0xFF ? CFG_E_RANGE : CfgSetDcStartLa(r, static_cast<std::uint8_t>(v));
         }},

    {.sheet = "Advanced",
     .page = "Enable Resets and States",
     .label = "Push Button to Assert SYSRESET*",
     .text = [](const CfgRecord& r, int) { return OnOff(CfgGetButtonSysreset(&r)); },
     .kind = Kind::OnOff,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetButtonSysreset(r, static_cast<int>(v)); }},
    {.sheet = "Advanced",
     .page = "Enable Resets and States",
     .label = "Push Button to Assert Local Reset",
     .text = [](const CfgRecord& r, int) { return OnOff(CfgGetButtonLocalReset(&r)); },
     .kind = Kind::OnOff,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetButtonLocalReset(r, static_cast<int>(v)); }},
    {.sheet = "Advanced",
     .page = "Enable Resets and States",
     .label = "SYSRESET* to Assert Local Reset",
     .text = [](const CfgRecord& r, int) { return OnOff(CfgGetSysresetLocalReset(&r)); },
     .kind = Kind::OnOff,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetSysresetLocalReset(r, static_cast<int>(v)); }},
    {.sheet = "Advanced",
     .page = "Enable Resets and States",
     .label = "FAILED Device Reset Bit",
     .text = [](const CfgRecord& r, int) { return OnOff(CfgGetFailedResetBit(&r)); },
     .kind = Kind::OnOff,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetFailedResetBit(r, static_cast<int>(v)); }},
    {.sheet = "Advanced",
     .page = "Enable Resets and States",
     .label = "SYSFAIL Monitoring State",
     .text = [](const CfgRecord& r, int) { return OnOff(CfgGetSysfailMonitor(&r)); },
     .kind = Kind::OnOff,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetSysfailMonitor(r, static_cast<int>(v)); }},

    {.sheet = "Advanced",
     .page = "Miscellaneous",
     .label = "Commander (CMDR)",
     .text = ProtocolBit<15>,
     .kind = Kind::OnOff,
     .set = SetProtocolBit<15>},
    {.sheet = "Advanced",
     .page = "Miscellaneous",
     .label = "Signal Register",
     .text = ProtocolBit<14>,
     .kind = Kind::OnOff,
     .set = SetProtocolBit<14>},
    {.sheet = "Advanced",
     .page = "Miscellaneous",
     .label = "Master",
     .text = ProtocolBit<13>,
     .kind = Kind::OnOff,
     .set = SetProtocolBit<13>},
    {.sheet = "Advanced",
     .page = "Miscellaneous",
     .label = "Shared Memory",
     .text = ProtocolBit<10>,
     .kind = Kind::OnOff,
     .set = SetProtocolBit<10>},
    {.sheet = "Advanced",
     .page = "Miscellaneous",
     .label = "Interrupt Level %d Handler",
     .count = 7,
     .firstNumber = 1,
     .text = [](const CfgRecord& r, int p) { return Hex(r.intHandlerLa[p]); },
     .kind = Kind::Hex,
     .set =
         [](CfgRecord* r, int p, std::uint32_t v) {
             // p counts from 0 while the name counts from 1, so level 7 is p = 6.
             return v > 0xFF ? CFG_E_RANGE : CfgSetIntHandlerLa(r, p, static_cast<std::uint8_t>(v));
         }},
    {.sheet = "Advanced",
     .page = "Miscellaneous",
     .label = "Transfer Mode",
     .text = [](const CfgRecord& r, int) -> std::string {
         return CfgGetDmaTransfer(&r) != 0 ? "DMA" : "PIO";
     },
     .kind = Kind::Choice,
     .choices = kTransferModes,
     .set = [](CfgRecord* r, int,
               std::uint32_t v) { return CfgSetDmaTransfer(r, static_cast<int>(v)); }},

    // What the controller keeps and no page shows, by the record's own names.
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "cfgSignature",
     .text = [](const CfgRecord& r, int) { return Hex(r.cfgSignature); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "opaqueWord1",
     .text = [](const CfgRecord& r, int) { return Hex(r.opaqueWord1); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "opaqueWord2",
     .text = [](const CfgRecord& r, int) { return Hex(r.opaqueWord2); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "opaqueBytes %d",
     .count = 3,
     .text = [](const CfgRecord& r, int p) { return Hex(r.opaqueBytes[p]); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "opaqueByte",
     .text = [](const CfgRecord& r, int) { return Hex(r.opaqueByte); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "opaqueHalf1",
     .text = [](const CfgRecord& r, int) { return Hex(r.opaqueHalf1); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "opaqueHalf2",
     .text = [](const CfgRecord& r, int) { return Hex(r.opaqueHalf2); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "modeFlags, other bits",
     .text = [](const CfgRecord& r, int) { return OtherBits(r.modeFlags, kModeFlagsShown); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "ctlFlags, other bits",
     .text = [](const CfgRecord& r, int) { return OtherBits(r.ctlFlags, kCtlFlagsShown); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "resetFlags, other bits",
     .text = [](const CfgRecord& r, int) { return OtherBits(r.resetFlags, kResetFlagsShown); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "protocolReg, other bits",
     .text = [](const CfgRecord& r, int) { return OtherBits(r.protocolReg, kProtocolShown); }},
    {.sheet = "Other",
     .page = "Not on the pages",
     .label = "residentCiDebugMask, other bits",
     .text = [](const CfgRecord& r,
                int) { return OtherBits(r.residentCiDebugMask, kDebugMaskShown); }},

};

// Replaces the first "%d" only; a label without one comes back as it is, whatever the number.
std::string Named(const char* label, int number) {
    std::string name = label;
    if (const std::size_t at = name.find("%d"); at != std::string::npos) {
        name.replace(at, 2, std::to_string(number));
    }
    return name;
}

} // namespace

// Walks rows and positions in a fixed order that does not depend on the record, so two results
// have the same length and the same field at each index.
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

// Works on the shown texts, not on the record's bytes: a change is reported when it alters the
// text of some field.
std::vector<FieldChange> DiffFields(const CfgRecord& before, const CfgRecord& after) {
    const std::vector<FieldText> old = DescribeFields(before);
    const std::vector<FieldText> now = DescribeFields(after);
    std::vector<FieldChange> changes;
    // Pairing by index is right because both lists come from the same walk over kRows.
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i].value != now[i].value) {
            changes.push_back({old[i].page, old[i].name, old[i].value, now[i].value});
        }
    }
    return changes;
}

namespace {

// Lower case, blanks collapsed, none at either end: how names are compared.
std::string Folded(std::string_view text) {
    // Worked example: "  Page  /  Label " becomes "page / label" in the first loop and after the
    // trailing blank is dropped, then "page/ label", then "page/label". Values go through the same
    // folding, which is why the parsers below expect lower case and single blanks.
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            // The test for an empty result drops leading blanks; the test of the last character
            // turns a run of them into one.
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    // "Page / Label" as "Page/Label".
    for (std::size_t at = out.find(" /"); at != std::string::npos; at = out.find(" /")) {
        // Removes the blank and leaves the slash. Each pass shortens the text, so the search ends.
        out.erase(at, 1);
    }
    for (std::size_t at = out.find("/ "); at != std::string::npos; at = out.find("/ ")) {
        out.erase(at + 1, 1);
    }
    return out;
}

// One position of one row.
struct FieldRef {
    // Points into kRows, which lives as long as the program.
    const FieldRow* row;
    int position;
    std::string name; // the label with its number
};

// The same walk as DescribeFields. The index in this list serves ApplySettings as the field's
// identity and as its place in the order of application.
std::vector<FieldRef> AllFields() {
    std::vector<FieldRef> fields;
    for (const FieldRow& row : kRows) {
        for (int position = 0; position < row.count; ++position) {
            fields.push_back({&row, position, Named(row.label, position + row.firstNumber)});
        }
    }
    return fields;
}

// The least number of single-character insertions, deletions and replacements that turn a into b,
// kept in one row of the usual table. After step i, row[j] is the distance between the first i
// characters of a and the first j of b. For "on" and "off" the row goes from 0 1 2 3 to 1 0 1 2
// and then 2 1 1 2, so the result is 2.
std::size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Saved before the cell is overwritten: it is the diagonal neighbour of the next
            // column.
            const std::size_t above = row[j];
            // The three candidates are a deletion, an insertion, and a replacement that costs
            // nothing when the characters are equal.
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0U : 1U)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The field a name means; nullptr with *problem for a name that is none or more than one.
const FieldRef* Resolve(const std::vector<FieldRef>& fields, const std::string& name,
                        std::string* problem) {
    // Both sides are folded, so case and extra blanks in the given name do not matter.
    const std::string wanted = Folded(name);
    std::vector<const FieldRef*> matches;
    for (const FieldRef& field : fields) {
        const std::string label = Folded(field.name);
        // A field answers to its label alone or to "page/label"; the longer form tells apart a
        // label that stands on several pages.
        if (wanted == label || wanted == Folded(std::string(field.row->page) + "/" + field.name)) {
            matches.push_back(&field);
        }
    }
    if (matches.size() == 1) {
        // The pointer goes into the caller's vector, which must stay unchanged while the pointer
        // is in use. ApplySettings computes the index from it.
        return matches[0];
    }
    if (matches.size() > 1) {
        *problem = "\"" + name + "\" is on more than one page:";
        for (const FieldRef* match : matches) {
            *problem += " \"" + std::string(match->row->page) + "/" + match->name + "\"";
        }
        return nullptr;
    }
    // The nearest names, by their label or their whole name, whichever is closer.
    std::vector<std::pair<std::size_t, std::string>> near;
    for (const FieldRef& field : fields) {
        const std::string whole = std::string(field.row->page) + "/" + field.name;
        near.emplace_back(
            std::min(Distance(wanted, Folded(field.name)), Distance(wanted, Folded(whole))), whole);
    }
    // Sorts by distance and then by name, so equally near fields come in alphabetical order. The
    // lines below read the first three entries without a size test, which relies on kRows giving
    // at least three fields. With distances 1, 3 and 4, the first two are named: the third is more
    // than 2 beyond the nearest.
    std::sort(near.begin(), near.end());
    *problem = "no field is called \"" + name + "\"; the nearest: \"" + near[0].second + "\"";
    // Others only when about as near as the nearest.
    for (std::size_t i = 1; i < 3 && near[i].first <= near[0].first + 2; ++i) {
        *problem += ", \"" + near[i].second + "\"";
    }
    return nullptr;
}

// Hex digits, 0x in front or not.
bool ParseHex(std::string_view digits, std::uint32_t* value, std::string* problem) {
    // The prefix goes only when something follows it. A bare "0x" keeps its x and fails the digit
    // test below.
    if (digits.size() > 2 && digits.substr(0, 2) == "0x") {
        digits.remove_prefix(2);
    }
    // Eight hex digits are exactly 32 bits, so the conversion cannot overflow. On failure *problem
    // says what the field takes, worded to follow "takes " in ApplySettings; the other parsers do
    // the same.
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        *problem = "a hex number of at most 8 digits";
        return false;
    }
    *value = static_cast<std::uint32_t>(std::stoul(std::string(digits), nullptr, 16));
    return true;
}

bool ParseDec(const std::string& digits, std::uint32_t* value, std::string* problem) {
    // Nine digits reach 999999999, which fits in 32 bits, where ten might not. Leading zeros count
    // towards the limit. The field's own range is left to its setter.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        *problem = "a decimal number";
        return false;
    }
    *value = static_cast<std::uint32_t>(std::stoul(digits));
    return true;
}

bool ParseOnOff(const std::string& word, std::uint32_t* value, std::string* problem) {
    if (word == "on" || word == "off") {
        *value = word == "on" ? 1 : 0;
        return true;
    }
    *problem = "on or off";
    return false;
}

// One of choices by its text; the value is its index.
bool ParseChoice(const char* const* choices, const std::string& word, std::uint32_t* value,
                 std::string* problem) {
    *problem = "one of";
    // The text of the problem grows while the search runs, so that a failure lists every choice:
    // one of "Default", "Set", "None". After a match it is left half built, and callers read it
    // only when the result is false.
    for (std::uint32_t i = 0; choices[i] != nullptr; ++i) {
        // The word arrives folded, so the choice has to be folded too: "A24 Space" is compared as
        // "a24 space".
        if (word == Folded(choices[i])) {
            *value = i;
            return true;
        }
        *problem += std::string(i == 0 ? " \"" : ", \"") + choices[i] + "\"";
    }
    return false;
}

// GPIB addresses 0 to 30 separated by blanks, as a mask, or none.
bool ParseAddressList(const std::string& words, std::uint32_t* value, std::string* problem) {
    *value = 0;
    if (words == "none") {
        return true;
    }
    std::size_t start = 0;
    while (start < words.size()) {
        // find gives npos for the last word; the minimum turns that into the end of the text.
        const std::size_t end = std::min(words.find(' ', start), words.size());
        const std::string word = words.substr(start, end - start);
        // The digit and length tests come before stoul, which would throw on a word without
        // digits. The limit of 30 also keeps the shift below within 32 bits. "1 5 5" gives 0x22: a
        // repeated address sets the same bit again.
        if (word.empty() || word.size() > 2 ||
            word.find_first_not_of("0123456789") != std::string::npos || std::stoul(word) > 30) {
            *problem = "GPIB addresses from 0 to 30 separated by blanks, or none";
            return false;
        }
        *value |= 1U << std::stoul(word);
        // One step past the blank is enough, because folding has left single blanks between words.
        start = end + 1;
    }
    return true;
}

// The value as the field's page takes it; false with *problem otherwise.
bool ParseValue(const FieldRow& row, const std::string& text, std::uint32_t* value,
                std::string* problem) {
    const std::string folded = Folded(text);
    switch (row.kind) {
    case Kind::Hex:
        return ParseHex(folded, value, problem);
    case Kind::Dec:
        return ParseDec(folded, value, problem);
    case Kind::OnOff:
        return ParseOnOff(folded, value, problem);
    case Kind::Choice:
        return ParseChoice(row.choices, folded, value, problem);
    case Kind::AddressList:
        return ParseAddressList(folded, value, problem);
    case Kind::None:
        // A field that is not settable has no form to describe, so *problem stays as it was.
        // ApplySettings sorts such rows out before it parses.
        break;
    }
    return false;
}

// Applies the row's check at position to copy, a copy of record; the setter's status.
int Checked(const FieldRow& row, CfgRecord* copy, const CfgRecord& record, int position) {
    if (row.check == Check::Own) {
        return row.ownCheck(copy, record, position);
    }
    // The setter given the value as the field shows it.
    std::uint32_t value = 0;
    std::string problem;
    // A round trip: the stored value is written as text and parsed back as if it had been typed. A
    // row checked this way therefore depends on its text and its kind agreeing, such as Hex with
    // ParseHex.
    if (!ParseValue(row, row.text(record, position), &value, &problem)) {
        // A field shown in a form it does not take: refused, so that CheckFields tells it.
        return CFG_E_RANGE;
    }
    return row.set(copy, position, value);
}

// "page: name value".
std::string WithValue(std::string where, const std::string& value) {
    where += ' ';
    where += value;
    return where;
}

// A parsed value as the field shows it.
std::string AsShown(const FieldRow& row, std::uint32_t value) {
    // Has to write a value just as the row's text function does, since ApplySettings compares the
    // two; a difference in form alone would produce a note about the setter.
    switch (row.kind) {
    case Kind::Hex:
        return Hex(value);
    case Kind::Dec:
        return Dec(value);
    case Kind::OnOff:
        return OnOff(static_cast<int>(value));
    case Kind::Choice:
        // The value is an index that ParseChoice returned, so it lies within the list.
        return row.choices[value];
    case Kind::AddressList:
        return AddressList(value);
    case Kind::None:
        break;
    }
    return {};
}

} // namespace

// Finds stored values that the setters would not leave as they are, by setting each checked field
// to its own value. The record itself is not touched.
std::vector<FieldRefusal> CheckFields(const CfgRecord& record) {
    std::vector<FieldRefusal> refusals;
    for (const FieldRow& row : kRows) {
        if (row.check == Check::None) {
            continue;
        }
        for (int position = 0; position < row.count; ++position) {
            // A fresh copy for each position, so that what one setter changes does not influence
            // the judgement of the next.
            CfgRecord copy = record;
            const int status = Checked(row, &copy, record, position);
            std::string reason;
            // There are two ways to fail. The setter may refuse the value, and the reason is then
            // its status. Or it may accept the value and store something else, which shows only
            // when the text of the copy is compared with that of the record.
            if (status != CFG_OK) {
                reason = std::string(StatusName(status)) + ": " + StatusMeaning(status);
            } else if (const std::string stored = row.text(copy, position);
                       stored != row.text(record, position)) {
                reason = "the setter would store " + stored;
            }
            if (!reason.empty()) {
                // The value given is the one in the record. A refusal of the second kind carries
                // CFG_OK as its status, so the reason, not the status, tells that there is
                // something to report.
                refusals.push_back({row.page, Named(row.label, position + row.firstNumber),
                                    row.text(record, position), status, reason});
            }
        }
    }
    return refusals;
}

// Works in two passes: names are resolved and repeated ones dropped, then the rest are applied one
// after another to *record. A setting that fails does not stop the others, and those that succeed
// stay in *record, so the caller has to look at the plan before using it.
SettingPlan ApplySettings(const std::vector<FieldSetting>& settings, CfgRecord* record) {
    // The lists keep the outcomes apart: unknown takes names that do not resolve, fields named
    // twice and values that do not parse; problems takes fields without a setter; refusals takes
    // what a setter turned down; notes takes values stored differently from what was asked.
    SettingPlan plan;
    // Kept for the comparison at the end, as *record changes along the way.
    const CfgRecord before = *record;
    const std::vector<FieldRef> fields = AllFields();
    // Resolved first, then applied in the table's order.
    std::vector<std::pair<std::size_t, const FieldSetting*>> resolved;
    std::vector<std::size_t> twice; // fields named more than once
    for (const FieldSetting& setting : settings) {
        std::string problem;
        const FieldRef* field = Resolve(fields, setting.name, &problem);
        if (field == nullptr) {
            plan.unknown.push_back(problem);
            continue;
        }
        // Resolve returns a pointer into fields, so the difference from its start is the field's
        // index.
        const auto index = static_cast<std::size_t>(field - fields.data());
        const auto first =
            std::find_if(resolved.begin(), resolved.end(),
                         [index](const auto& entry) { return entry.first == index; });
        if (first != resolved.end()) {
            // Which of the two was meant is not known: neither is applied.
            plan.unknown.push_back(std::string(field->row->page) + ": " + field->name +
                                   " is named twice: \"" + first->second->name + "=" +
                                   first->second->value + "\" and \"" + setting.name + "=" +
                                   setting.value + "\"");
            // The first naming stays in resolved until the loop is over, so that a third one is
            // still recognised and reported against it. All of them are taken out afterwards.
            twice.push_back(index);
            continue;
        }
        resolved.emplace_back(index, &setting);
    }
    std::erase_if(resolved, [&twice](const auto& entry) {
        return std::find(twice.begin(), twice.end(), entry.first) != twice.end();
    });
    // Table order instead of the order given: "GPIB Address=7" before "GPIB Address Assignment
    // Mode=Set" still sets the mode first, without which the address would be refused with
    // CFG_E_MODE.
    std::stable_sort(resolved.begin(), resolved.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, setting] : resolved) {
        const FieldRef& field = fields[index];
        const FieldRow& row = *field.row;
        const std::string where = std::string(row.page) + ": " + field.name;
        // Read from the record as the earlier settings have left it, not from its state at the
        // start.
        const std::string shown = row.text(*record, field.position);
        // A field named with the value it holds needs nothing, settable or not (a settings
        // file written by show names them all).
        if (Folded(setting->value) == Folded(shown)) {
            plan.already.push_back(WithValue(where, shown));
            continue;
        }
        // Reached only when the given value differs from the one shown. Rows without a setter are
        // those of the "Other" sheet and "DCI Inactive", and the message differs between the two.
        if (row.set == nullptr) {
            {
                plan.problems.push_back(
                    where + " is not settable by name: " +
                    (std::string(row.sheet) == "Other"
                         ? "only the part of the image that no page shows holds it"
                         : "it follows from the page's other fields"));
            }
            continue;
        }
        std::uint32_t value = 0;
        std::string expected;
        if (!ParseValue(row, setting->value, &value, &expected)) {
            std::string line = where + " takes ";
            line += expected + ", not \"" + setting->value + "\"";
            plan.unknown.push_back(line);
            continue;
        }
        // The setter works on a copy that replaces *record only after success, so a refused
        // setting leaves no partial change behind.
        CfgRecord attempt = *record;
        const int status = row.set(&attempt, field.position, value);
        if (status != CFG_OK) {
            plan.refusals.push_back(where + " " + setting->value + ": " + StatusName(status) +
                                    ": " + StatusMeaning(status));
            continue;
        }
        const std::string stored = row.text(attempt, field.position);
        // Compares what was stored with the parsed value in the field's own form, not with the
        // text as typed. Writing 1F or 0x1f for a hex field therefore causes no note; a setter
        // that stores another value does.
        if (Folded(stored) != Folded(AsShown(row, value))) {
            std::string line = where + " ";
            line += setting->value + ": the setter stores " + stored;
            plan.notes.push_back(line);
        }
        *record = attempt;
    }
    // Compares the start with the end, so it also lists fields that changed along with another:
    // when the assignment mode leaves Set, "GPIB Address" turns to "-" without having been named.
    plan.changes = DiffFields(before, *record);
    return plan;
}

} // namespace cli
