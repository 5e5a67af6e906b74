// The controller's configuration record and the status codes of its accessors.
#pragma once

#include <cstdint>

// One field per value of the controller's non-volatile configuration, in image order, host
// byte order. Plain data: no pointers, owns nothing.
struct CfgRecord {
    std::uint32_t userCiVarAddr[32];
    std::uint32_t opaqueWord1;
    std::uint32_t opaqueWord2;
    std::uint16_t cfgSignature;
    std::uint32_t region1Size;
    std::uint16_t maxProcesses;
    std::uint16_t maxExchanges;
    std::uint16_t maxMsgBuffers;
    std::uint8_t opaqueBytes[3];
    std::uint8_t gpibAddrAssign;
    std::uint8_t gpibPrimaryAddr;
    std::uint8_t modeFlags;
    std::uint32_t a24Base;
    std::uint32_t a32Base;
    std::uint8_t opaqueByte;
    std::uint8_t servantArea;
    std::uint8_t dcStartLa;
    std::uint8_t dciInactive;
    std::uint32_t ciGlobalBase;
    std::uint16_t ciBlockCount;
    std::uint32_t residentCiDebugMask;
    std::uint32_t residentCiBase[12];
    std::uint8_t intHandlerLa[7];
    std::uint8_t ctlFlags;
    std::uint32_t probeParserAddr;
    std::uint8_t logicalAddr;
    std::uint8_t resetFlags;
    std::uint16_t opaqueHalf1;
    std::uint16_t opaqueHalf2;
    std::uint8_t vxiDeviceClass;
    std::uint8_t slaveAddrSpace;
    std::uint16_t protocolReg;
    std::uint16_t rmTimeout;
    std::uint32_t gpibAvoidMask;
    std::uint32_t checksum;
};

// Accessor status codes.
inline constexpr int CFG_OK = 0;
inline constexpr int CFG_E_INVALID = -1;
inline constexpr int CFG_E_BOUNDARY = -4;
inline constexpr int CFG_E_OVERLAP = -5;
inline constexpr int CFG_E_RANGE = -6;
inline constexpr int CFG_E_UNSPECIFIED = -7;
inline constexpr int CFG_E_MODE = -8;
inline constexpr int CFG_E_AVOIDED = -10;
inline constexpr int CFG_E_PROTOCOL_LOCKED = -11;
inline constexpr int CFG_E_NULL_RECORD = -50;

// GPIB address assignment modes: the indexes of the "Default", "Set" and "None" buttons.
inline constexpr int CFG_GPIB_ADDR_DEFAULT = 0;
inline constexpr int CFG_GPIB_ADDR_SET = 1;
inline constexpr int CFG_GPIB_ADDR_NONE = 2;

// Stored values of gpibAddrAssign for the modes without an explicit address.
inline constexpr std::uint8_t kGpibAssignDefault = 0xFF;
inline constexpr std::uint8_t kGpibAssignNone = 0xFE;

// Record signatures; only kCfgSignatureProbe admits a probe parser address.
inline constexpr std::uint16_t kCfgSignatureProbe = 0xFEED;
