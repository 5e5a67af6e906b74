// Our declarations of the VISA types, status values and functions that the module and the
// simulated controller use, written from the published VISA standard. Widths are those of a
// 64-bit Linux VISA; functions use the C calling convention (stdcall on 32-bit Windows).
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// The convention is part of each function type below: under stdcall the callee pops the arguments,
// so a mismatch with the library would corrupt the stack.
#define VI_FUNC __stdcall
#else
#define VI_FUNC
#endif

extern "C" {

// Signed, so that the error values, which have the top bit set, are negative, while success and
// other completion codes are 0 or more.
typedef std::int32_t ViStatus;
typedef std::uint32_t ViUInt32;
typedef std::int32_t ViInt32;
typedef std::uint16_t ViUInt16;
typedef std::int16_t ViInt16;
typedef std::uint8_t ViUInt8;
typedef std::uint16_t ViBoolean;
typedef char ViChar;
typedef std::uint8_t ViByte;
// Sessions, find lists and events are all this one 32-bit type, so the compiler does not notice
// one passed for another.
typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViObject ViFindList;
typedef ViObject ViEvent;
typedef ViUInt32 ViAttr;
typedef ViUInt32 ViAccessMode;
typedef ViUInt32 ViEventType;
typedef std::uint64_t ViBusAddress;
typedef std::uint64_t ViBusSize;
typedef std::uint64_t ViAttrState;
typedef const ViChar* ViConstRsrc;
typedef const ViChar* ViConstString;
typedef ViByte* ViBuf;
typedef const ViByte* ViConstBuf;

// Function types of the VISA calls.
typedef ViStatus(VI_FUNC* ViOpenDefaultRMFn)(ViSession* defaultRM);
typedef ViStatus(VI_FUNC* ViOpenFn)(ViSession rm, ViConstRsrc name, ViAccessMode mode,
                                    ViUInt32 timeout, ViSession* vi);
typedef ViStatus(VI_FUNC* ViCloseFn)(ViObject object);
// The description array carries no size; the caller provides VI_FIND_BUFLEN characters.
typedef ViStatus(VI_FUNC* ViFindRsrcFn)(ViSession rm, ViConstString expression, ViFindList* list,
                                        ViUInt32* count, ViChar description[]);
typedef ViStatus(VI_FUNC* ViFindNextFn)(ViFindList list, ViChar description[]);
// The attribute decides how many bytes are written through value, so the variable behind it must
// have that attribute's width.
typedef ViStatus(VI_FUNC* ViGetAttributeFn)(ViObject object, ViAttr attribute, void* value);
typedef ViStatus(VI_FUNC* ViSetAttributeFn)(ViObject object, ViAttr attribute, ViAttrState value);
typedef ViStatus(VI_FUNC* ViWriteFn)(ViSession vi, ViConstBuf buffer, ViUInt32 count,
                                     ViUInt32* returnCount);
// The data gets no terminating zero; only the returned count tells how much of the buffer is
// valid.
typedef ViStatus(VI_FUNC* ViReadFn)(ViSession vi, ViBuf buffer, ViUInt32 count,
                                    ViUInt32* returnCount);
typedef ViStatus(VI_FUNC* ViIn8Fn)(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                   ViUInt8* value);
typedef ViStatus(VI_FUNC* ViIn16Fn)(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                    ViUInt16* value);

} // extern "C"

// Status values.
inline constexpr ViStatus VI_SUCCESS = 0;
// This and the next value are successful reads that are not VI_SUCCESS, so failure is tested as
// status < 0. VI_SUCCESS_MAX_CNT means the buffer was filled and more data may be waiting.
inline constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
inline constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
// The cast is needed because the literal exceeds the int32 range: 0xBFFF0000 becomes -1073807360,
// and VI_ERROR_TMO, 0x15 higher, becomes -1073807339.
inline constexpr ViStatus VI_ERROR_SYSTEM_ERROR = static_cast<ViStatus>(0xBFFF0000);
inline constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000E);
inline constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011);
inline constexpr ViStatus VI_ERROR_INV_RSRC_NAME = static_cast<ViStatus>(0xBFFF0012);
inline constexpr ViStatus VI_ERROR_TMO = static_cast<ViStatus>(0xBFFF0015);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR = static_cast<ViStatus>(0xBFFF001D);
inline constexpr ViStatus VI_ERROR_BERR = static_cast<ViStatus>(0xBFFF0038);
inline constexpr ViStatus VI_ERROR_IO = static_cast<ViStatus>(0xBFFF003E);
inline constexpr ViStatus VI_ERROR_NSUP_OPER = static_cast<ViStatus>(0xBFFF0067);
inline constexpr ViStatus VI_ERROR_RSRC_BUSY = static_cast<ViStatus>(0xBFFF0072);

inline constexpr ViUInt16 VI_INTF_GPIB_VXI = 3;
// An integer constant, not a null pointer: it suits mode and timeout arguments, but pointer
// parameters need nullptr.
inline constexpr ViUInt32 VI_NULL = 0;
inline constexpr ViUInt32 VI_FIND_BUFLEN = 256;
