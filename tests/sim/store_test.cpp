// Stores as separate processes make them: each peer is a child process (the test program started
// again) with the library loaded, driven step by step over its standard input and output, so that
// the steps of two processes interleave exactly. Whatever happens, either the step whose store
// failed reports an error status, or the image file holds exactly the image the process was told it
// stored; a damaged image file is reported once and left alone until a store replaces it.
#include "sim_support.h"
#include "support/case_name.h"
#include "support/test_os.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>

namespace simtest {
namespace {

using nlohmann::json;

// Set in a peer's environment: the test program started again serves its requests.
constexpr const char* kPeerVariable = "TESSEL_STORE_PEER";

// Requests to a peer: an operation byte, a 32-bit count and that many bytes; the answer is
// the 32-bit status, then for a read the count and the bytes read.
enum class Op : char { Open = 'o', Write = 'w', Read = 'r', Quit = 'q' };

// Runs in the peer: serves requests on standard input and output until Quit or their end.
[[noreturn]] void Serve() {
    testos::BinaryStandardStreams();
    const int in = 0;
    const int out = 1;
    std::unique_ptr<SimLibrary> lib;
    ViSession rm = 0;
    ViSession vi = 0;
    while (true) {
        char op = 0;
        std::uint32_t count = 0;
        if (!testos::ReadFull(in, &op, 1) || !testos::ReadFull(in, &count, sizeof count)) {
            std::_Exit(0);
        }
        Bytes bytes(count);
        if (op == static_cast<char>(Op::Write) && !testos::ReadFull(in, bytes.data(), count)) {
            std::_Exit(1);
        }
        ViStatus status = VI_ERROR_SYSTEM_ERROR;
        ViUInt32 got = 0;
        switch (static_cast<Op>(op)) {
        case Op::Open:
            lib = std::make_unique<SimLibrary>(LibraryPath());
            status = lib->viOpenDefaultRM(&rm);
            if (status == VI_SUCCESS) {
                status = lib->viOpen(rm, "GPIB-VXI0::0::INSTR", 0, 0, &vi);
            }
            break;
        case Op::Write:
            status = lib->viWrite(vi, bytes.data(), count, nullptr);
            break;
        case Op::Read:
            status = lib->viRead(vi, bytes.data(), count, &got);
            break;
        case Op::Quit:
            lib.reset();
            std::_Exit(0);
        }
        if (!testos::WriteFull(out, &status, sizeof status)) {
            std::_Exit(1);
        }
        if (op == static_cast<char>(Op::Read) && (!testos::WriteFull(out, &got, sizeof got) ||
                                                  !testos::WriteFull(out, bytes.data(), got))) {
            std::_Exit(1);
        }
    }
}

// A peer serves from the start: before GoogleTest's main, which it never reaches.
[[maybe_unused]] const bool kIsPeer = [] {
    if (std::getenv(kPeerVariable) != nullptr) {
        Serve();
    }
    return false;
}();

// A peer process, the test program started again, that holds one session to
// GPIB-VXI0::0::INSTR; its standard error goes to a file.
class Peer {
public:
    explicit Peer(const std::filesystem::path& errors) : child_(kPeerVariable, errors) {
        EXPECT_TRUE(child_.started()) << "no peer process";
    }

    ~Peer() {
        const char quit = static_cast<char>(Op::Quit);
        const std::uint32_t none = 0;
        testos::WriteFull(child_.toChild(), &quit, 1);
        testos::WriteFull(child_.toChild(), &none, sizeof none);
        EXPECT_EQ(child_.Finish(), 0) << "peer ended badly";
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    ViStatus Call(Op op, const Bytes& bytes, std::uint32_t count, Bytes* read = nullptr) {
        const char code = static_cast<char>(op);
        ViStatus status = VI_ERROR_SYSTEM_ERROR;
        const int out = child_.toChild();
        const int in = child_.fromChild();
        if (!testos::WriteFull(out, &code, 1) || !testos::WriteFull(out, &count, sizeof count) ||
            !testos::WriteFull(out, bytes.data(), bytes.size()) ||
            !testos::ReadFull(in, &status, sizeof status)) {
            ADD_FAILURE() << "the peer stopped answering";
            return VI_ERROR_SYSTEM_ERROR;
        }
        if (op == Op::Read) {
            std::uint32_t got = 0;
            if (!testos::ReadFull(in, &got, sizeof got)) {
                ADD_FAILURE() << "the peer stopped answering";
                return VI_ERROR_SYSTEM_ERROR;
            }
            read->resize(got);
            testos::ReadFull(in, read->data(), got);
        }
        return status;
    }

private:
    testos::Child child_;
};

// The images of the table: the one on disk before the case, two new ones, the factory image.
enum ImageId { kOld, kA, kB, kFactory };

enum class Act { Open, Conf, Announce, Image, Burn, Commit, Read, FileIs, FileUntouched };

struct Step {
    int peer;
    Act act;
    ViStatus status = VI_SUCCESS; // of the step's call
    ImageId image = kOld;         // sent, read back or expected on disk
};

// What is on disk at the image's place before the first step.
enum class Before { OldImage, StateFolderUnderAFile, FolderAtTheImage, ShortFile, BadChecksum };

struct StoreCase {
    const char* name;
    Before setup;
    std::vector<Step> steps;
    const char* reported; // text each first peer's standard error shows once; "" for none
};
using testsupport::PrintTo;

class StoreTest : public SimFixture, public ::testing::WithParamInterface<StoreCase> {
protected:
    Image ImageOf(ImageId id) const {
        Image image = FactoryImage();
        if (id == kFactory) {
            return image;
        }
        image[152] = static_cast<std::uint8_t>(10 + id); // the GPIB primary address
        image[200] = static_cast<std::uint8_t>(0x40 + id);
        return WithChecksum(image);
    }

    std::filesystem::path ImagePath() const { return stateDir_ / "gpib-vxi0-0.img"; }

    Bytes FileBytes() const {
        std::ifstream in(ImagePath(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Prepares the state folder, returns what the image's place holds.
    Bytes Prepare(Before setup) {
        stateDir_ = dir_ / "state";
        std::filesystem::create_directories(stateDir_);
        Bytes bytes;
        const Image old = ImageOf(kOld);
        switch (setup) {
        case Before::OldImage:
            bytes.assign(old.begin(), old.end());
            break;
        case Before::StateFolderUnderAFile:
            std::ofstream(dir_ / "plain") << "a file, not a folder";
            stateDir_ = dir_ / "plain" / "state";
            return bytes;
        case Before::FolderAtTheImage:
            std::filesystem::create_directories(ImagePath());
            return bytes;
        case Before::ShortFile:
            bytes.assign(old.begin(), old.begin() + 100);
            break;
        case Before::BadChecksum:
            bytes.assign(old.begin(), old.end());
            bytes[152] ^= 0x01;
            break;
        }
        std::ofstream(ImagePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }

    void Run(Peer& peer, const Step& step, const Bytes& before) {
        const auto send = [&](const Bytes& bytes, int wait) {
            EXPECT_EQ(peer.Call(Op::Write, bytes, static_cast<std::uint32_t>(bytes.size())),
                      step.status);
            Wait(wait);
        };
        const Image image = ImageOf(step.image);
        switch (step.act) {
        case Act::Open:
            EXPECT_EQ(peer.Call(Op::Open, {}, 0), step.status);
            break;
        case Act::Conf:
            send(ToBytes("CONF"), kWaitConf);
            break;
        case Act::Announce:
            send(ToBytes("9"), kWaitAnnounce);
            break;
        case Act::Image:
            send(Bytes(image.begin(), image.end()), kWaitImage);
            break;
        case Act::Burn:
            send(ToBytes("5"), kWaitBurn);
            break;
        case Act::Commit:
            send(ToBytes("\n"), kWaitLineFeed);
            break;
        case Act::Read: {
            send(ToBytes("8"), kWaitRequest);
            Bytes read;
            EXPECT_EQ(peer.Call(Op::Read, {}, 256, &read), VI_SUCCESS);
            EXPECT_EQ(read, Bytes(image.begin(), image.end()));
            break;
        }
        case Act::FileIs:
            EXPECT_EQ(FileBytes(), Bytes(image.begin(), image.end()));
            break;
        case Act::FileUntouched:
            EXPECT_EQ(FileBytes(), before);
            break;
        }
    }

    static std::size_t Occurrences(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + 1)) {
            ++n;
        }
        return n;
    }

    std::filesystem::path stateDir_;
};

TEST_P(StoreTest, AStoreIsAnErrorOrExactlyOnDisk) {
    const StoreCase& c = GetParam();
    const Bytes before = Prepare(c.setup);
    Configure({{"stateDir", stateDir_.string()}, {"strictTiming", true}});
    {
        Peer first(dir_ / "first.err");
        Peer second(dir_ / "second.err");
        Peer* peers[] = {&first, &second};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            Run(*peers[c.steps[i].peer], c.steps[i], before);
        }
    }
    std::ifstream in(dir_ / "first.err");
    const std::string errors{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (c.reported[0] != '\0') {
        EXPECT_EQ(Occurrences(errors, c.reported), 1U) << errors;
    }
    // Nothing is ever left behind that a later store could trip over.
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(stateDir_, code)) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

const Step kOpen0{0, Act::Open};
const Step kOpen1{1, Act::Open};
const Step kConf0{0, Act::Conf};
const Step kConf1{1, Act::Conf};

// The first three steps of a store of image by peer.
std::vector<Step> Burning(int peer, ImageId image) {
    return {{peer, Act::Announce}, {peer, Act::Image, VI_SUCCESS, image}, {peer, Act::Burn}};
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (const auto& part : parts) {
        steps.insert(steps.end(), part.begin(), part.end());
    }
    return steps;
}

// The line feed of peer's store, and the file then holding its image.
std::vector<Step> Committed(int peer, ImageId image) {
    return {{peer, Act::Commit}, {peer, Act::FileIs, VI_SUCCESS, image}};
}

// A store by peer 0 that fails at 5, before and after which the controller holds the factory
// image.
std::vector<Step> FailedBurn() {
    return {{0, Act::Read, VI_SUCCESS, kFactory},
            {0, Act::Announce},
            {0, Act::Image, VI_SUCCESS, kA},
            {0, Act::Burn, VI_ERROR_IO},
            {0, Act::Read, VI_SUCCESS, kFactory}};
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, StoreTest,
    ::testing::Values(
        StoreCase{"second_process_opens_during_the_burn", Before::OldImage,
                  Join({{kOpen0, kConf0},
                        Burning(0, kA),
                        {kOpen1, {0, Act::FileIs, VI_SUCCESS, kOld}},
                        Committed(0, kA),
                        {{0, Act::Read, VI_SUCCESS, kA}}}),
                  ""},
        StoreCase{"two_stores_commit_in_their_order", Before::OldImage,
                  Join({{kOpen0, kOpen1, kConf0, kConf1},
                        Burning(0, kA),
                        Burning(1, kB),
                        Committed(0, kA),
                        Committed(1, kB),
                        {{1, Act::Read, VI_SUCCESS, kB}}}),
                  ""},
        StoreCase{"two_stores_commit_in_reverse_order", Before::OldImage,
                  Join({{kOpen0, kOpen1, kConf0, kConf1},
                        Burning(0, kA),
                        Burning(1, kB),
                        Committed(1, kB),
                        Committed(0, kA)}),
                  ""},
        StoreCase{"state_folder_cannot_be_created", Before::StateFolderUnderAFile,
                  Join({{kOpen0, kConf0}, FailedBurn(), {{0, Act::FileUntouched}}}),
                  "store failed: cannot create"},
        StoreCase{"folder_at_the_image_path", Before::FolderAtTheImage,
                  Join({{kOpen0, kConf0}, FailedBurn()}), "is a folder, not an image file"},
        StoreCase{
            "image_file_too_short", Before::ShortFile,
            Join({{kOpen0, kConf0, {0, Act::Read, VI_SUCCESS, kFactory}, {0, Act::FileUntouched}},
                  Burning(0, kA),
                  Committed(0, kA)}),
            "holds 100 bytes, not the 256 of an image"},
        StoreCase{
            "image_file_with_a_wrong_checksum", Before::BadChecksum,
            Join({{kOpen0, kConf0, {0, Act::Read, VI_SUCCESS, kFactory}, {0, Act::FileUntouched}},
                  Burning(0, kB),
                  Committed(0, kB)}),
            "has a wrong checksum"}),
    [](const ::testing::TestParamInfo<StoreCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace simtest
