/*
 * Plays the VISA library with plain functions that log each call and answer from a script, so the
 * link runs without hardware. The link gets them through the loader side of FakeVisa: Load hands
 * out a token as the handle and FindSymbol turns names into function addresses. The C signatures
 * carry no context, so the functions reach the script and the log through the static current
 * pointer. LinkTest installs the environment before a test and runs the close step after it, while
 * the fake still exists.
 */
#include "fake_visa.h"

#include "config/cfg_factory.h"
#include "link/session_state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Set for the lifetime of a FakeVisa. One may live at a time: a second would take over the pointer
// and leave it null when destroyed.
FakeVisa* FakeVisa::current = nullptr;

namespace {

int g_libraryToken = 0; // its address is the fake library's handle

// Short commands are spelled out, so "*IDN?" gives "2A 49 44 4E 3F"; above 8 bytes just the count
// is logged, as in "<256 bytes>".
std::string HexBytes(const ViByte* bytes, ViUInt32 count) {
    if (count > 8) {
        return "<" + std::to_string(count) + " bytes>";
    }
    std::string text;
    for (ViUInt32 i = 0; i < count; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += (i == 0 ? "" : " ") + std::string(hex);
    }
    return text;
}

// Needs a live FakeVisa; current is dereferenced unchecked.
FakeVisa& Fake() {
    return *FakeVisa::current;
}

extern "C" {

// VISA errors are negative and warnings positive, so a scripted warning still hands out a session
// while an error gives 0.
static ViStatus VI_FUNC FakeViOpenDefaultRM(ViSession* defaultRM) {
    Fake().log.push_back("viOpenDefaultRM");
    *defaultRM = Fake().openDefaultRMStatus < VI_SUCCESS ? 0 : kFakeRm;
    return Fake().openDefaultRMStatus;
}

static ViStatus VI_FUNC FakeViOpen(ViSession rm, ViConstRsrc name, ViAccessMode mode,
                                   ViUInt32 timeout, ViSession* vi) {
    Fake().log.push_back("viOpen(" + std::to_string(rm) + ", " + name + ", " +
                         std::to_string(mode) + ", " + std::to_string(timeout) + ")");
    *vi = Fake().openStatus < VI_SUCCESS ? 0 : kFakeInstr;
    return Fake().openStatus;
}

static ViStatus VI_FUNC FakeViClose(ViObject object) {
    Fake().log.push_back("viClose(" + std::to_string(object) + ")");
    return VI_SUCCESS;
}

static ViStatus VI_FUNC FakeViWrite(ViSession vi, ViConstBuf buffer, ViUInt32 count,
                                    ViUInt32* returnCount) {
    FakeVisa& fake = Fake();
    std::string line = "viWrite(" + std::to_string(vi) + ", " + HexBytes(buffer, count) + ")";
    if (returnCount != nullptr) {
        line += " with return count";
        *returnCount = count;
    }
    fake.log.push_back(line);
    // Taken before the write is stored, so the first write has index 0. The bytes are kept even
    // when the scripted status is an error.
    const std::size_t index = fake.writes.size();
    fake.writes.emplace_back(buffer, buffer + count);
    const auto scripted = fake.writeStatus.find(index);
    return scripted == fake.writeStatus.end() ? VI_SUCCESS : scripted->second;
}

static ViStatus VI_FUNC FakeViRead(ViSession vi, ViBuf buffer, ViUInt32 count,
                                   ViUInt32* returnCount) {
    FakeVisa& fake = Fake();
    fake.log.push_back("viRead(" + std::to_string(vi) + ", " + std::to_string(count) + ")");
    *returnCount = 0;
    if (fake.replies.empty()) {
        return VI_ERROR_TMO;
    }
    // Copied, not referenced, because pop_front destroys the queue's element.
    const FakeReply reply = fake.replies.front();
    fake.replies.pop_front();
    // Bytes beyond the count are dropped, not kept for the next read: of a 400-byte reply to a
    // read of 255, the last 145 are lost.
    const std::size_t n = std::min<std::size_t>(count, reply.bytes.size());
    std::memcpy(buffer, reply.bytes.data(), n);
    *returnCount = static_cast<ViUInt32>(n);
    return reply.status;
}

// This function and the four after it are bound by the link but not scripted; they log their name,
// so a test can see an unexpected call, and fail.
static ViStatus VI_FUNC FakeViFindRsrc(ViSession, ViConstString, ViFindList*, ViUInt32*, ViChar[]) {
    Fake().log.push_back("viFindRsrc");
    return VI_ERROR_NSUP_OPER;
}
static ViStatus VI_FUNC FakeViGetAttribute(ViObject, ViAttr, void*) {
    Fake().log.push_back("viGetAttribute");
    return VI_ERROR_NSUP_OPER;
}
static ViStatus VI_FUNC FakeViFindNext(ViFindList, ViChar[]) {
    Fake().log.push_back("viFindNext");
    return VI_ERROR_NSUP_OPER;
}
static ViStatus VI_FUNC FakeViIn8(ViSession, ViUInt16, ViBusAddress, ViUInt8*) {
    Fake().log.push_back("viIn8");
    return VI_ERROR_NSUP_OPER;
}
static ViStatus VI_FUNC FakeViIn16(ViSession, ViUInt16, ViBusAddress, ViUInt16*) {
    Fake().log.push_back("viIn16");
    return VI_ERROR_NSUP_OPER;
}

} // extern "C"

template <typename Fn> void* Symbol(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

const std::map<std::string, void*>& Symbols() {
    static const std::map<std::string, void*> symbols = {
        {"viFindRsrc", Symbol(&FakeViFindRsrc)},
        {"viOpen", Symbol(&FakeViOpen)},
        {"viOpenDefaultRM", Symbol(&FakeViOpenDefaultRM)},
        {"viClose", Symbol(&FakeViClose)},
        {"viGetAttribute", Symbol(&FakeViGetAttribute)},
        {"viFindNext", Symbol(&FakeViFindNext)},
        {"viIn8", Symbol(&FakeViIn8)},
        {"viIn16", Symbol(&FakeViIn16)},
        {"viWrite", Symbol(&FakeViWrite)},
        {"viRead", Symbol(&FakeViRead)},
        // Present in the fake library, never asked for.
        {"viSetAttribute", Symbol(&FakeViGetAttribute)},
    };
    return symbols;
}

} // namespace

FakeVisa::FakeVisa() {
    current = this;
}

FakeVisa::~FakeVisa() {
    current = nullptr;
}

// The cast keeps the bit pattern of a negative status, so VI_ERROR_RSRC_NFOUND reads "status
// 0xbfff0011".
std::string HeardStatus(ViStatus status) {
    char text[32];
    std::snprintf(text, sizeof text, "status 0x%x", static_cast<unsigned>(status));
    return text;
}

// The environment holds pointers to this fake, so it must be replaced before the fake is
// destroyed. Messages, causes and statuses also go to heard, which keeps their order across the
// three callbacks.
CfgLinkEnvironment FakeVisa::Environment() {
    CfgLinkEnvironment environment;
    environment.loader = this;
    environment.sleeper = this;
    environment.showMessage = [this](const std::string& text) {
        messages.push_back(text);
        heard.push_back(text);
    };
    environment.reportCause = [this](const std::string& text) {
        causes.push_back(text);
        heard.push_back(text);
    };
    environment.visaFailed = [this](ViStatus status) { heard.push_back(HeardStatus(status)); };
    environment.visaLibraryName = kFakeVisaFile;
    return environment;
}

std::vector<std::string> FakeVisa::LogSince(std::size_t mark) const {
    // A mark past the end gives an empty list instead of an invalid range.
    return {log.begin() + static_cast<std::ptrdiff_t>(std::min(mark, log.size())), log.end()};
}

platform::LibraryHandle FakeVisa::Load(const std::string& fileName) {
    loads.push_back(fileName);
    return loadFails ? nullptr : &g_libraryToken;
}

void* FakeVisa::FindSymbol(platform::LibraryHandle library, const char* name) {
    // Noted before the checks, so a name that is reported missing is still the last entry in
    // lookups.
    lookups.push_back(name);
    if (library != &g_libraryToken || missingNames.count(name) != 0) {
        return nullptr;
    }
    const auto found = Symbols().find(name);
    return found == Symbols().end() ? nullptr : found->second;
}

void FakeVisa::Unload(platform::LibraryHandle library) {
    if (library == &g_libraryToken) {
        ++unloads;
    }
}

// Returns at once; sharing the log with the VISA calls lets a test check where a pause falls
// between them.
void FakeVisa::Sleep(unsigned milliseconds) {
    log.push_back("sleep " + std::to_string(milliseconds));
}

std::string IdnReply(const std::string& firmware) {
    // Four fields split by commas; the revision gate reads the fourth.
    return "Tessel Instruments,GPIB-VXI Slot-0 Controller,SN 004711," + firmware + "\n";
}

std::string GoodIdnReply() {
    return IdnReply("SW Ver A.7 HW Rev C");
}

std::string ImageBytes(const CfgImage& image) {
    return std::string(image.begin(), image.end());
}

CfgImage ControllerImage() {
    CfgRecord record{};
    CfgLoadFactoryDefaults(&record);
    // Values set apart from the defaults, which a test can recognise after the image has been
    // decoded.
    record.gpibPrimaryAddr = 9;
    record.logicalAddr = 0;
    record.userCiVarAddr[3] = 0x00123456;
    CfgImage image{};
    CfgEncode(&record, image);
    return image;
}

void LinkTest::SetUp() {
    // The session state is global and outlives a test, so it is cleared before the new environment
    // goes in.
    g_viDefaultRM = 0;
    g_viInstr = 0;
    g_wConfigMode = 0;
    CfgSetLinkEnvironment(visa.Environment());
}

void LinkTest::TearDown() {
    // The close step must come first, while the environment still leads to this fake; the default
    // environment then drops the pointers to it.
    CfgCloseInstrument();
    CfgSetLinkEnvironment(CfgLinkEnvironment{});
}

void LinkTest::ScriptController(const CfgImage& image, const std::string& reply) {
    // Order matters: the first viRead takes the identification, the second the image. Any replies
    // queued earlier are replaced.
    visa.replies = {FakeReply{reply}, FakeReply{ImageBytes(image)}};
}
