/*
 * Plays the firmware of a controller on the bus: messages come in through Write, replies go out
 * through Read, and its registers are computed on demand. Write gathers bytes until END and passes
 * the whole message to Process, which answers *IDN? in either mode and otherwise leaves
 * configuration mode to ProcessConfig. Storing an image takes CONF, 9, the 256-byte image, 5 and a
 * line feed, in that order; 6 and then STX leave the mode. Commands that take time set a deadline
 * through Busy, and Read and Write compare it with the clock. Injected faults are chosen by call
 * counters that start at 0.
 */
#include "controller.h"

#include "transcript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace sim {
namespace {

// Waits the firmware needs after each command, in milliseconds.
constexpr int kWaitIdn = 300;
constexpr int kWaitConf = 2000;
constexpr int kWaitRequestImage = 500;
constexpr int kWaitAnnounce = 250;
constexpr int kWaitImage = 250;
constexpr int kWaitBurn = 10000;
constexpr int kWaitCommit = 250;
constexpr int kWaitLeave = 1000;

// Input that never sees its END is dropped beyond this size.
constexpr std::size_t kInputLimit = std::size_t{64} * 1024;

// Matches the exact bytes, so "*IDN?" followed by a line feed is a different message. The sizes
// are compared first because std::equal takes its length from text alone.
bool Is(const std::vector<std::uint8_t>& message, std::string_view text) {
    return message.size() == text.size() &&
           std::equal(text.begin(), text.end(), message.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Keeps notes short: up to 16 bytes are shown in hex, while a 256-byte image becomes "256 bytes".
std::string Describe(const std::vector<std::uint8_t>& message) {
    if (message.size() > 16) {
        return std::to_string(message.size()) + " bytes";
    }
    return "0x" + Hex(message.data(), message.size());
}

std::string Ms(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace

// The initializers after the first read config_, because the parameter has been moved from by
// then. This needs config_ to be declared before store_ in the class. Board and la are part of the
// file name, so board 0 with la 1 uses gpib-vxi0-1.img and controllers that differ in either keep
// separate images.
Controller::Controller(ControllerConfig config, Timing timing,
                       const std::filesystem::path& stateDir)
    : config_(std::move(config)), timing_(timing),
      store_(stateDir / ("gpib-vxi" + std::to_string(config_.board) + "-" +
                         std::to_string(config_.la) + ".img"),
             config_.memSizeCode, config_.faults.powerLoss) {}

bool Controller::Init(std::string* error) {
    // The state folder exists from the start, so that a person sees where images will go.
    std::error_code code;
    // A folder that exists already is no error here. The error_code form reports failure through
    // code instead of throwing; error itself must not be null.
    std::filesystem::create_directories(store_.file().parent_path(), code);
    if (code) {
        *error = "cannot create " + store_.file().parent_path().string() + ": " + code.message();
        return false;
    }
    return store_.Load(error);
}

void Controller::SetPowerLossNotice(std::function<void(std::string_view)> notice) {
    store_.SetPowerLossNotice(std::move(notice));
}

// Each call is counted, whether it fails or not, so the fault can be aimed at a particular attempt
// to open.
ViStatus Controller::OpenFault() {
    const std::uint32_t index = openCalls_++;
    return config_.faults.open.Hits(index) ? config_.faults.open.status : VI_SUCCESS;
}

// Sets a new deadline from now and replaces the earlier one; waits do not add up. With a scale of
// 0.5 the 300 ms after *IDN? end after 150 ms, while busyWaitMs_ keeps the unscaled 300 for the
// note.
void Controller::Busy(const char* command, int waitMs) {
    const double scaled = waitMs * timing_.scale;
    busyUntil_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double, std::milli>(scaled));
    busyAfter_ = command;
    busyWaitMs_ = waitMs;
}

// Gives a note while the deadline lies ahead, and nothing once it is reached. At a scale of 0.5,
// 100 ms after *IDN?, it reads "early: 50.000 ms left of the 300 ms wait after *IDN? (scaled to
// 150.000 ms)".
std::optional<std::string> Controller::Early(Clock::time_point now) const {
    if (now >= busyUntil_) {
        return std::nullopt;
    }
    const std::chrono::duration<double, std::milli> left = busyUntil_ - now;
    std::string note = "early: " + Ms(left.count()) + " ms left of the " +
                       std::to_string(busyWaitMs_) + " ms wait after " + busyAfter_;
    if (timing_.scale != 1.0) {
        note += " (scaled to " + Ms(busyWaitMs_ * timing_.scale) + " ms)";
    }
    return note;
}

// An early call is noted in any case but refused only under strict timing. The note is assigned,
// not appended, so this has to run before the caller adds text of its own.
bool Controller::RefusedAsEarly(IoResult& result) const {
    const auto early = Early(Clock::now());
    if (!early) {
        return false;
    }
    result.note = *early;
    if (!timing_.strict) {
        return false;
    }
    result.status = VI_ERROR_TMO;
    return true;
}

std::string Controller::IdnReply() const {
    // A configured reply is sent as it stands, without an added line feed, and the two reply
    // faults below have no effect on it.
    if (config_.idn) {
        return *config_.idn;
    }
    const std::string head = config_.manufacturer + "," + config_.model + "," + SerialOf(config_);
    if (config_.faults.unparseableReply) {
        return head + ",firmware unknown\n";
    }
    const std::string firmware = config_.faults.oldFirmware ? "A.6" : config_.firmware;
    return head + ",SW Ver " + firmware + " HW Rev " + config_.hardware + "\n";
}

// Replaces whatever was waiting and starts again at its first byte. The note is extended, so it
// must not be null.
void Controller::Queue(const std::uint8_t* data, std::size_t size, std::string* note) {
    output_.assign(data, data + size);
    outputPos_ = 0;
    if (!note->empty()) {
        *note += "; ";
    }
    *note += "queued " + std::to_string(size) + " bytes";
}

IoResult Controller::Write(const std::uint8_t* data, std::size_t count, bool sendEnd) {
    IoResult result;
    // Counted before any check, so refused and failed writes also move the fault position on.
    const std::uint32_t index = writeCalls_++;
    const ControllerFaults& faults = config_.faults;
    // Strikes one write only, the one whose index equals skip. Without a configured length half of
    // the data gets through, 128 of 256 bytes; a configured length is capped at count.
    if (faults.connectionLost.active && index == faults.connectionLost.skip) {
        const std::size_t cut = std::min<std::size_t>(
            count, faults.connectionLostBytes ? *faults.connectionLostBytes : count / 2);
        // The transfer stops halfway: the firmware drops the message and the write it was
        // part of.
        input_.clear();
        AbandonWrite();
        result.status = faults.connectionLost.status;
        result.transferred = cut;
        result.connectionLost = true;
        result.note = "fault: connection lost after " + std::to_string(cut) + " of " +
                      std::to_string(count) + " bytes";
        return result;
    }
    // Nothing is taken in on this path or on the early refusal below: buffered input, waiting
    // output and the current step stay as they were.
    if (faults.write.Hits(index)) {
        result.status = faults.write.status;
        result.note = "fault: write";
        return result;
    }
    if (RefusedAsEarly(result)) {
        return result;
    }
    // Only the bytes buffered before are dropped; the present ones then begin a new message. With
    // 65530 bytes waiting, 10 more pass the limit of 65536, and those 10 are what remains.
    if (input_.size() + count > kInputLimit) {
        input_.clear();
        result.note += std::string(result.note.empty() ? "" : "; ") +
                       "input without END overflowed and was dropped";
    }
    input_.insert(input_.end(), data, data + count);
    result.transferred = count;
    if (!sendEnd) {
        result.note += std::string(result.note.empty() ? "" : "; ") + "buffered without END";
        return result;
    }
    std::vector<std::uint8_t> message;
    // Takes the message and leaves input_ empty, so the next write starts afresh whatever Process
    // makes of this one.
    message.swap(input_);
    std::string done;
    // A new complete message voids an unread reply. This comes before Process, which may queue a
    // reply that must survive.
    if (outputPos_ < output_.size()) {
        done = "discarded " + std::to_string(output_.size() - outputPos_) + " unread bytes";
        output_.clear();
        outputPos_ = 0;
    }
    const std::string processed = Process(message, &result.failure);
    // Only a failing store fills failure. A message that is ignored or refused still counts as a
    // successful write and shows up in the note alone.
    if (!result.failure.empty()) {
        result.status = VI_ERROR_IO;
    }
    if (!processed.empty()) {
        done += (done.empty() ? "" : "; ") + processed;
    }
    if (!done.empty()) {
        result.note += (result.note.empty() ? "" : "; ") + done;
    }
    return result;
}

std::string Controller::Process(const std::vector<std::uint8_t>& message, std::string* failure) {
    std::string note;
    // Tested before mode and step, so an identification between two steps of a store is answered
    // without disturbing the sequence.
    if (Is(message, "*IDN?")) {
        const std::string reply = IdnReply();
        Queue(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size(), &note);
        Busy("*IDN?", kWaitIdn);
        return note;
    }
    if (mode_ == Mode::Normal) {
        if (Is(message, "CONF")) {
            mode_ = Mode::Config;
            step_ = Step::Idle;
            Busy("CONF", kWaitConf);
            return "entered configuration mode";
        }
        return "ignored: " + Describe(message) + " outside configuration mode";
    }
    return ProcessConfig(message, failure);
}

std::string Controller::ProcessConfig(const std::vector<std::uint8_t>& message,
                                      std::string* failure) {
    std::string note;
    switch (step_) {
    case Step::ExpectImage:
        // The step falls back to Idle first and moves on only on success. Any wrong message is
        // thus used up, not run as a command, and the store has to begin again with 9.
        step_ = Step::Idle;
        if (message.size() != kCfgImageSize) {
            return "ignored: expected the 256-byte image, got " + Describe(message);
        }
        std::copy(message.begin(), message.end(), pending_.begin());
        step_ = Step::ExpectBurn;
        Busy("the image", kWaitImage);
        return "image received";
    case Step::ExpectBurn:
        step_ = Step::Idle;
        if (!Is(message, "5")) {
            return "ignored: expected 5 after the image, got " + Describe(message);
        }
        // A wrong checksum takes the full burn wait but leaves the store untouched. As failure
        // stays empty, the sender sees a successful write and can notice the refusal only by
        // reading the image back.
        if (!ChecksumMatches(pending_)) {
            Busy("5", kWaitBurn);
            char text[96];
            std::snprintf(text, sizeof text,
                          "refused: checksum 0x%08x does not match the image (0x%08x)",
                          static_cast<unsigned>(StoredChecksum(pending_)),
                          static_cast<unsigned>(CfgChecksum(pending_)));
            return text;
        }
        // A burn that fails is answered at once, so that the next store can follow.
        if (!store_.Burn(pending_, failure)) {
            *failure = "store failed: " + *failure;
            return *failure;
        }
        // Reached only after a successful burn. The image is not final yet: the next message
        // decides between Commit and Discard.
        Busy("5", kWaitBurn);
        step_ = Step::ExpectCommit;
        return "image burned, waiting for the line feed";
    case Step::ExpectCommit:
        step_ = Step::Idle;
        if (!Is(message, "\n")) {
            // Whatever arrives in place of the line feed costs the burned image, even a valid
            // command such as 8.
            store_.Discard();
            return "ignored: expected a line feed after 5, got " + Describe(message) +
                   "; burned image dropped";
        }
        // Set before Commit, so the wait applies even when the commit fails, unlike a failed burn.
        Busy("LF", kWaitCommit);
        if (!store_.Commit(failure)) {
            *failure = "store failed: " + *failure;
            return *failure;
        }
        return "image stored";
    // This step does not fall back to Idle: other messages are ignored until STX comes, and
    // configuration mode lasts until then.
    case Step::Leaving:
        if (Is(message, "\x02")) {
            mode_ = Mode::Normal;
            step_ = Step::Idle;
            return "left configuration mode";
        }
        return "ignored: expected STX after 6, got " + Describe(message);
    case Step::Idle:
        break;
    }
    if (Is(message, "8")) {
        const CfgImage& image = store_.image();
        // The fault shortens the reply but not the wait. Queue reads size bytes from the image, so
        // the configured length has to stay within it.
        const std::size_t size =
            config_.faults.shortImage ? *config_.faults.shortImage : image.size();
        Queue(image.data(), size, &note);
        Busy("8", kWaitRequestImage);
        return note;
    }
    if (Is(message, "9")) {
        step_ = Step::ExpectImage;
        Busy("9", kWaitAnnounce);
        return "waiting for the image";
    }
    if (Is(message, "6")) {
        step_ = Step::Leaving;
        Busy("6", kWaitLeave);
        return "leaving configuration mode";
    }
    // Starts the wait anew but changes neither mode nor step.
    if (Is(message, "CONF")) {
        Busy("CONF", kWaitConf);
        return "already in configuration mode";
    }
    return "ignored: " + Describe(message) + " is no command";
}

// Hands out the queued reply in pieces; outputPos_ remembers how far it got between calls. A reply
// of 10 bytes read with a count of 4 gives 4 bytes and VI_SUCCESS_MAX_CNT, and 6 stay for later.
IoResult Controller::Read(std::uint8_t* buffer, std::size_t count, bool termEnabled,
                          std::uint8_t termChar) {
    IoResult result;
    const std::uint32_t index = readCalls_++;
    if (config_.faults.read.Hits(index)) {
        result.status = config_.faults.read.status;
        result.note = "fault: read";
        return result;
    }
    if (RefusedAsEarly(result)) {
        return result;
    }
    // With no reply waiting, the timeout status is returned at once; no time is spent here.
    if (outputPos_ >= output_.size()) {
        result.status = VI_ERROR_TMO;
        result.note += std::string(result.note.empty() ? "" : "; ") + "nothing to send";
        return result;
    }
    const std::size_t left = output_.size() - outputPos_;
    std::size_t n = std::min(count, left);
    bool stoppedAtTerm = false;
    if (termEnabled) {
        for (std::size_t i = 0; i < n; ++i) {
            if (output_[outputPos_ + i] == termChar) {
                // The termination character itself is delivered: of "AB\nCD" with a line feed as
                // terminator, 3 bytes go out.
                n = i + 1;
                stoppedAtTerm = true;
                break;
            }
        }
    }
    std::copy_n(output_.begin() + static_cast<std::ptrdiff_t>(outputPos_), n, buffer);
    outputPos_ += n;
    result.transferred = n;
    // Taking the last byte ends the message, and that outranks the other reasons to stop: plain
    // VI_SUCCESS is returned even if the byte was the termination character or filled the buffer.
    if (outputPos_ == output_.size()) {
        output_.clear();
        outputPos_ = 0;
        result.status = VI_SUCCESS;
    } else {
        result.status = stoppedAtTerm ? VI_SUCCESS_TERM_CHAR : VI_SUCCESS_MAX_CNT;
    }
    return result;
}

// Empties both buffers and gives up a store in progress. The mode and the busy deadline stay, so a
// cleared controller can still be in configuration mode and still refuse early calls.
std::string Controller::Clear() {
    std::string note = "cleared";
    if (outputPos_ < output_.size()) {
        note += "; discarded " + std::to_string(output_.size() - outputPos_) + " unread bytes";
    }
    output_.clear();
    outputPos_ = 0;
    input_.clear();
    if (AbandonWrite()) {
        note += "; write in progress abandoned";
    }
    return note;
}

// Idle and Leaving have no store in progress and are left alone. From the other steps the store is
// told to discard, the mode stays as it is, and the result tells Clear whether to mention it.
bool Controller::AbandonWrite() {
    if (step_ == Step::Idle || step_ == Step::Leaving) {
        return false;
    }
    store_.Discard();
    step_ = Step::Idle;
    return true;
}

// Decodes the stored image anew on each call, so the registers follow the image that store_ holds
// at that moment.
CfgRecord Controller::Record() const {
    CfgRecord record{};
    CfgDecode(store_.image(), &record);
    return record;
}

std::uint16_t Controller::DeviceClass() const {
    return Record().vxiDeviceClass & 0x03;
}

std::uint16_t Controller::Register(unsigned offset) const {
    const CfgRecord record = Record();
    const bool a32 = record.slaveAddrSpace == 3;
    switch (offset) {
    case 0x00: {
        // ID: device class, address space (A16/A24 or A16/A32), manufacturer.
        const unsigned space = record.slaveAddrSpace == 2 ? 0U : a32 ? 1U : 3U;
        // Class in bits 15 and 14, space in 13 and 12, manufacturer in the low 12. Class 2 with
        // slaveAddrSpace 2 and manufacturer 0x123 gives 0x8123; with slaveAddrSpace 3 it gives
        // 0x9123.
        return static_cast<std::uint16_t>(((record.vxiDeviceClass & 0x03U) << 14) | (space << 12) |
                                          (config_.manufacturerId & 0x0FFFU));
    }
    case 0x02: {
        // Device type: required memory as a power of two below the space's size, model code.
        const unsigned bits = static_cast<unsigned>(config_.memSizeCode) + 19;
        // A size code of 1 means 2^20 bytes: the field is 23 - 20 = 3 in A24 space and 31 - 20 =
        // 11 in A32.
        const unsigned required = (a32 ? 31U : 23U) - bits;
        return static_cast<std::uint16_t>(((required & 0x0FU) << 12) |
                                          (config_.modelCode & 0x0FFFU));
    }
    case 0x04:
        // Status: memory enabled, not selected by MODID, passed and ready.
        return 0xFFFC;
    case 0x06:
        // The upper 16 bits of the base within its space: 0x200000 in A24 and 0x20000000 in A32
        // both read as 0x2000.
        return static_cast<std::uint16_t>(a32 ? record.a32Base >> 16 : record.a24Base >> 8);
    case 0x08:
        return record.protocolReg;
    case 0x0A: {
        // Response: reserved bits and no error; data out ready and read ready while output
        // waits, data in ready and write ready while the firmware listens.
        std::uint16_t response = 0xC000 | 0x0800 | 0x0100 | 0x0080 | 0x007F;
        // The fixed bits make 0xC9FF. Waiting output turns that into 0xEDFF, an idle controller
        // without output shows 0xDBFF, and both together give 0xFFFF.
        if (outputPos_ < output_.size()) {
            response |= 0x2000 | 0x0400;
        }
        // Uses the same deadline as Early, so a caller that polls these bits knows when a write
        // will no longer count as early, under strict timing or not.
        if (Clock::now() >= busyUntil_) {
            response |= 0x1000 | 0x0200;
        }
        return response;
    }
    default:
        return 0;
    }
}

} // namespace sim
