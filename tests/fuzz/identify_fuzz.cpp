// The open step on any identification reply and any image: the reply is scanned and the
// revision gate judged; a controller that passes is read, written and released. The VISA
// library is a stand-in that answers from the input and never waits.
#include "fuzz_input.h"
#include "link/instrument_link.h"
#include "link/visa.h"
#include "platform/library.h"
#include "platform/sleeper.h"

#include <algorithm>
#include <string>

namespace {

std::string g_reply;
std::string g_image;
int g_reads = 0;

ViStatus VI_FUNC OpenDefaultRM(ViSession* rm) {
    *rm = 1;
    return VI_SUCCESS;
}
ViStatus VI_FUNC Open(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViSession* vi) {
    *vi = 2;
    return VI_SUCCESS;
}
ViStatus VI_FUNC Close(ViObject) {
    return VI_SUCCESS;
}
ViStatus VI_FUNC Write(ViSession, ViConstBuf, ViUInt32 count, ViUInt32* returned) {
    if (returned != nullptr) {
        *returned = count;
    }
    return VI_SUCCESS;
}
ViStatus VI_FUNC Read(ViSession, ViBuf buffer, ViUInt32 count, ViUInt32* returned) {
    // The first read of a run gets the reply; each later one gets the image from its start, as no
    // position is kept. A request for 256 bytes of a 300-byte image receives the first 256.
    const std::string& source = g_reads++ == 0 ? g_reply : g_image;
    const std::size_t n = std::min<std::size_t>(count, source.size());
    std::copy_n(source.data(), n, buffer);
    *returned = static_cast<ViUInt32>(n);
    return VI_SUCCESS;
}
void Unused() {}

class StandIn final : public platform::LibraryLoader, public platform::Sleeper {
public:
    platform::LibraryHandle Load(const std::string&) override { return this; }
    void* FindSymbol(platform::LibraryHandle, const char* name) override {
        const std::string n = name;
        if (n == "viOpenDefaultRM") {
            return reinterpret_cast<void*>(&OpenDefaultRM);
        }
        if (n == "viOpen") {
            return reinterpret_cast<void*>(&Open);
        }
        if (n == "viClose") {
            return reinterpret_cast<void*>(&Close);
        }
        if (n == "viWrite") {
            return reinterpret_cast<void*>(&Write);
        }
        if (n == "viRead") {
            return reinterpret_cast<void*>(&Read);
        }
        // Any other symbol still resolves to a non-null address, so a lookup never fails here.
        return reinterpret_cast<void*>(&Unused);
    }
    void Unload(platform::LibraryHandle) override {}
    void Sleep(unsigned) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static StandIn standIn;
    FuzzInput in(data, size);
    // The first byte is the length of the reply, at most 255, and what follows the reply is the
    // image. The bytes 3, A, B, C, D give the reply ABC and the image D.
    g_reply = in.Text(in.Take<std::uint8_t>());
    g_image = in.Rest();
    // The counter outlives a run; left as it was, the next input's reply would never be read.
    g_reads = 0;
    CfgLinkEnvironment environment;
    environment.loader = &standIn;
    environment.sleeper = &standIn;
    environment.showMessage = [](const std::string&) {};
    environment.reportCause = [](const std::string&) {};
    environment.visaLibraryName = "stand-in";
    CfgSetLinkEnvironment(environment);
    if (CfgRecord* working = CfgOpenInstrument("GPIB-VXI0::0::INSTR")) {
        // Flipping the lowest bit makes the record differ from the one that was read: 4 becomes 5,
        // and 5 becomes 4.
        working->gpibPrimaryAddr ^= 1;
        CfgWriteConfig(working);
    }
    // The close runs whether or not the open step returned a record, so that one input leaves no
    // link open for the next.
    CfgCloseInstrument();
    return 0;
}
