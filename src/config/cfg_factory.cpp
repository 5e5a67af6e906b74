#include "cfg_factory.h"
#include "cfg_memory.h"

namespace {

// Every field's factory value; the memory-size dependent fields are set afterwards.
constexpr CfgRecord kFactory = {
    .userCiVarAddr = {},
    .opaqueWord1 = 0x14F385DB,
    .opaqueWord2 = 0x00000DC1,
    .cfgSignature = kCfgSignatureProbe,
    .region1Size = 0,
    .maxProcesses = 0,
    .maxExchanges = 0,
    .maxMsgBuffers = 0,
    .opaqueBytes = {0, 0, 0},
    .gpibAddrAssign = kGpibAssignDefault,
    .gpibPrimaryAddr = 1,
    .modeFlags = 0x40, // secondary addressing, DMA transfer, bit 6 set
    .a24Base = 0x200000,
    .a32Base = 0x20000000,
    .opaqueByte = 1,
    .servantArea = 0,
    .dcStartLa = 1,
    .dciInactive = 0,
    .ciGlobalBase = 0,
    .ciBlockCount = 0,
    .residentCiDebugMask = 0,
    .residentCiBase = {},
    .intHandlerLa = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    .ctlFlags = 0x0D, // FAILED reset bit, Slot 0 device, begin normal operation
    .probeParserAddr = 0,
    .logicalAddr = 0,
    .resetFlags = 0, // all resets enabled
    .opaqueHalf1 = 0x0FF6,
    .opaqueHalf2 = 0x08FF,
    .vxiDeviceClass = 2, // message based
    .slaveAddrSpace = 2, // A24 space
    .protocolReg = 0x0FF0,
    .rmTimeout = 0,
    .gpibAvoidMask = 0,
    .checksum = 0,
};

} // namespace

void CfgLoadFactoryDefaultsFor(CfgRecord* record, int memSizeCode) {
    const std::uint32_t top = CfgMemTopFor(memSizeCode);
    *record = kFactory;
    // All memory below the top 64 KiB goes to pSOS region 1; the CI global block is empty at
    // the top.
    record->region1Size = top - kCfgRegion1Gap;
    record->maxProcesses = 0x20;
    record->maxExchanges = 0x20;
    record->maxMsgBuffers = 0x180;
    record->dciInactive = 0;
    record->ciGlobalBase = top;
    record->ciBlockCount = 0;
}

void CfgLoadFactoryDefaults(CfgRecord* record) {
    CfgLoadFactoryDefaultsFor(record, cfgMemSizeCode);
}
