// Any 256 bytes decoded into a record, then a sequence of setters chosen by the input, every
// getter, and the record encoded again. A refused setter must leave the record unchanged, and
// encoding must be stable: the image of the decoded image is the image itself.
#include "config/cfg_accessors.h"
#include "config/cfg_image.h"
#include "fuzz_input.h"

#include <cstring>
#include <iterator>

namespace {

using Setter = int (*)(CfgRecord*, FuzzInput&);
using Getter = void (*)(const CfgRecord*);

// Takes sizeof(T) bytes and widens them with their sign, so a setter also gets negative and
// oversized arguments: as std::int8_t the byte 0xFF becomes -1, and one byte reaches from -128 to
// 127.
template <typename T> int Int(FuzzInput& in) {
    return static_cast<int>(in.Take<T>());
}

// The input picks an entry by its place, a byte modulo the 32 entries: byte 35 gives entry 3,
// CfgSetRmTimeout. Inserting, removing or reordering entries, or changing the width an entry
// takes, gives a kept input another meaning.
constexpr Setter kSetters[] = {
    [](CfgRecord* r, FuzzInput& in) { return CfgSetLogicalAddr(r, in.Take<std::uint8_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetServantArea(r, in.Take<std::uint8_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetDcStartLa(r, in.Take<std::uint8_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetRmTimeout(r, in.Take<std::uint16_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetGpibAvoidMask(r, in.Take<std::uint32_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetMaxProcesses(r, in.Take<std::uint16_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetMaxExchanges(r, in.Take<std::uint16_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetMaxMsgBuffers(r, in.Take<std::uint16_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetA24Base(r, in.Take<std::uint32_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetA32Base(r, in.Take<std::uint32_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetRegion1Size(r, in.Take<std::uint32_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetCiGlobalBase(r, in.Take<std::uint32_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetCiBlockCount(r, in.Take<std::uint16_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetProbeParserAddr(r, in.Take<std::uint32_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetProtocolReg(r, in.Take<std::uint16_t>()); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetGpibPrimaryAddr(r, in.Take<std::uint8_t>()); },
    [](CfgRecord* r, FuzzInput& in) {
        // The mode is taken in a statement of its own because C++ leaves the order in which
        // arguments are evaluated open. Two Take calls in one argument list could swap their bytes
        // between compilers, and a kept input would then replay differently.
        const int mode = Int<std::int8_t>(in);
        return CfgSetGpibAddrAssign(r, mode, in.Take<std::uint8_t>());
    },
    [](CfgRecord* r, FuzzInput& in) {
        const int position = Int<std::int8_t>(in);
        return CfgSetUserCiVarAddr(r, position, in.Take<std::uint32_t>());
    },
    [](CfgRecord* r, FuzzInput& in) {
        // Six bytes in a fixed order: position, four of base, then the last argument. Just one
        // Take is left inside the call, so the order stays defined.
        const int position = Int<std::int8_t>(in);
        const std::uint32_t base = in.Take<std::uint32_t>();
        return CfgSetResidentCi(r, position, base, Int<std::int8_t>(in));
    },
    [](CfgRecord* r, FuzzInput& in) {
        const int index = Int<std::int8_t>(in);
        return CfgSetIntHandlerLa(r, index, in.Take<std::uint8_t>());
    },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetFailedResetBit(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetSysfailMonitor(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetSlot0Device(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetDcBeginNormalOp(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetLocalCmdSetDisabled(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetButtonSysreset(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetSysresetLocalReset(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetButtonLocalReset(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetDmaTransfer(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetSecondaryAddressing(r, Int<std::int16_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetMessageBased(r, Int<std::int8_t>(in)); },
    [](CfgRecord* r, FuzzInput& in) { return CfgSetSlaveA24(r, Int<std::int8_t>(in)); },
};

// Each getter with every index it takes, and a few it does not.
constexpr Getter kGetters[] = {
    [](const CfgRecord* r) {
        // One output per width, reused by the calls below. Neither the values nor the results are
        // checked; the calls only have to get through whatever record the input produced.
        std::uint8_t v8 = 0;
        std::uint16_t v16 = 0;
        std::uint32_t v32 = 0;
        CfgGetLogicalAddr(r, &v8);
        CfgGetServantArea(r, &v8);
        CfgGetDcStartLa(r, &v8);
        CfgGetRmTimeout(r, &v32);
        CfgGetGpibAvoidMask(r, &v32);
        CfgGetMaxProcesses(r, &v16);
        CfgGetMaxExchanges(r, &v16);
        CfgGetMaxMsgBuffers(r, &v16);
        CfgGetA24Base(r, &v32);
        CfgGetA32Base(r, &v32);
        CfgGetRegion1Size(r, &v32);
        CfgGetCiGlobalBase(r, &v32);
        CfgGetCiBlockCount(r, &v16);
        CfgGetDciInactive(r);
        CfgGetProbeParserAddr(r, &v32);
        CfgGetProtocolReg(r, &v16);
        CfgGetGpibPrimaryAddr(r, &v8);
        CfgGetGpibAddrMode(r, &v32);
        CfgGetGpibAddrAssign(r, &v8);
        CfgDefaultAddrAvoided(r);
    },
    [](const CfgRecord* r) {
        std::uint8_t v8 = 0;
        std::uint32_t v32 = 0;
        // Indices -2 to 39 go to all four getters, so each meets negative ones too, whatever its
        // own upper limit is.
        for (int i = -2; i < 40; ++i) {
            CfgGetUserCiVarAddr(r, i, &v32);
            CfgGetResidentCiBase(r, i, &v32);
            CfgGetResidentCiDebug(r, i);
            CfgGetIntHandlerLa(r, i, &v8);
        }
    },
    [](const CfgRecord* r) {
        // These getters share one signature and can go through one pointer. Each has to give
        // exactly 0 or 1 for any decoded bytes; a getter that returned a masked bit such as 4
        // would stop the run.
        for (int (*get)(const CfgRecord*) :
             {CfgGetFailedResetBit, CfgGetSysfailMonitor, CfgGetSlot0Device, CfgGetDcBeginNormalOp,
              CfgGetLocalCmdSetDisabled, CfgGetButtonSysreset, CfgGetSysresetLocalReset,
              CfgGetButtonLocalReset, CfgGetDmaTransfer, CfgGetSecondaryAddressing,
              CfgGetMessageBased, CfgGetSlaveA24}) {
            const int value = get(r);
            if (value != 0 && value != 1) {
                FuzzFail("a boolean getter gave neither 0 nor 1");
            }
        }
    },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    CfgImage image{};
    // Text returns fewer bytes when the input is short, so the copy uses the length of head rather
    // than that of the image. With a 10-byte input the rest of the image keeps the zeros of its
    // initializer.
    const std::string head = in.Text(kCfgImageSize);
    std::memcpy(image.data(), head.data(), head.size());
    CfgRecord record{};
    CfgDecode(image, &record);
    // Each pass consumes at least the selector byte, so the loop ends. A setter whose arguments
    // run past the end of the input gets zeros for the bytes that are lacking.
    while (!in.empty()) {
        const Setter set = kSetters[in.Take<std::uint8_t>() % std::size(kSetters)];
        // The record is compared through its encoded image, which has to be taken before the
        // setter runs.
        const CfgImage before = CfgEncoded(record);
        // The setter runs first, as the left side of the condition; the second encoding is made
        // only when the result is below CFG_OK. A result of CFG_OK or above may change the record
        // freely.
        if (set(&record, in) < CFG_OK && CfgEncoded(record) != before) {
            FuzzFail("a refused setter changed the record");
        }
    }
    // Run after the setters, so the getters see the state that decoding and the accepted changes
    // left together.
    for (const Getter get : kGetters) {
        get(&record);
    }
    // The reference is this first encoding, not the input image, since setters may have changed
    // the record by now. It is decoded into a fresh record, so nothing but the encoded bytes can
    // carry over into the second encoding.
    CfgImage encoded{};
    CfgEncode(&record, encoded);
    CfgRecord again{};
    CfgDecode(encoded, &again);
    CfgImage reencoded{};
    CfgEncode(&again, reencoded);
    if (encoded != reencoded) {
        FuzzFail("the image of the decoded image differs");
    }
    return 0;
}
