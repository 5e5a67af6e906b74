// A VISA library that lacks viIn16: all other nine names of the binding are there, and each
// fails. quillon info must name what is missing.
#include "../support/test_export.h"
#include "link/visa.h"

extern "C" TEST_EXPORT ViStatus viFindRsrc(ViSession, ViConstString, ViFindList*, ViUInt32*,
                                           ViChar*) {
    return VI_ERROR_SYSTEM_ERROR;
}
extern "C" TEST_EXPORT ViStatus viOpen(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViSession*) {
    return VI_ERROR_SYSTEM_ERROR;
}
extern "C" TEST_EXPORT ViStatus viOpenDefaultRM(ViSession*) {
    return VI_ERROR_SYSTEM_ERROR;
}
extern "C" TEST_EXPORT ViStatus viClose(ViObject) {
    return VI_ERROR_SYSTEM_ERROR;
}
extern "C" TEST_EXPORT ViStatus viGetAttribute(ViObject, ViAttr, void*) {
    return VI_ERROR_SYSTEM_ERROR;
}
extern "C" TEST_EXPORT ViStatus viFindNext(ViFindList, ViChar*) {
    return VI_ERROR_SYSTEM_ERROR;
}
extern "C" TEST_EXPORT ViStatus viIn8(ViSession, ViUInt16, ViBusAddress, ViUInt8*) {
    return VI_ERROR_SYSTEM_ERROR;
}
extern "C" TEST_EXPORT ViStatus viWrite(ViSession, ViConstBuf, ViUInt32, ViUInt32*) {
    return VI_ERROR_SYSTEM_ERROR;
}
extern "C" TEST_EXPORT ViStatus viRead(ViSession, ViBuf, ViUInt32, ViUInt32*) {
    return VI_ERROR_SYSTEM_ERROR;
}
