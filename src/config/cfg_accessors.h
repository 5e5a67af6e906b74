// Validated access to the fields of a CfgRecord. Setters and value getters return a status
// (CFG_OK or a CFG_E_ code); a refused setter changes nothing. Boolean getters return 0 or 1.
#pragma once

#include "cfg_record.h"

#include <cstdint>

// Plain values.
int CfgSetLogicalAddr(CfgRecord* record, std::uint8_t value);
// The value comes through the pointer and the return is the status, so use the value only after
// CFG_OK.
int CfgGetLogicalAddr(const CfgRecord* record, std::uint8_t* value);
int CfgSetServantArea(CfgRecord* record, std::uint8_t value);
int CfgGetServantArea(const CfgRecord* record, std::uint8_t* value);
int CfgSetDcStartLa(CfgRecord* record, std::uint8_t value);
int CfgGetDcStartLa(const CfgRecord* record, std::uint8_t* value);
int CfgSetRmTimeout(CfgRecord* record, std::uint16_t value);
// Hands out 32 bits where the setter takes 16: the variable must be a uint32_t, and passing it
// back to the setter narrows it.
int CfgGetRmTimeout(const CfgRecord* record, std::uint32_t* value);
int CfgSetGpibAvoidMask(CfgRecord* record, std::uint32_t value);
int CfgGetGpibAvoidMask(const CfgRecord* record, std::uint32_t* value);

// Values with a range.
int CfgSetMaxProcesses(CfgRecord* record, std::uint16_t value);
int CfgGetMaxProcesses(const CfgRecord* record, std::uint16_t* value);
// The factory defaults are 0x20 (32) processes, 0x20 exchanges and 0x180 (384) message buffers,
// stored straight into the record and not through these setters.
int CfgSetMaxExchanges(CfgRecord* record, std::uint16_t value);
int CfgGetMaxExchanges(const CfgRecord* record, std::uint16_t* value);
int CfgSetMaxMsgBuffers(CfgRecord* record, std::uint16_t value);
int CfgGetMaxMsgBuffers(const CfgRecord* record, std::uint16_t* value);
int CfgSetA24Base(CfgRecord* record, std::uint32_t value);
int CfgGetA24Base(const CfgRecord* record, std::uint32_t* value);
int CfgSetA32Base(CfgRecord* record, std::uint32_t value);
int CfgGetA32Base(const CfgRecord* record, std::uint32_t* value);

// Memory layout: judged against cfgMemTop and each other's current values.
int CfgSetRegion1Size(CfgRecord* record, std::uint32_t size);
int CfgGetRegion1Size(const CfgRecord* record, std::uint32_t* size);
// As each setter judges against the values of the moment, the order of calls counts. From the
// factory layout, where region 1 takes all but the top 64 KiB, shrink region 1 before moving the
// base down, so that the two do not overlap in between.
int CfgSetCiGlobalBase(CfgRecord* record, std::uint32_t base);
int CfgGetCiGlobalBase(const CfgRecord* record, std::uint32_t* base);
int CfgSetCiBlockCount(CfgRecord* record, std::uint16_t count);
int CfgGetCiBlockCount(const CfgRecord* record, std::uint16_t* count);
// Has no setter here; loading the factory defaults stores 0.
int CfgGetDciInactive(const CfgRecord* record);

int CfgSetProbeParserAddr(CfgRecord* record, std::uint32_t address);
int CfgGetProbeParserAddr(const CfgRecord* record, std::uint32_t* address);
// Can be refused with CFG_E_PROTOCOL_LOCKED, which is about the state of the register and not
// about the value, so check the status even for a value known to be good.
int CfgSetProtocolReg(CfgRecord* record, std::uint16_t value);
int CfgGetProtocolReg(const CfgRecord* record, std::uint16_t* value);

// GPIB addressing.
int CfgSetGpibPrimaryAddr(CfgRecord* record, std::uint8_t address);
int CfgGetGpibPrimaryAddr(const CfgRecord* record, std::uint8_t* address);
// Mode and address go in together but are read back by two getters, the mode as 32 bits and the
// assignment as a byte.
int CfgSetGpibAddrAssign(CfgRecord* record, int mode, std::uint8_t address);
int CfgGetGpibAddrMode(const CfgRecord* record, std::uint32_t* mode);
int CfgGetGpibAddrAssign(const CfgRecord* record, std::uint8_t* assign);
int CfgDefaultAddrAvoided(const CfgRecord* record);

// Tables indexed by position.
int CfgSetUserCiVarAddr(CfgRecord* record, int position, std::uint32_t value);
int CfgGetUserCiVarAddr(const CfgRecord* record, int position, std::uint32_t* value);
// Writes base and debug flag in one call. To change the flag alone, read the base first and pass
// it again.
int CfgSetResidentCi(CfgRecord* record, int position, std::uint32_t base, int debug);
int CfgGetResidentCiBase(const CfgRecord* record, int position, std::uint32_t* base);
// Returns the flag, not a status, so it cannot report a bad position; CfgGetResidentCiBase can.
int CfgGetResidentCiDebug(const CfgRecord* record, int position);
// The factory record has seven entries, each 0xFF.
int CfgSetIntHandlerLa(CfgRecord* record, int index, std::uint8_t address);
int CfgGetIntHandlerLa(const CfgRecord* record, int index, std::uint8_t* address);

// Booleans: any non-zero argument is true.
int CfgSetFailedResetBit(CfgRecord* record, int on);
// The result of this and the other boolean getters is the flag itself; do not compare it with the
// CFG_ codes.
int CfgGetFailedResetBit(const CfgRecord* record);
int CfgSetSysfailMonitor(CfgRecord* record, int on);
int CfgGetSysfailMonitor(const CfgRecord* record);
int CfgSetSlot0Device(CfgRecord* record, int on);
int CfgGetSlot0Device(const CfgRecord* record);
int CfgSetDcBeginNormalOp(CfgRecord* record, int on);
int CfgGetDcBeginNormalOp(const CfgRecord* record);
int CfgSetLocalCmdSetDisabled(CfgRecord* record, int on);
int CfgGetLocalCmdSetDisabled(const CfgRecord* record);
// The factory record has all resets enabled with resetFlags at 0, so do not read a raw 0 there as
// off.
int CfgSetButtonSysreset(CfgRecord* record, int on);
int CfgGetButtonSysreset(const CfgRecord* record);
int CfgSetSysresetLocalReset(CfgRecord* record, int on);
int CfgGetSysresetLocalReset(const CfgRecord* record);
int CfgSetButtonLocalReset(CfgRecord* record, int on);
int CfgGetButtonLocalReset(const CfgRecord* record);
int CfgSetDmaTransfer(CfgRecord* record, int on);
int CfgGetDmaTransfer(const CfgRecord* record);
// Only the low 8 bits of on count.
int CfgSetSecondaryAddressing(CfgRecord* record, int on);
// For the setter, 0x100 counts as false, since its low 8 bits are 0, and 0x101 as true.
int CfgGetSecondaryAddressing(const CfgRecord* record);
int CfgSetMessageBased(CfgRecord* record, int on);
// The record holds a device class, 2 for message based, but this returns 0 or 1.
int CfgGetMessageBased(const CfgRecord* record);
int CfgSetSlaveA24(CfgRecord* record, int on);
// Likewise 1 for A24 space, which the record stores as 2 in slaveAddrSpace.
int CfgGetSlaveA24(const CfgRecord* record);
