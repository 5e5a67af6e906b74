/*
 * Loads the simulated VISA library at run time and drives it through the steps that the tests
 * share. The fixture points an environment variable at a configuration file in its own scratch
 * folder; a test then calls Configure, Start, Open, the protocol steps and Stop, and may call
 * Start again to see what outlived the unload. The protocol steps are built on Send, which writes
 * and then sleeps for the command's wait, scaled by the factor that Configure also gave the
 * library. State files and the transcript are read back from the scratch folder.
 */
#include "sim_support.h"

#include "platform/library.h"
#include "support/sim_config.h"
#include "support/test_os.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace simtest {

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string ToText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Adds the 63 big-endian words at offsets 0 to 251, modulo 2^32, and leaves out the last word,
// where the checksum itself goes. The factory image sums to 0x2F2FC87E; doubled and subtracted
// from the constant, that gives 0x7B8938E0.
std::uint32_t Checksum(const Image& image) {
    std::uint32_t sum = 0;
    for (std::size_t offset = 0; offset < 252; offset += 4) {
        sum += (std::uint32_t{image[offset]} << 24) | (std::uint32_t{image[offset + 1]} << 16) |
               (std::uint32_t{image[offset + 2]} << 8) | std::uint32_t{image[offset + 3]};
    }
    return 0xD9E8C9DCu - 2u * sum;
}

// Works on a copy and stores the high byte first, so 0x7B8938E0 puts 7B at 252 and E0 at 255. Call
// it after the last change to a field.
Image WithChecksum(Image image) {
    const std::uint32_t checksum = Checksum(image);
    for (int i = 0; i < 4; ++i) {
        image[252 + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(checksum >> (24 - 8 * i));
    }
    return image;
}

Image FactoryImage() {
    // Bytes 128 to 255, sixteen to a row; bytes 0 to 127 are zero.
    static constexpr const char* kRows[8] = {
        "14 F3 85 DB 00 00 0D C1 FE ED 00 0F 00 00 00 20",
        "00 20 01 80 00 00 00 FF 01 40 00 20 00 00 20 00",
        "00 00 01 00 01 00 00 10 00 00 00 00 00 00 00 00",
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
        "FF FF FF FF FF FF FF 0D 00 00 00 00 00 00 0F F6",
        "08 FF 02 02 0F F0 00 00 00 00 00 00 7B 89 38 E0",
    };
    Image image{};
    std::size_t offset = 128;
    for (const char* row : kRows) {
        for (int i = 0; i < 16; ++i) {
            // A byte takes three characters of its row, two digits and a blank, so i = 1 in the
            // first row reads "F3".
            image[offset++] =
                static_cast<std::uint8_t>(std::stoul(std::string(row + 3 * i, 2), nullptr, 16));
        }
    }
    return image;
}

std::string LibraryPath() {
    return TESSEL_SIM_VISA_PATH;
}

// A constructor cannot return a status, so failures are recorded with GoogleTest. After a failed
// load no function is bound, and callers must check loaded() first; a missing function is reported
// and binding goes on, so one run names all that are lacking.
SimLibrary::SimLibrary(const std::string& path) : path_(path) {
    platform::LibraryLoader& loader = platform::SystemLibraryLoader();
    handle_ = loader.Load(path);
    if (handle_ == nullptr) {
        ADD_FAILURE() << "cannot load " << path << ": " << loader.LastError();
        return;
    }
    const auto bind = [this](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(Symbol(name));
        if (function == nullptr) {
            ADD_FAILURE() << path_ << " lacks " << name;
        }
    };
    bind(viOpenDefaultRM, "viOpenDefaultRM");
    bind(viOpen, "viOpen");
    bind(viClose, "viClose");
    bind(viFindRsrc, "viFindRsrc");
    bind(viFindNext, "viFindNext");
    bind(viParseRsrc, "viParseRsrc");
    bind(viParseRsrcEx, "viParseRsrcEx");
    bind(viGetAttribute, "viGetAttribute");
    bind(viSetAttribute, "viSetAttribute");
    bind(viStatusDesc, "viStatusDesc");
    bind(viWrite, "viWrite");
    bind(viRead, "viRead");
    bind(viClear, "viClear");
    bind(viDisableEvent, "viDisableEvent");
    bind(viDiscardEvents, "viDiscardEvents");
    bind(viIn8, "viIn8");
    bind(viIn16, "viIn16");
}

SimLibrary::~SimLibrary() {
    Unload();
}

void* SimLibrary::Symbol(const char* name) const {
    return platform::SystemLibraryLoader().FindSymbol(handle_, name);
}

// Returns whether the library has really left the process, which closing the handle alone does not
// prove. The handle is cleared, so the destructor can call this again; the bound functions must
// not be called afterwards.
bool SimLibrary::Unload() {
    if (handle_ != nullptr) {
        platform::SystemLibraryLoader().Unload(handle_);
        handle_ = nullptr;
    }
    return !testos::LibraryResident(path_);
}

SimFixture::SimFixture() {
    dir_ = testos::MakeScratchFolder("tessel-sim-");
    if (dir_.empty()) {
        ADD_FAILURE() << "cannot create a scratch folder";
    }
    configPath_ = dir_ / "config.json";
    testos::SetEnv("TESSEL_SIM_CONFIG", configPath_.string());
}

SimFixture::~SimFixture() {
    // The library goes first, while its variable and folder still exist. This also covers a test
    // that ended without Stop.
    lib_.reset();
    testos::UnsetEnv("TESSEL_SIM_CONFIG");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void SimFixture::Configure(const nlohmann::json& extra, double timeScale) {
    scale_ = timeScale;
    testsupport::SimConfig(dir_).With({{"timeScale", timeScale}}).With(extra).Write(configPath_);
}

void SimFixture::Start() {
    lib_ = std::make_unique<SimLibrary>(LibraryPath());
    ASSERT_TRUE(lib_->loaded());
    ASSERT_EQ(lib_->viOpenDefaultRM(&rm_), VI_SUCCESS);
    ASSERT_NE(rm_, 0u);
}

// The resource manager is closed before the unload because viClose lives in the library. Clearing
// rm_ and lib_ makes a second Stop do nothing and lets Start run again.
void SimFixture::Stop() {
    if (lib_ == nullptr) {
        return;
    }
    if (rm_ != 0) {
        EXPECT_EQ(lib_->viClose(rm_), VI_SUCCESS);
        rm_ = 0;
    }
    EXPECT_TRUE(lib_->Unload()) << "the library stayed in the process after dlclose";
    lib_.reset();
}

ViSession SimFixture::Open(const std::string& name) {
    ViSession vi = 0;
    EXPECT_EQ(lib_->viOpen(rm_, name.c_str(), 0, 0, &vi), VI_SUCCESS) << name;
    return vi;
}

ViStatus SimFixture::Write(ViSession vi, const Bytes& bytes, ViUInt32* count) {
    return lib_->viWrite(vi, bytes.data(), static_cast<ViUInt32>(bytes.size()), count);
}

ReadResult SimFixture::Read(ViSession vi, ViUInt32 count) {
    ReadResult result;
    // Sixteen guard bytes follow the space offered: for a count of 100, bytes 100 to 115 must
    // still be 0xEE. The preset of got makes a call that never sets it fail the check, even when
    // the read times out.
    Bytes buffer(count + 16, 0xEE);
    ViUInt32 got = 0xFFFFFFFF;
    result.status = lib_->viRead(vi, buffer.data(), count, &got);
    EXPECT_LE(got, count);
    for (std::size_t i = count; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], 0xEE) << "viRead wrote beyond its count at " << i;
    }
    result.bytes.assign(buffer.begin(), buffer.begin() + std::min(got, count));
    return result;
}

void SimFixture::Wait(int protocolMs) const {
    const double ms = protocolMs * scale_;
    // The extra 0.5 keeps the sleep past the end of the scaled wait, and applies even when the
    // wait is 0.
    testos::SleepAtLeast(ms + 0.5);
}

void SimFixture::Send(ViSession vi, const Bytes& bytes, int protocolMs) {
    ViUInt32 count = 0;
    EXPECT_EQ(Write(vi, bytes, &count), VI_SUCCESS);
    EXPECT_EQ(count, bytes.size());
    Wait(protocolMs);
}

std::string SimFixture::Identify(ViSession vi) {
    Send(vi, "*IDN?", kWaitIdn);
    const ReadResult reply = Read(vi, 255);
    EXPECT_EQ(reply.status, VI_SUCCESS);
    return ToText(reply.bytes);
}

void SimFixture::EnterConfig(ViSession vi) {
    Send(vi, "CONF", kWaitConf);
}

Bytes SimFixture::ReadImage(ViSession vi) {
    Send(vi, "8", kWaitRequest);
    // The count equals the image's size, yet VI_SUCCESS is expected and not VI_SUCCESS_MAX_CNT, as
    // nothing is left to send.
    const ReadResult image = Read(vi, 256);
    EXPECT_EQ(image.status, VI_SUCCESS);
    return image.bytes;
}

// The order and the waits are part of the protocol: a strict controller refuses a step sent early.
// A wrong checksum does not fail here; it shows in the image and the transcript.
void SimFixture::StoreImage(ViSession vi, const Image& image) {
    Send(vi, "9", kWaitAnnounce);
    Send(vi, Bytes(image.begin(), image.end()), kWaitImage);
    Send(vi, "5", kWaitBurn);
    Send(vi, "\n", kWaitLineFeed);
}

void SimFixture::LeaveConfig(ViSession vi) {
    Send(vi, "6", kWaitLeave);
    Send(vi, "\x02", 0);
}

Bytes SimFixture::StateFile(unsigned board, unsigned la) const {
    const std::filesystem::path file =
        dir_ / "state" / ("gpib-vxi" + std::to_string(board) + "-" + std::to_string(la) + ".img");
    // Binary mode keeps Windows from altering bytes that look like line ends. A missing file gives
    // an empty result, which tests take to mean that nothing was stored.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<nlohmann::json> SimFixture::Transcript(const std::string& function) const {
    std::vector<nlohmann::json> lines = testsupport::SimTranscript(dir_);
    if (!function.empty()) {
        std::erase_if(lines, [&](const nlohmann::json& line) {
            return line.value("function", "") != function;
        });
    }
    return lines;
}

} // namespace simtest
