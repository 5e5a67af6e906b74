/*
 * Stands in for a VISA library and the instrument behind it, so the link code can run with no
 * hardware. The link environment points back at the controller object, which loads the library,
 * resolves its symbols and sleeps. Resolved entry points are plain C functions that pass writes
 * and reads to the live controller through one global pointer. A write may prepare a reply, which
 * the next read collects, or advance a store sequence that replaces the kept image only when
 * complete.
 */
#include "fake_controller.h"

#include <algorithm>
#include <cstring>

namespace {

// The entry points carry no context argument, so they find their object here. A controller must be
// alive during viWrite and viRead, and only the one constructed last receives them.
FakeController* g_controller = nullptr;
int g_libraryToken = 0; // its address is the library handle

constexpr ViSession kRm = 1;
constexpr ViSession kInstr = 2;

extern "C" {

static ViStatus VI_FUNC FakeOpenDefaultRM(ViSession* rm) {
    *rm = kRm;
    return VI_SUCCESS;
}

static ViStatus VI_FUNC FakeOpen(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViSession* vi) {
    *vi = kInstr;
    return VI_SUCCESS;
}

static ViStatus VI_FUNC FakeClose(ViObject) {
    return VI_SUCCESS;
}

static ViStatus VI_FUNC FakeWrite(ViSession, ViConstBuf buffer, ViUInt32 count,
                                  ViUInt32* returnCount) {
    // The full count is reported before the outcome is known, so a failed write also claims every
    // byte.
    if (returnCount != nullptr) {
        *returnCount = count;
    }
    return g_controller->Write(buffer, count);
}

static ViStatus VI_FUNC FakeRead(ViSession, ViBuf buffer, ViUInt32 count, ViUInt32* returnCount) {
    return g_controller->Read(buffer, count, returnCount);
}

static ViStatus VI_FUNC FakeFindRsrc(ViSession, ViConstString, ViFindList*, ViUInt32*, ViChar[]) {
    return VI_ERROR_NSUP_OPER;
}
static ViStatus VI_FUNC FakeFindNext(ViFindList, ViChar[]) {
    return VI_ERROR_NSUP_OPER;
}
static ViStatus VI_FUNC FakeGetAttribute(ViObject, ViAttr, void*) {
    return VI_ERROR_NSUP_OPER;
}
static ViStatus VI_FUNC FakeIn8(ViSession, ViUInt16, ViBusAddress, ViUInt8*) {
    return VI_ERROR_BERR;
}
static ViStatus VI_FUNC FakeIn16(ViSession, ViUInt16, ViBusAddress, ViUInt16*) {
    return VI_ERROR_BERR;
}

} // extern "C"

template <typename Fn> void* Symbol(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

} // namespace

FakeController::FakeController() {
    g_controller = this;
}

FakeController::~FakeController() {
    g_controller = nullptr;
}

// The result holds raw pointers to this object and a lambda capturing it, so it must not be used
// after the controller is destroyed.
CfgLinkEnvironment FakeController::Environment() {
    CfgLinkEnvironment environment;
    environment.loader = this;
    environment.sleeper = this;
    environment.showMessage = [this](const std::string& text) { linkMessages.push_back(text); };
    environment.visaLibraryName = "libvisa.so";
    return environment;
}

void FakeController::Store(const CfgRecord& record) {
    CfgRecord copy = record;
    CfgEncode(&copy, stored_);
}

CfgRecord FakeController::Stored() const {
    CfgRecord record{};
    CfgDecode(stored_, &record);
    return record;
}

platform::LibraryHandle FakeController::Load(const std::string&) {
    return &g_libraryToken;
}

void* FakeController::FindSymbol(platform::LibraryHandle, const char* name) {
    const std::string n = name;
    if (n == "viOpenDefaultRM") {
        return Symbol(&FakeOpenDefaultRM);
    }
    if (n == "viOpen") {
        return Symbol(&FakeOpen);
    }
    if (n == "viClose") {
        return Symbol(&FakeClose);
    }
    if (n == "viWrite") {
        return Symbol(&FakeWrite);
    }
    if (n == "viRead") {
        return Symbol(&FakeRead);
    }
    if (n == "viFindRsrc") {
        return Symbol(&FakeFindRsrc);
    }
    if (n == "viFindNext") {
        return Symbol(&FakeFindNext);
    }
    if (n == "viGetAttribute") {
        return Symbol(&FakeGetAttribute);
    }
    if (n == "viIn8") {
        return Symbol(&FakeIn8);
    }
    if (n == "viIn16") {
        return Symbol(&FakeIn16);
    }
    return nullptr;
}

void FakeController::Unload(platform::LibraryHandle) {}

// Records the wait and returns at once, so tests can check delays without spending the time.
void FakeController::Sleep(unsigned milliseconds) {
    waits.push_back(milliseconds);
}

ViStatus FakeController::Write(const ViByte* bytes, ViUInt32 count) {
    const std::string data(reinterpret_cast<const char*>(bytes), count);
    sent.push_back(data);
    // The callback runs before failWrites is read, so it can make the very message it was given
    // fail.
    if (onWrite) {
        onWrite(data);
    }
    if (failWrites) {
        step_ = WriteStep::None;
        return VI_ERROR_IO;
    }
    // Storing takes four writes in order: kAnnounceWrite, the image, "5", "\n". A wrong message
    // midway is swallowed with VI_SUCCESS and resets the sequence: "*IDN?" in place of "5" gets no
    // reply, and stored_ keeps its old bytes.
    switch (step_) {
    case WriteStep::Image:
        if (count == kCfgImageSize) {
            std::memcpy(incoming_.data(), bytes, kCfgImageSize);
            step_ = WriteStep::Five;
        } else {
            step_ = WriteStep::None;
        }
        return VI_SUCCESS;
    case WriteStep::Five:
        step_ = data == "5" ? WriteStep::LineFeed : WriteStep::None;
        return VI_SUCCESS;
    case WriteStep::LineFeed:
        if (data == "\n") {
            stored_ = incoming_;
            ++storedWrites;
        }
        step_ = WriteStep::None;
        return VI_SUCCESS;
    case WriteStep::None:
        break;
    }
    if (data == "*IDN?") {
        reply_ = "Tessel,GPIB-VXI Controller,000042,SW Ver A.7 HW Rev C\n";
    } else if (data == "8") {
        reply_.assign(reinterpret_cast<const char*>(stored_.data()), stored_.size());
    } else if (data == kAnnounceWrite) {
        step_ = WriteStep::Image;
    }
    return VI_SUCCESS;
}

ViStatus FakeController::Read(ViByte* buffer, ViUInt32 count, ViUInt32* returnCount) {
    const std::size_t n = std::min<std::size_t>(count, reply_.size());
    std::memcpy(buffer, reply_.data(), n);
    // Whatever did not fit is dropped: reading a 10-byte reply with count 4 returns 4 bytes, and
    // the next read times out with a count of 0.
    reply_.clear();
    if (returnCount != nullptr) {
        *returnCount = static_cast<ViUInt32>(n);
    }
    return n == 0 ? VI_ERROR_TMO : VI_SUCCESS;
}
