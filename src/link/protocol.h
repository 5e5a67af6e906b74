// The controller's configuration protocol in one place: every byte the link sends, how many
// it reads, the waits after each write, how the identification reply is read, the oldest
// firmware that can be configured, and the messages shown when a step fails.
#pragma once

#include "link/visa.h"

#include <cstddef>
#include <string_view>

// Every command goes out in one viWrite of exactly these bytes (no terminator is added); then
// the link waits waitMs before it does anything else (0: no wait).
//
//   step                       bytes (hex)       count  wait after the write
//   identify          "*IDN?"  2A 49 44 4E 3F    5        300 ms, then the reply is read
//   enter config mode "CONF"   43 4F 4E 46       4       2000 ms
//   request the image "8"      38                1        500 ms, then the image is read
//   announce a write  "9"      39                1        250 ms
//   the image                  CfgImage          256      250 ms
//   after the image   "5"      35                1      10000 ms
//   end of the write  LF       0A                1        250 ms
//   leave config mode "6"      36                1       1000 ms
//   end of session    STX      02                1      none
//
// Opening: identify, enter configuration mode, request the image. Writing: announce, image,
// "5", line feed. Closing, when configuration mode was entered: "6", STX.
struct CfgCommand {
    std::string_view bytes;
    unsigned waitMs;
};

inline constexpr CfgCommand kCfgCmdIdentify{"*IDN?", 300};
inline constexpr CfgCommand kCfgCmdEnterConfigMode{"CONF", 2000};
inline constexpr CfgCommand kCfgCmdRequestImage{"8", 500};
inline constexpr CfgCommand kCfgCmdAnnounceWrite{"9", 250};
inline constexpr unsigned kCfgImageWriteWaitMs = 250; // after the 256 bytes of the image
inline constexpr CfgCommand kCfgCmdAfterImage{"5", 10000};
inline constexpr CfgCommand kCfgCmdEndOfWrite{"\x0A", 250};
inline constexpr CfgCommand kCfgCmdLeaveConfigMode{"6", 1000};
inline constexpr CfgCommand kCfgCmdEndOfSession{"\x02", 0};

// viOpen of the controller: access mode and open time-out.
inline constexpr ViAccessMode kCfgOpenAccessMode = 0;
inline constexpr ViUInt32 kCfgOpenTimeout = 0;

// The identification reply: a cleared 256-byte buffer of which at most 255 bytes are read, so
// it always ends in a zero byte.
inline constexpr std::size_t kCfgReplyBufferSize = 256;
inline constexpr ViUInt32 kCfgReplyReadCount = 255;
// The image is read with a count of 256 and must arrive whole.
inline constexpr ViUInt32 kCfgImageReadCount = 256;

// Reads an IEEE 488.2 reply "manufacturer,model,serial,firmware": skips the first three fields
// with their commas; in the firmware field skips two words, reads the software major version
// (hex), skips the separator, reads the minor version (hex), skips two words and reads the
// hardware revision (hex). Each run of blanks matches any white space, none included.
inline constexpr const char* kCfgIdnScanFormat =
    "%*[^,]                %*c %*[^,]    %*c %*[^,]         %*c %*s %*s %x %*c %x  %*s %*s %x";
inline constexpr int kCfgIdnScanFields = 3;

// The oldest controller that can be configured: software A.7 (major * 16 + minor) and
// hardware revision C, both compared as signed numbers.
inline constexpr long long kCfgMinSoftwareVersion = 0xA7;
inline constexpr long long kCfgMinHardwareRevision = 0xC;

// Messages, printf formats: %x the status as unsigned lower-case hex, %X the parsed numbers,
// %s the resource name, %u a byte count.
inline constexpr const char* kCfgMsgOpenDefaultRM =
    "Error opening VISA default resource manager session.  viOpenDefaultRM returned 0x%x.";
inline constexpr const char* kCfgMsgOpen =
    "Error opening VISA session to %s.  viOpen returned 0x%x";
inline constexpr const char* kCfgMsgIdnWrite =
    "Error sending *IDN? response to GPIB-VXI instrument.  viWrite returned 0x%x\n";
inline constexpr const char* kCfgMsgIdnRead =
    "Error reading *IDN? response from GPIB-VXI instrument.  viRead returned 0x%x\n";
inline constexpr const char* kCfgMsgIdnParse =
    "Error parsing *IDN? response from GPIB-VXI instrument\n";
inline constexpr const char* kCfgMsgRevision =
    "This GPIB-VXI EEprom Revision (SW Ver %X.%X HW Rev %X) does not support hardware "
    "configuration\nMust have SW Ver A.7 or later, and HW Rev C or later";
inline constexpr const char* kCfgMsgImageRead =
    "Error reading configuration from GPIB-VXI instrument.  viRead returned 0x%x with %u of "
    "256 bytes";
inline constexpr const char* kCfgMsgImageWrite =
    "Error writing configuration to GPIB-VXI instrument.  viWrite returned 0x%x";
