// Faults the simulator shows on request, and stores interrupted by the death of the process:
// the old image must stay whole whatever the moment.
#include "sim_support.h"
#include "support/case_name.h"

#include <ostream>

#if !defined(_WIN32)
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace simtest {
namespace {

using nlohmann::json;

class FaultTest : public SimFixture {
protected:
    // Configuration with one default controller whose faults are given.
    void ConfigureFaults(const json& faults) {
        // The braces nest as an array holding one object that holds one pair, so this gives
        // {"controllers": [{"faults": ...}]}. With one pair fewer, the JSON library would read the
        // element as the two-item array ["faults", ...].
        Configure({{"controllers", json::array({{{"faults", faults}}})}});
    }
};

// first and second are the statuses expected of two successive opens within one loaded library;
// two are needed to tell a lasting fault from one that starts later.
struct OpenRmCase {
    const char* name;
    json fault;
    ViStatus first;
    ViStatus second;
};
using testsupport::PrintTo;

class OpenRmFaultTest : public SimFixture, public ::testing::WithParamInterface<OpenRmCase> {};

TEST_P(OpenRmFaultTest, DefaultResourceManagerFailsOnRequest) {
    // This fault sits at the top level of the configuration, not in a controller's "faults" as in
    // FaultTest.
    Configure({{"faults", {{"openDefaultRM", GetParam().fault}}}});
    // Loaded once for both opens, so that a skip count carries over from the first call to the
    // second.
    lib_ = std::make_unique<SimLibrary>(LibraryPath());
    for (const ViStatus expected : {GetParam().first, GetParam().second}) {
        // Starts non-zero so that the zero expected after a failure shows that the call wrote the
        // handle.
        ViSession rm = 0xDEAD;
        EXPECT_EQ(lib_->viOpenDefaultRM(&rm), expected);
        if (expected == VI_SUCCESS) {
            EXPECT_NE(rm, 0u);
            EXPECT_EQ(lib_->viClose(rm), VI_SUCCESS);
        } else {
            EXPECT_EQ(rm, 0u);
        }
    }
    EXPECT_TRUE(lib_->Unload());
}

// The fault value true gives the default status and a string gives its own. With skip 1 the first
// open passes and the second fails; false leaves both alone.
INSTANTIATE_TEST_SUITE_P(
    Faults, OpenRmFaultTest,
    ::testing::Values(OpenRmCase{"always", true, VI_ERROR_SYSTEM_ERROR, VI_ERROR_SYSTEM_ERROR},
                      OpenRmCase{"given_status", "0xBFFF003E", VI_ERROR_IO, VI_ERROR_IO},
                      OpenRmCase{"after_one", {{"skip", 1}}, VI_SUCCESS, VI_ERROR_SYSTEM_ERROR},
                      OpenRmCase{"off", false, VI_SUCCESS, VI_SUCCESS}),
    [](const ::testing::TestParamInfo<OpenRmCase>& param) {
        // The name becomes part of the test's name, so it may hold just letters, digits and
        // underscores and must be unique in the list.
        return std::string(param.param.name);
    });

TEST_F(FaultTest, OpenFailsOnRequestWithItsStatus) {
    const struct {
        json fault;
        std::vector<ViStatus> opens;
    } cases[] = {
        {true, {VI_ERROR_RSRC_BUSY, VI_ERROR_RSRC_BUSY}},
        {{{"status", "0xBFFF0000"}, {"skip", 1}}, {VI_SUCCESS, VI_ERROR_SYSTEM_ERROR}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault.dump());
        ConfigureFaults({{"open", c.fault}});
        Start();
        for (const ViStatus expected : c.opens) {
            ViSession vi = 0xDEAD;
            EXPECT_EQ(lib_->viOpen(rm_, "GPIB-VXI0::0::INSTR", 0, 0, &vi), expected);
            // Compares two truth values: the handle is non-zero exactly when the open is expected
            // to succeed.
            EXPECT_EQ(vi != 0, expected == VI_SUCCESS);
        }
        Stop();
    }
}

// Identify makes the first write, which skip 1 lets through; CONF and the later *IDN? are writes
// two and three and both fail. The transcript therefore holds three entries, with the first
// failure at index 1.
TEST_F(FaultTest, WriteFailsFromTheCallGiven) {
    ConfigureFaults({{"write", {{"skip", 1}}}});
    Start();
    const ViSession vi = Open();
    EXPECT_EQ(Identify(vi), "Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C\n");
    ViUInt32 count = 99;
    EXPECT_EQ(Write(vi, ToBytes("CONF"), &count), VI_ERROR_IO);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Write(vi, "*IDN?"), VI_ERROR_IO) << "every later write fails too";
    const std::vector<json> writes = Transcript("viWrite");
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1]["note"], "fault: write");
    EXPECT_EQ(writes[1]["status"], "0xbfff003e");
    Stop();
}

TEST_F(FaultTest, ReadFails) {
    ConfigureFaults({{"read", true}});
    Start();
    const ViSession vi = Open();
    Send(vi, "*IDN?", kWaitIdn);
    const ReadResult reply = Read(vi, 255);
    EXPECT_EQ(reply.status, VI_ERROR_IO);
    EXPECT_TRUE(reply.bytes.empty());
    Stop();
}

// Each pair is a fault value and the number of bytes that then arrive: true cuts the 256-byte
// image to 128, while a number is itself the length.
TEST_F(FaultTest, ShortImageEndsEarly) {
    for (const auto& [fault, size] :
         std::vector<std::pair<json, std::size_t>>{{true, 128}, {17, 17}, {0, 0}}) {
        SCOPED_TRACE(fault.dump());
        ConfigureFaults({{"shortImage", fault}});
        Start();
        const ViSession vi = Open();
        EnterConfig(vi);
        Send(vi, "8", kWaitRequest);
        const ReadResult image = Read(vi, 256);
        const Image factory = FactoryImage();
        // With no bytes at all there is nothing to end the read, so it times out instead of
        // succeeding with an empty reply.
        if (size == 0) {
            EXPECT_EQ(image.status, VI_ERROR_TMO);
        } else {
            EXPECT_EQ(image.status, VI_SUCCESS);
        }
        EXPECT_EQ(image.bytes, Bytes(factory.begin(), factory.begin() + static_cast<long>(size)));
        Stop();
    }
}

TEST_F(FaultTest, ConnectionLostInTheImageKeepsTheOldImage) {
    // The checksum is made right again, so the image would be acceptable if it arrived whole, and
    // the cut alone is what keeps it from being stored.
    Image changed = FactoryImage();
    changed[152] = 9;
    changed = WithChecksum(changed);
    // Writes: CONF, 9, then the image is cut after 100 bytes.
    ConfigureFaults({{"connectionLost", {{"skip", 2}, {"bytes", 100}}}});
    Start();
    ViSession vi = Open();
    EnterConfig(vi);
    Send(vi, "9", kWaitAnnounce);
    ViUInt32 count = 0;
    EXPECT_EQ(Write(vi, Bytes(changed.begin(), changed.end()), &count), VI_ERROR_CONN_LOST);
    // The count tells how much went out before the loss, even though the write failed.
    EXPECT_EQ(count, 100u);
    Wait(kWaitImage);
    // The loss lasts for this session: writes and reads both fail from here on, yet closing it
    // still succeeds.
    EXPECT_EQ(Write(vi, "5"), VI_ERROR_CONN_LOST);
    EXPECT_EQ(Read(vi, 10).status, VI_ERROR_CONN_LOST);
    EXPECT_EQ(lib_->viClose(vi), VI_SUCCESS);
    Wait(kWaitBurn);

    // A new connection finds the old image and can store a whole one.
    vi = Open();
    const Image factory = FactoryImage();
    EXPECT_EQ(ReadImage(vi), Bytes(factory.begin(), factory.end()));
    StoreImage(vi, changed);
    EXPECT_EQ(ReadImage(vi), Bytes(changed.begin(), changed.end()));
    Stop();
}

// Two kinds of refusal: a well-formed name that matches no controller is not found, while one that
// cannot be parsed is invalid. Address 1 is merely absent, but 256 is out of range and so counts
// as malformed.
TEST_F(FaultTest, UnknownAndMalformedNamesAreRefused) {
    Configure();
    Start();
    const struct {
        const char* name;
        ViStatus status;
    } cases[] = {
        {"GPIB-VXI0::1::INSTR", VI_ERROR_RSRC_NFOUND},
        {"GPIB-VXI3::0::INSTR", VI_ERROR_RSRC_NFOUND},
        {"GPIB0::5::INSTR", VI_ERROR_RSRC_NFOUND},
        {"TCPIP::10.0.0.1::INSTR", VI_ERROR_RSRC_NFOUND},
        {"GPIB-VXI0::MEMACC", VI_ERROR_RSRC_NFOUND},
        {"GPIB-VXI0::0::0::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"GPIB-VXI0::256::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"GPIB-VXIx::0::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"tessel", VI_ERROR_INV_RSRC_NAME},
        {"", VI_ERROR_INV_RSRC_NAME},
    };
    for (const auto& c : cases) {
        ViSession vi = 0xDEAD;
        EXPECT_EQ(lib_->viOpen(rm_, c.name, 0, 0, &vi), c.status) << c.name;
        EXPECT_EQ(vi, 0u) << c.name;
    }
    Stop();
}

// Crash tests fork a child process; Windows has no fork.
#if !defined(_WIN32)
// Crash points of a store, each in a child process that dies by SIGKILL: the test's own kill
// between the protocol's steps, or a power loss the simulator stages inside its store.
enum class Kill { AfterImage, AfterBurn, None };

// A case uses either powerLoss or kill, not both. newImageExpected tells which image the state
// file must hold after the death.
struct CrashCase {
    const char* name;
    const char* powerLoss; // nullptr: none
    Kill kill;
    bool newImageExpected;
};

class CrashTest : public SimFixture, public ::testing::WithParamInterface<CrashCase> {
protected:
    // Runs in the child: stores changed and dies. Exit codes other than SIGKILL mean the child
    // did not get as far as it should have.
    [[noreturn]] void Child(const Image& changed) {
        // The child drives the library directly and reports trouble by exit code, since a test
        // assertion failing in a forked child would not reach the parent's results.
        SimLibrary lib(LibraryPath());
        ViSession rm = 0;
        ViSession vi = 0;
        if (!lib.loaded() || lib.viOpenDefaultRM(&rm) != VI_SUCCESS ||
            lib.viOpen(rm, "GPIB-VXI0::0::INSTR", 0, 0, &vi) != VI_SUCCESS) {
            // _exit skips the exit handlers and stream buffers inherited from the parent. The
            // codes tell where the child stopped: 10 on opening, 11 on a write, 12 when it
            // outlived the whole store.
            _exit(10);
        }
        const auto send = [&](const Bytes& bytes, int wait) {
            if (lib.viWrite(vi, bytes.data(), static_cast<ViUInt32>(bytes.size()), nullptr) !=
                VI_SUCCESS) {
                _exit(11);
            }
            Wait(wait);
        };
        send(ToBytes("CONF"), kWaitConf);
        send(ToBytes("9"), kWaitAnnounce);
        send(Bytes(changed.begin(), changed.end()), kWaitImage);
        if (GetParam().kill == Kill::AfterImage) {
            // SIGKILL cannot be caught, so no destructor or clean-up runs and the files stay as
            // they are at this moment.
            raise(SIGKILL);
        }
        send(ToBytes("5"), kWaitBurn);
        if (GetParam().kill == Kill::AfterBurn) {
            raise(SIGKILL);
        }
        // Reached with Kill::None, where the staged power loss must strike by the end of this
        // step; otherwise the child exits with 12 and the test fails.
        send(ToBytes("\n"), kWaitLineFeed);
        _exit(12);
    }
};

TEST_P(CrashTest, OldImageStaysWhole) {
    const CrashCase& c = GetParam();
    // The old image differs from the factory one as well, so falling back to the factory image
    // would not pass for keeping the old one.
    Image old = FactoryImage();
    old[152] = 3;
    old = WithChecksum(old);
    Image changed = old;
    changed[152] = 4;
    changed[200] = 0x55;
    changed = WithChecksum(changed);

    // The old image, stored by an ordinary session.
    Configure();
    Start();
    ViSession vi = Open();
    EnterConfig(vi);
    StoreImage(vi, old);
    Stop();

    json controller = json::object();
    // Without a power loss the controller stays an empty object, which means defaults.
    if (c.powerLoss != nullptr) {
        controller["faults"] = {{"powerLoss", c.powerLoss}};
    }
    Configure({{"controllers", json::array({controller})}});
    // Flushed before the fork, as text still buffered would be copied into the child and could be
    // printed twice.
    fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Does not return, so the child cannot run the parent's checks below.
        Child(changed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // An ordinary exit means that the child missed its crash point; the message then shows its
    // code.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    const Image& expected = c.newImageExpected ? changed : old;
    // Checked before the simulator starts again, so this is what the dead process left and not the
    // result of a later clean-up.
    EXPECT_EQ(StateFile(), Bytes(expected.begin(), expected.end()));
    // Configured anew without the power loss, or the store below would die in the test process
    // itself.
    Configure();
    Start();
    vi = Open();
    EnterConfig(vi);
    EXPECT_EQ(ReadImage(vi), Bytes(expected.begin(), expected.end()));
    // The next store works although the interrupted one left its traces.
    StoreImage(vi, changed);
    Stop();
    EXPECT_EQ(StateFile(), Bytes(changed.begin(), changed.end()));
    // The interrupted store's temporary file is gone, its writer being dead.
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "state")) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

// The rename is the dividing line: in the four cases that die before it the old image is expected,
// and after it the new one.
INSTANTIATE_TEST_SUITE_P(
    Points, CrashTest,
    ::testing::Values(CrashCase{"killed_after_the_image", nullptr, Kill::AfterImage, false},
                      CrashCase{"killed_before_the_line_feed", nullptr, Kill::AfterBurn, false},
                      CrashCase{"power_lost_while_burning", "midTemp", Kill::None, false},
                      CrashCase{"power_lost_before_the_rename", "beforeRename", Kill::None, false},
                      CrashCase{"power_lost_after_the_rename", "afterRename", Kill::None, true}),
    [](const ::testing::TestParamInfo<CrashCase>& param) { return std::string(param.param.name); });

#endif

} // namespace
} // namespace simtest
