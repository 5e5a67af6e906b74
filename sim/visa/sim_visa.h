// The part of the VISA standard the simulated controller needs beyond the declarations the
// module shares: further types, attribute and event identifiers, status values, and the
// prototypes of every function the library exports.
#pragma once

#include "link/visa.h"

#include <cstdint>

extern "C" {

// The two typedefs below it give widths that the attribute list relies on, so changing one changes
// how many bytes a caller has to provide.
typedef ViUInt32 ViVersion;
// Built on std::int64_t because long is 32 bits wide on 64-bit Windows and 64 bits on 64-bit
// Linux.
typedef std::int64_t ViInt64;
typedef ViUInt16* ViPUInt16;

// On Windows the module-definition file visa32.def exports them.
#if defined(TESSEL_SIM_VISA_BUILD) && !defined(_WIN32)
#define TESSEL_SIM_EXPORT __attribute__((visibility("default")))
#else
#define TESSEL_SIM_EXPORT
#endif

// Comes first in any use of the library: the session it stores is what viOpen, viFindRsrc and
// viParseRsrc take as rm.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viOpenDefaultRM(ViSession* defaultRM);
// In VISA, timeout concerns the opening itself, in milliseconds; the limit for later reads and
// writes is the attribute VI_ATTR_TMO_VALUE of the session stored in vi.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode,
                                          ViUInt32 timeout, ViSession* vi);
// Takes a ViObject rather than a ViSession because find lists are closed through it as well as
// sessions.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viClose(ViObject object);
// The first match goes into description at once and the others are fetched through list, so a
// count of 3 means two calls of viFindNext. No buffer size is passed; VISA callers provide 256
// characters.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viFindRsrc(ViSession rm, ViConstString expression,
                                              ViFindList* list, ViUInt32* count,
                                              ViChar description[]);
TESSEL_SIM_EXPORT ViStatus VI_FUNC viFindNext(ViFindList list, ViChar description[]);
TESSEL_SIM_EXPORT ViStatus VI_FUNC viParseRsrc(ViSession rm, ViConstRsrc name, ViUInt16* intfType,
                                               ViUInt16* intfNum);
// None of the three text buffers comes with a size, so the caller must make each large enough for
// a VISA string beforehand.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viParseRsrcEx(ViSession rm, ViConstRsrc name, ViUInt16* intfType,
                                                 ViUInt16* intfNum, ViChar rsrcClass[],
                                                 ViChar expandedName[], ViChar aliasIfExists[]);
// The untyped pointer hides the width from the compiler. The attribute decides how many bytes are
// stored: VI_ATTR_TMO_VALUE needs 4, VI_ATTR_TERMCHAR needs 1, and a variable that is too small
// would have its neighbours overwritten.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viGetAttribute(ViObject object, ViAttr attribute, void* value);
// The new state travels by value, unlike in viGetAttribute, so a caller passes the number itself
// and not the address of a variable.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viSetAttribute(ViObject object, ViAttr attribute,
                                                  ViAttrState value);
TESSEL_SIM_EXPORT ViStatus VI_FUNC viStatusDesc(ViObject object, ViStatus status,
                                                ViChar description[]);
TESSEL_SIM_EXPORT ViStatus VI_FUNC viWrite(ViSession vi, ViConstBuf buffer, ViUInt32 count,
                                           ViUInt32* returnCount);
// A full buffer is a success with its own code, not an error. By the VISA rules, a 300-byte
// message read with count 256 gives 256 bytes and VI_SUCCESS_MAX_CNT, then 44 bytes and
// VI_SUCCESS. The data gets no terminating zero, so returnCount is what tells its length.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viRead(ViSession vi, ViBuf buffer, ViUInt32 count,
                                          ViUInt32* returnCount);
TESSEL_SIM_EXPORT ViStatus VI_FUNC viClear(ViSession vi);
// mechanism is a bit mask: VI_QUEUE | VI_HNDLR, which is 3, names both mechanisms in one call.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viDisableEvent(ViSession vi, ViEventType eventType,
                                                  ViUInt16 mechanism);
TESSEL_SIM_EXPORT ViStatus VI_FUNC viDiscardEvents(ViSession vi, ViEventType eventType,
                                                   ViUInt16 mechanism);
TESSEL_SIM_EXPORT ViStatus VI_FUNC viIn8(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                         ViUInt8* value);
// A 16-bit access brings in alignment, which viIn8 doesn't have; VI_ERROR_NSUP_ALIGN_OFFSET is the
// status for an offset that does not suit the width.
TESSEL_SIM_EXPORT ViStatus VI_FUNC viIn16(ViSession vi, ViUInt16 space, ViBusAddress offset,
                                          ViUInt16* value);

// Function types of the calls that link/visa.h does not already name.
typedef ViStatus(VI_FUNC* ViParseRsrcFn)(ViSession rm, ViConstRsrc name, ViUInt16* intfType,
                                         ViUInt16* intfNum);
// A pointer looked up by name is cast to such a type without any check by the compiler, so
// parameters and calling convention must change together with the prototype above.
typedef ViStatus(VI_FUNC* ViParseRsrcExFn)(ViSession rm, ViConstRsrc name, ViUInt16* intfType,
                                           ViUInt16* intfNum, ViChar rsrcClass[],
                                           ViChar expandedName[], ViChar aliasIfExists[]);
typedef ViStatus(VI_FUNC* ViStatusDescFn)(ViObject object, ViStatus status, ViChar description[]);
typedef ViStatus(VI_FUNC* ViClearFn)(ViSession vi);
// One type serves both viDisableEvent and viDiscardEvents, whose parameter lists are the same.
typedef ViStatus(VI_FUNC* ViEventOpFn)(ViSession vi, ViEventType eventType, ViUInt16 mechanism);

} // extern "C"

// Further completion and error codes.
inline constexpr ViStatus VI_SUCCESS_EVENT_EN = 0x3FFF0002;
// Completion and warning codes have the top bit clear and are positive as signed numbers, so a
// test for status < 0 lets them pass as success.
inline constexpr ViStatus VI_SUCCESS_EVENT_DIS = 0x3FFF0003;
inline constexpr ViStatus VI_SUCCESS_QUEUE_EMPTY = 0x3FFF0004;
inline constexpr ViStatus VI_WARN_NULL_OBJECT = 0x3FFF0082;
inline constexpr ViStatus VI_WARN_UNKNOWN_STATUS = 0x3FFF0085;
// The same value under a second name: a switch cannot have a case for both, and StatusText
// describes either one as VI_ERROR_INV_OBJECT.
inline constexpr ViStatus VI_ERROR_INV_SESSION = VI_ERROR_INV_OBJECT;
// The literal is too large for a signed 32-bit number, so the cast makes the conversion explicit:
// 0xBFFF0010 becomes -1073807344, and the negative sign marks an error.
inline constexpr ViStatus VI_ERROR_INV_EXPR = static_cast<ViStatus>(0xBFFF0010);
inline constexpr ViStatus VI_ERROR_INV_ACC_MODE = static_cast<ViStatus>(0xBFFF0013);
inline constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = static_cast<ViStatus>(0xBFFF001E);
inline constexpr ViStatus VI_ERROR_ATTR_READONLY = static_cast<ViStatus>(0xBFFF001F);
inline constexpr ViStatus VI_ERROR_INV_EVENT = static_cast<ViStatus>(0xBFFF0026);
inline constexpr ViStatus VI_ERROR_INV_MECH = static_cast<ViStatus>(0xBFFF0027);
inline constexpr ViStatus VI_ERROR_ALLOC = static_cast<ViStatus>(0xBFFF003C);
inline constexpr ViStatus VI_ERROR_INV_SPACE = static_cast<ViStatus>(0xBFFF004E);
inline constexpr ViStatus VI_ERROR_INV_OFFSET = static_cast<ViStatus>(0xBFFF0051);
inline constexpr ViStatus VI_ERROR_NSUP_ALIGN_OFFSET = static_cast<ViStatus>(0xBFFF0070);
inline constexpr ViStatus VI_ERROR_USER_BUF = static_cast<ViStatus>(0xBFFF0071);
inline constexpr ViStatus VI_ERROR_CONN_LOST = static_cast<ViStatus>(0xBFFF00A6);

// Attributes, each with the width a caller's buffer must have.
inline constexpr ViAttr VI_ATTR_RSRC_CLASS = 0xBFFF0001;        // ViChar[256]
// In this list the identifiers that begin with 0xBFFF are the strings, and those that begin with
// 0x3FFF are numbers or addresses.
inline constexpr ViAttr VI_ATTR_RSRC_NAME = 0xBFFF0002;         // ViChar[256]
inline constexpr ViAttr VI_ATTR_RSRC_IMPL_VERSION = 0x3FFF0003; // ViVersion
inline constexpr ViAttr VI_ATTR_RSRC_LOCK_STATE = 0x3FFF0004;   // ViAccessMode
inline constexpr ViAttr VI_ATTR_MAX_QUEUE_LENGTH = 0x3FFF0005;  // ViUInt32
// Eight bytes are needed here; a 32-bit variable would be overrun by four.
inline constexpr ViAttr VI_ATTR_USER_DATA = 0x3FFF000A;         // 64-bit address
inline constexpr ViAttr VI_ATTR_SEND_END_EN = 0x3FFF0016;       // ViBoolean
// In VISA this character ends a read when VI_ATTR_TERMCHAR_EN is on; setting it alone does not
// enable it.
inline constexpr ViAttr VI_ATTR_TERMCHAR = 0x3FFF0018;          // ViUInt8
inline constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;         // ViUInt32
inline constexpr ViAttr VI_ATTR_IO_PROT = 0x3FFF001C;           // ViUInt16
inline constexpr ViAttr VI_ATTR_DMA_ALLOW_EN = 0x3FFF001E;      // ViBoolean
inline constexpr ViAttr VI_ATTR_SUPPRESS_END_EN = 0x3FFF0036;   // ViBoolean
inline constexpr ViAttr VI_ATTR_TERMCHAR_EN = 0x3FFF0038;       // ViBoolean
inline constexpr ViAttr VI_ATTR_CMDR_LA = 0x3FFF006B;           // ViInt16
inline constexpr ViAttr VI_ATTR_VXI_DEV_CLASS = 0x3FFF006C;     // ViUInt16
inline constexpr ViAttr VI_ATTR_MAINFRAME_LA = 0x3FFF0070;      // ViInt16
inline constexpr ViAttr VI_ATTR_MANF_NAME = 0xBFFF0072;         // ViChar[256]
inline constexpr ViAttr VI_ATTR_MODEL_NAME = 0xBFFF0077;        // ViChar[256]
inline constexpr ViAttr VI_ATTR_VXI_LA = 0x3FFF00D5;            // ViInt16
inline constexpr ViAttr VI_ATTR_MANF_ID = 0x3FFF00D9;           // ViUInt16
inline constexpr ViAttr VI_ATTR_MODEL_CODE = 0x3FFF00DF;        // ViUInt16
// Signed, because VI_UNKNOWN_SLOT is -1; read into an unsigned 16-bit variable it would look like
// slot 65535.
inline constexpr ViAttr VI_ATTR_SLOT = 0x3FFF00E8;              // ViInt16
inline constexpr ViAttr VI_ATTR_INTF_INST_NAME = 0xBFFF00E9;    // ViChar[256]
inline constexpr ViAttr VI_ATTR_IMMEDIATE_SERV = 0x3FFF0100;    // ViBoolean
inline constexpr ViAttr VI_ATTR_RSRC_SPEC_VERSION = 0x3FFF0170; // ViVersion
inline constexpr ViAttr VI_ATTR_INTF_TYPE = 0x3FFF0171;         // ViUInt16
inline constexpr ViAttr VI_ATTR_RSRC_MANF_NAME = 0xBFFF0174;    // ViChar[256]
inline constexpr ViAttr VI_ATTR_RSRC_MANF_ID = 0x3FFF0175;      // ViUInt16
inline constexpr ViAttr VI_ATTR_INTF_NUM = 0x3FFF0176;          // ViUInt16
inline constexpr ViAttr VI_ATTR_FILE_APPEND_EN = 0x3FFF0192;    // ViBoolean
inline constexpr ViAttr VI_ATTR_4882_COMPLIANT = 0x3FFF019F;    // ViBoolean

// Events and handling mechanisms.
inline constexpr ViEventType VI_EVENT_IO_COMPLETION = 0x3FFF2009;
inline constexpr ViEventType VI_EVENT_TRIG = 0xBFFF200A;
inline constexpr ViEventType VI_EVENT_SERVICE_REQ = 0x3FFF200B;
inline constexpr ViEventType VI_EVENT_CLEAR = 0x3FFF200D;
inline constexpr ViEventType VI_EVENT_EXCEPTION = 0xBFFF200E;
inline constexpr ViEventType VI_EVENT_VXI_VME_SYSFAIL = 0x3FFF201D;
inline constexpr ViEventType VI_EVENT_VXI_VME_SYSRESET = 0x3FFF201E;
inline constexpr ViEventType VI_EVENT_VXI_SIGP = 0x3FFF2020;
inline constexpr ViEventType VI_EVENT_VXI_VME_INTR = 0xBFFF2021;
// A wildcard for the event type argument of viDisableEvent and viDiscardEvents, not an event that
// can occur.
inline constexpr ViEventType VI_ALL_ENABLED_EVENTS = 0x3FFF7FFF;
inline constexpr ViUInt16 VI_QUEUE = 1;
inline constexpr ViUInt16 VI_HNDLR = 2;
inline constexpr ViUInt16 VI_SUSPEND_HNDLR = 4;
// Has all 16 bits set, so it includes the three single-bit mechanisms above.
inline constexpr ViUInt16 VI_ALL_MECH = 0xFFFF;

// Access modes of viOpen.
inline constexpr ViAccessMode VI_NO_LOCK = 0;
inline constexpr ViAccessMode VI_EXCLUSIVE_LOCK = 1;
inline constexpr ViAccessMode VI_SHARED_LOCK = 2;
// A separate bit from the lock modes, so it can be combined with one: VI_EXCLUSIVE_LOCK |
// VI_LOAD_CONFIG is 5.
inline constexpr ViAccessMode VI_LOAD_CONFIG = 4;

// Address spaces of viIn8 and viIn16.
inline constexpr ViUInt16 VI_A16_SPACE = 1;
inline constexpr ViUInt16 VI_A24_SPACE = 2;
// The spaces are plain numbers and not bits: 3 means A32, not A16 and A24 together.
inline constexpr ViUInt16 VI_A32_SPACE = 3;
inline constexpr ViUInt16 VI_A64_SPACE = 4;

inline constexpr ViBoolean VI_TRUE = 1;
inline constexpr ViBoolean VI_FALSE = 0;
inline constexpr ViUInt16 VI_PROT_NORMAL = 1;
inline constexpr ViInt16 VI_UNKNOWN_SLOT = -1;
