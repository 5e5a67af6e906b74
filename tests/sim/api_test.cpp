// The VISA API beyond the protocol's calls, through the built library: finding resources with
// VISA's patterns, parsing names, attributes with their exact widths, status texts, device
// clear, events, configuration registers, and the simulator's own configuration.
#include "sim_support.h"
#include "support/test_os.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

namespace simtest {
namespace {

using nlohmann::json;

// Three controllers on two boards, one with an alias.
json ThreeControllers() {
    // The tests below spell out these values, so a change here must be carried into their tables:
    // the alias in the name tests, 0x123 and 0x456 in the attribute and register tests, and the
    // boards and addresses in the resource names. The two controllers on board 0 give no
    // identification of their own and so show the defaults.
    return {{"controllers",
             json::array(
                 {{{"board", 0}, {"la", 0}, {"alias", "Bench"}},
                  {{"board", 0}, {"la", 1}},
                  {{"board", 1}, {"la", 5}, {"manufacturerId", 0x123}, {"modelCode", 0x456}}})}};
}

class ApiTest : public SimFixture {
protected:
    // Configure comes before Start because the simulator reads its configuration when the resource
    // manager is opened; a file written later would not reach this session.
    void SetUp() override {
        Configure(ThreeControllers());
        Start();
    }
    void TearDown() override { Stop(); }

    // Every name viFindRsrc and viFindNext give for expression, or the failing status.
    std::vector<std::string> FindAll(const char* expression, ViStatus* status) {
        // viFindRsrc hands over the first match itself, and count includes it, so the loop starts
        // at 1. With three matches viFindNext is called twice for names and once more to show that
        // the list has ended.
        std::vector<std::string> names;
        ViFindList list = 0;
        ViUInt32 count = 0;
        ViChar description[VI_FIND_BUFLEN] = {};
        *status = lib_->viFindRsrc(rm_, expression, &list, &count, description);
        // A failed search must report a count of 0. There is no list to walk or close then, so the
        // helper returns before both.
        if (*status != VI_SUCCESS) {
            EXPECT_EQ(count, 0u);
            return names;
        }
        names.emplace_back(description);
        for (ViUInt32 i = 1; i < count; ++i) {
            EXPECT_EQ(lib_->viFindNext(list, description), VI_SUCCESS);
            names.emplace_back(description);
        }
        // One call past the last match must say that nothing is left, rather than repeat a name or
        // start again.
        EXPECT_EQ(lib_->viFindNext(list, description), VI_ERROR_RSRC_NFOUND);
        EXPECT_EQ(lib_->viClose(list), VI_SUCCESS);
        return names;
    }
};

TEST_F(ApiTest, FindRsrcSpeaksVisaPatternsNotShellGlobs) {
    // FindAll keeps the order in which the library gives the names, and the vectors are compared
    // in order, so this also fixes the order of the matches: by board, then by logical address.
    const std::vector<std::string> all = {"GPIB-VXI0::0::INSTR", "GPIB-VXI0::1::INSTR",
                                          "GPIB-VXI1::5::INSTR"};
    // In these patterns ? stands for one character, * and + repeat what precedes them, and case
    // does not matter. [^0] leaves out address 0, so addresses 1 and 5 remain. The doubled
    // backslash is one backslash in the pattern and makes the ? literal; no name contains a
    // question mark, so nothing matches.
    const struct {
        const char* expression;
        std::vector<std::string> found;
    } cases[] = {
        {"?*::INSTR", all},
        {"GPIB-VXI?*INSTR", all},
        {"?*", all},
        {"gpib-vxi?*instr", all},
        {"GPIB-VXI0::?*", {all[0], all[1]}},
        {"GPIB-VXI[0-9]::[^0]::INSTR", {all[1], all[2]}},
        {"GPIB-VXI(0::1|1::5)::INSTR", {all[1], all[2]}},
        {"GPIB-VXI1::5::INSTR", {all[2]}},
        {"GPIB-VXI0::0+::INSTR", {all[0]}},
        {"?*VXI\\?::0::INSTR", {}},
        {"GPIB-VXI*::INSTR", {}}, // '*' repeats the I before it: no "GPIB-VXI0" matches
        {"ASRL?*INSTR", {}},
    };
    for (const auto& c : cases) {
        ViStatus status = VI_SUCCESS;
        const std::vector<std::string> names = FindAll(c.expression, &status);
        EXPECT_EQ(names, c.found) << c.expression;
        // A well-formed pattern without a match is reported as not found, which keeps it apart
        // from the malformed patterns below.
        EXPECT_EQ(status, c.found.empty() ? VI_ERROR_RSRC_NFOUND : VI_SUCCESS) << c.expression;
    }
    // Malformed patterns: a * with nothing to repeat, an unclosed bracket or parenthesis, a
    // backslash with nothing after it, and a repeat of a repeat. An attribute condition in braces
    // is refused in the same way.
    for (const char* bad :
         {"*", "GPIB[0-", "(GPIB?*", "GPIB\\", "?**", "?*INSTR{VI_ATTR_SLOT==0}"}) {
        ViStatus status = VI_SUCCESS;
        FindAll(bad, &status);
        EXPECT_EQ(status, VI_ERROR_INV_EXPR) << bad;
    }
}

TEST_F(ApiTest, ParseRsrcExExpandsNamesAndAliases) {
    // A missing board number means board 0, a missing class means INSTR, and leading zeros go: 005
    // becomes 5. An alias is found in either case but comes back as configured. Address 9 on board
    // 1 parses although no controller is there, because parsing asks for the board and not the
    // device; board 7 does not exist and is not found.
    const struct {
        const char* name;
        ViStatus status;
        ViUInt16 board;
        const char* expanded;
        const char* alias;
    } cases[] = {
        {"GPIB-VXI0::0::INSTR", VI_SUCCESS, 0, "GPIB-VXI0::0::INSTR", "Bench"},
        {"GPIB-VXI::1", VI_SUCCESS, 0, "GPIB-VXI0::1::INSTR", ""},
        {"gpib-vxi1::005::instr", VI_SUCCESS, 1, "GPIB-VXI1::5::INSTR", ""},
        {"bench", VI_SUCCESS, 0, "GPIB-VXI0::0::INSTR", "Bench"},
        {"GPIB-VXI1::9::INSTR", VI_SUCCESS, 1, "GPIB-VXI1::9::INSTR", ""},
        {"GPIB-VXI7::0::INSTR", VI_ERROR_RSRC_NFOUND, 0, "", ""},
        {"GPIB0::5::INSTR", VI_ERROR_RSRC_NFOUND, 0, "", ""},
        {"GPIB-VXI0::0::0::INSTR", VI_ERROR_INV_RSRC_NAME, 0, "", ""},
        {"no such thing", VI_ERROR_INV_RSRC_NAME, 0, "", ""},
    };
    for (const auto& c : cases) {
        ViUInt16 type = 0xFFFF;
        ViUInt16 board = 0xFFFF;
        // The x shows whether the call writes the string at all: for a refused name expanded and
        // alias must come back empty, not untouched.
        ViChar cls[VI_FIND_BUFLEN] = "x";
        ViChar expanded[VI_FIND_BUFLEN] = "x";
        ViChar alias[VI_FIND_BUFLEN] = "x";
        EXPECT_EQ(lib_->viParseRsrcEx(rm_, c.name, &type, &board, cls, expanded, alias), c.status)
            << c.name;
        EXPECT_STREQ(expanded, c.expanded) << c.name;
        EXPECT_STREQ(alias, c.alias) << c.name;
        // The shorter call must agree with the extended one in status, type and board.
        ViUInt16 plainType = 0xFFFF;
        ViUInt16 plainBoard = 0xFFFF;
        EXPECT_EQ(lib_->viParseRsrc(rm_, c.name, &plainType, &plainBoard), c.status) << c.name;
        // Type, board and class are compared after a success, so the board column of the failing
        // rows is not used.
        if (c.status == VI_SUCCESS) {
            EXPECT_EQ(type, VI_INTF_GPIB_VXI);
            EXPECT_EQ(board, c.board) << c.name;
            EXPECT_STREQ(cls, "INSTR");
            EXPECT_EQ(plainType, VI_INTF_GPIB_VXI);
            EXPECT_EQ(plainBoard, c.board) << c.name;
        }
    }
    ViUInt16 type = 0;
    ViUInt16 board = 0;
    // 0x7777 serves in these tests as a handle that the library did not give out.
    EXPECT_EQ(lib_->viParseRsrc(0x7777, "GPIB-VXI0::0::INSTR", &type, &board),
              VI_ERROR_INV_SESSION);
}

TEST_F(ApiTest, AliasOpensItsController) {
    // The configured alias is Bench; opening it in capitals shows that case does not matter here
    // either.
    const ViSession vi = Open("BENCH");
    std::array<ViChar, VI_FIND_BUFLEN> name{};
    // The session reports the full resource name, not the alias it was opened by.
    EXPECT_EQ(lib_->viGetAttribute(vi, VI_ATTR_RSRC_NAME, name.data()), VI_SUCCESS);
    EXPECT_STREQ(name.data(), "GPIB-VXI0::0::INSTR");
}

// A caller passes a variable of the attribute's own type, so one byte too many would overwrite its
// neighbour. The table gives the width in bytes and the value expected in them.
TEST_F(ApiTest, GetAttributeWritesExactlyTheAttributesWidth) {
    const ViSession vi = Open("GPIB-VXI1::5::INSTR");
    const struct {
        ViAttr attribute;
        std::size_t width;
        std::uint64_t value;
    } cases[] = {
        {VI_ATTR_TMO_VALUE, 4, 2000},
        {VI_ATTR_TERMCHAR, 1, 0x0A},
        {VI_ATTR_TERMCHAR_EN, 2, VI_FALSE},
        {VI_ATTR_SEND_END_EN, 2, VI_TRUE},
        {VI_ATTR_SUPPRESS_END_EN, 2, VI_FALSE},
        {VI_ATTR_INTF_TYPE, 2, VI_INTF_GPIB_VXI},
        {VI_ATTR_INTF_NUM, 2, 1},
        {VI_ATTR_VXI_LA, 2, 5},
        {VI_ATTR_MAINFRAME_LA, 2, 5},
        {VI_ATTR_SLOT, 2, 0},
        {VI_ATTR_CMDR_LA, 2, 0xFFFF},
        {VI_ATTR_MANF_ID, 2, 0x123},
        {VI_ATTR_MODEL_CODE, 2, 0x456},
        {VI_ATTR_VXI_DEV_CLASS, 2, 2},
        {VI_ATTR_IO_PROT, 2, VI_PROT_NORMAL},
        {VI_ATTR_RSRC_SPEC_VERSION, 4, 0x00500800},
        {VI_ATTR_RSRC_LOCK_STATE, 4, VI_NO_LOCK},
        {VI_ATTR_USER_DATA, 8, 0},
        {VI_ATTR_4882_COMPLIANT, 2, VI_TRUE},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 16> buffer;
        // The fill marks untouched bytes. For VI_ATTR_TERMCHAR, width 1, byte 0 must become 0x0A
        // and bytes 1 to 15 must still hold 0xA5.
        buffer.fill(0xA5);
        EXPECT_EQ(lib_->viGetAttribute(vi, c.attribute, buffer.data()), VI_SUCCESS)
            << std::hex << c.attribute;
        std::uint64_t value = 0;
        // Copying the bytes to the front of a zeroed 64-bit integer gives the value on a
        // little-endian host, whatever the width.
        std::memcpy(&value, buffer.data(), c.width);
        EXPECT_EQ(value, c.value) << std::hex << c.attribute;
        for (std::size_t i = c.width; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], 0xA5) << std::hex << c.attribute << " wrote byte " << i;
        }
    }
    const struct {
        ViAttr attribute;
        const char* text;
    } texts[] = {
        {VI_ATTR_RSRC_NAME, "GPIB-VXI1::5::INSTR"},
        {VI_ATTR_RSRC_CLASS, "INSTR"},
        {VI_ATTR_MANF_NAME, "Tessel"},
        {VI_ATTR_MODEL_NAME, "GPIB-VXI"},
        {VI_ATTR_RSRC_MANF_NAME, "Tessel simulated VISA"},
    };
    for (const auto& t : texts) {
        std::array<ViChar, VI_FIND_BUFLEN> text;
        // The buffer holds no zero byte beforehand, so the comparison succeeds only if the library
        // writes the terminator itself.
        text.fill('#');
        EXPECT_EQ(lib_->viGetAttribute(vi, t.attribute, text.data()), VI_SUCCESS);
        EXPECT_STREQ(text.data(), t.text);
    }
    // The manager is a valid object but has no logical address, so that attribute is unsupported
    // there, while an unknown handle is an invalid object. The last call shows that the manager
    // does answer attributes of its own, and its value is checked.
    ViUInt32 unused = 0;
    EXPECT_EQ(lib_->viGetAttribute(vi, 0x3FFF0FFF, &unused), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(lib_->viGetAttribute(rm_, VI_ATTR_VXI_LA, &unused), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(lib_->viGetAttribute(0x7777, VI_ATTR_TMO_VALUE, &unused), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(lib_->viGetAttribute(rm_, VI_ATTR_RSRC_SPEC_VERSION, &unused), VI_SUCCESS);
    EXPECT_EQ(unused, 0x00500800u);
}

TEST_F(ApiTest, SetAttributeChecksItsValue) {
    const ViSession vi = Open();
    // The rows run in order on one session and build on each other: a refused value must leave the
    // accepted one in place. The timeout is set to 5000, then 0x100000000 is refused; cut to 32
    // bits it would have become 0. In the same way 0x100 does not fit the one-byte termination
    // character and must not replace the comma.
    const struct {
        ViAttr attribute;
        ViAttrState value;
        ViStatus status;
    } cases[] = {
        {VI_ATTR_TMO_VALUE, 5000, VI_SUCCESS},
        {VI_ATTR_TMO_VALUE, 0x100000000ULL, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_TERMCHAR, ',', VI_SUCCESS},
        {VI_ATTR_TERMCHAR, 0x100, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_TERMCHAR_EN, 2, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_TERMCHAR_EN, VI_TRUE, VI_SUCCESS},
        {VI_ATTR_IO_PROT, 2, VI_ERROR_NSUP_ATTR_STATE},
        {VI_ATTR_USER_DATA, 0x1122334455667788ULL, VI_SUCCESS},
        {VI_ATTR_VXI_LA, 3, VI_ERROR_ATTR_READONLY},
        {VI_ATTR_RSRC_NAME, 0, VI_ERROR_ATTR_READONLY},
        {0x3FFF0FFF, 0, VI_ERROR_NSUP_ATTR},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib_->viSetAttribute(vi, c.attribute, c.value), c.status)
            << std::hex << c.attribute << " " << c.value;
    }
    ViUInt32 timeout = 0;
    EXPECT_EQ(lib_->viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(timeout, 5000u);
    // The value uses all 64 bits, so a library that kept only the lower half would fail here.
    std::uint64_t user = 0;
    EXPECT_EQ(lib_->viGetAttribute(vi, VI_ATTR_USER_DATA, &user), VI_SUCCESS);
    EXPECT_EQ(user, 0x1122334455667788ULL);

    // With the comma as termination character the reply comes field by field.
    Send(vi, "*IDN?", kWaitIdn);
    // The read stops right after the first comma, which is part of the data, and the status says
    // that the termination character ended it, not the end of the reply.
    const ReadResult first = Read(vi, 255);
    EXPECT_EQ(first.status, VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(ToText(first.bytes), "Tessel,");
    // With the character switched off, the next read continues where the last one stopped and runs
    // to the end of the reply, commas included.
    EXPECT_EQ(lib_->viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_FALSE), VI_SUCCESS);
    const ReadResult rest = Read(vi, 255);
    EXPECT_EQ(rest.status, VI_SUCCESS);
    EXPECT_EQ(ToText(rest.bytes), "GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C\n");
}

TEST_F(ApiTest, WritesWithoutEndAreHeldUntilTheEnd) {
    const ViSession vi = Open();
    // Without the end mark the controller must not act on *ID as a command of its own. The second
    // write carries the mark and completes it to *IDN?, which the identification reply proves.
    EXPECT_EQ(lib_->viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_FALSE), VI_SUCCESS);
    EXPECT_EQ(Write(vi, "*ID"), VI_SUCCESS);
    EXPECT_EQ(lib_->viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_TRUE), VI_SUCCESS);
    Send(vi, "N?", kWaitIdn);
    EXPECT_EQ(ToText(Read(vi, 255).bytes), "Tessel,GPIB-VXI,SIM00000,SW Ver A.7 HW Rev C\n");
}

TEST_F(ApiTest, StatusDescNamesTheStatus) {
    // The last row is a code without a name: the call still writes a text, with the code as eight
    // hexadecimal digits, but returns a warning.
    const struct {
        ViStatus status;
        ViStatus result;
        const char* start;
    } cases[] = {
        {VI_ERROR_TMO, VI_SUCCESS, "VI_ERROR_TMO: "},
        {VI_ERROR_RSRC_NFOUND, VI_SUCCESS, "VI_ERROR_RSRC_NFOUND: "},
        {VI_SUCCESS_MAX_CNT, VI_SUCCESS, "VI_SUCCESS_MAX_CNT: "},
        {VI_ERROR_BERR, VI_SUCCESS, "VI_ERROR_BERR: "},
        {0x12345, VI_WARN_UNKNOWN_STATUS, "Unknown status 0x00012345"},
    };
    for (const auto& c : cases) {
        std::array<ViChar, VI_FIND_BUFLEN> text;
        text.fill('#');
        EXPECT_EQ(lib_->viStatusDesc(rm_, c.status, text.data()), c.result);
        // rfind with position 0 tests whether the text begins with c.start, so the wording after
        // the status name is free to change.
        EXPECT_EQ(std::string(text.data()).rfind(c.start, 0), 0u) << text.data();
    }
}

TEST_F(ApiTest, ClearDropsUnreadOutputAndAWriteInProgress) {
    const ViSession vi = Open();
    Send(vi, "*IDN?", kWaitIdn);
    EXPECT_EQ(lib_->viClear(vi), VI_SUCCESS);
    // The reply was ready but unread when the clear came, so the read finds nothing and times out.
    EXPECT_EQ(Read(vi, 255).status, VI_ERROR_TMO);

    // The second half clears while the controller waits for the bytes of an image. ReadImage
    // follows without another EnterConfig and must get a whole image of 256 bytes.
    EnterConfig(vi);
    Send(vi, "9", kWaitAnnounce);
    EXPECT_EQ(lib_->viClear(vi), VI_SUCCESS);
    // Without the clear these bytes would be taken for the image.
    EXPECT_EQ(ReadImage(vi).size(), 256u);
    // Clearing belongs to a controller's session; the manager does not support it.
    EXPECT_EQ(lib_->viClear(rm_), VI_ERROR_NSUP_OPER);
}

TEST_F(ApiTest, EventsAreAlwaysDisabledAndTheirQueueEmpty) {
    const ViSession vi = Open();
    // Success here is not VI_SUCCESS but a completion code saying that there was nothing to
    // disable or discard. Mechanisms are bits: queue, handler and suspended handler are 1, 2 and
    // 4, so 0 names none and 8 lies outside them. A wrong event type, mechanism or session gives
    // the same error from both calls.
    const struct {
        ViSession session;
        ViEventType type;
        ViUInt16 mechanism;
        ViStatus disable;
        ViStatus discard;
    } cases[] = {
        {vi, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH, VI_SUCCESS_EVENT_DIS, VI_SUCCESS_QUEUE_EMPTY},
        {vi, VI_EVENT_SERVICE_REQ, VI_QUEUE, VI_SUCCESS_EVENT_DIS, VI_SUCCESS_QUEUE_EMPTY},
        {vi, VI_EVENT_IO_COMPLETION, VI_HNDLR | VI_SUSPEND_HNDLR, VI_SUCCESS_EVENT_DIS,
         VI_SUCCESS_QUEUE_EMPTY},
        {vi, 0x3FFF2999, VI_QUEUE, VI_ERROR_INV_EVENT, VI_ERROR_INV_EVENT},
        {vi, VI_EVENT_TRIG, 0, VI_ERROR_INV_MECH, VI_ERROR_INV_MECH},
        {vi, VI_EVENT_TRIG, 8, VI_ERROR_INV_MECH, VI_ERROR_INV_MECH},
        {0x7777, VI_ALL_ENABLED_EVENTS, VI_ALL_MECH, VI_ERROR_INV_SESSION, VI_ERROR_INV_SESSION},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib_->viDisableEvent(c.session, c.type, c.mechanism), c.disable)
            << std::hex << c.type << " " << c.mechanism;
        EXPECT_EQ(lib_->viDiscardEvents(c.session, c.type, c.mechanism), c.discard)
            << std::hex << c.type << " " << c.mechanism;
    }
}

TEST_F(ApiTest, A16RegistersOfTheControllerAndBusErrorsElsewhere) {
    const ViSession first = Open("GPIB-VXI0::0::INSTR");
    const ViSession lone = Open("GPIB-VXI1::5::INSTR");
    // Offsets count from the opened controller's own 64-byte block, so 0x40 reaches the next
    // logical address. 256 blocks of 64 bytes end at 0x4000, the first offset refused outright.
    // Registers are big-endian: 0x8123 reads as 0x81 at offset 0 and 0x23 at offset 1. The device
    // type 0x3456 is m = 3 in the top four bits, 2^20 bytes, with model code 0x456 below. The
    // offset register holds the base without its low eight bits: 0x200000 gives 0x2000.
    const struct {
        ViSession vi;
        ViUInt16 space;
        ViBusAddress offset;
        int width;
        ViStatus status;
        unsigned value;
    } cases[] = {
        // ID: message based, A16/A24, manufacturer 0xE5E (default) or 0x123.
        {first, VI_A16_SPACE, 0x00, 16, VI_SUCCESS, 0x8E5E},
        {lone, VI_A16_SPACE, 0x00, 16, VI_SUCCESS, 0x8123},
        {lone, VI_A16_SPACE, 0x00, 8, VI_SUCCESS, 0x81},
        {lone, VI_A16_SPACE, 0x01, 8, VI_SUCCESS, 0x23},
        // Device type: 2^(23-m) bytes, m = 3 for 1 MiB; model code.
        {lone, VI_A16_SPACE, 0x02, 16, VI_SUCCESS, 0x3456},
        // Offset register of the factory A24 base 0x200000; protocol register 0x0FF0.
        {first, VI_A16_SPACE, 0x06, 16, VI_SUCCESS, 0x2000},
        {first, VI_A16_SPACE, 0x08, 16, VI_SUCCESS, 0x0FF0},
        {first, VI_A16_SPACE, 0x3E, 16, VI_SUCCESS, 0x0000},
        // The block after la 0 is la 1's, a controller too; nobody is at la 6.
        {first, VI_A16_SPACE, 0x40, 16, VI_SUCCESS, 0x8E5E},
        {lone, VI_A16_SPACE, 0x40, 16, VI_ERROR_BERR, 0},
        {lone, VI_A16_SPACE, 0x41, 8, VI_ERROR_BERR, 0},
        {first, VI_A16_SPACE, 0x01, 16, VI_ERROR_NSUP_ALIGN_OFFSET, 0},
        {first, VI_A16_SPACE, 0x4000, 16, VI_ERROR_INV_OFFSET, 0},
        {first, VI_A24_SPACE, 0x00, 16, VI_ERROR_BERR, 0},
        {first, VI_A32_SPACE, 0x00, 8, VI_ERROR_BERR, 0},
        {first, 9, 0x00, 16, VI_ERROR_INV_SPACE, 0},
        {rm_, VI_A16_SPACE, 0x00, 16, VI_ERROR_NSUP_OPER, 0},
    };
    for (const auto& c : cases) {
        // The table has no names for its rows, so the trace tells which access failed.
        SCOPED_TRACE(::testing::Message() << std::hex << "offset " << c.offset << " space "
                                          << c.space << " width " << c.width);
        if (c.width == 16) {
            // The start value matches no expected register, so a call that reports success without
            // writing is noticed. After an error the value is not looked at.
            ViUInt16 value = 0xABCD;
            EXPECT_EQ(lib_->viIn16(c.vi, c.space, c.offset, &value), c.status);
            if (c.status == VI_SUCCESS) {
                EXPECT_EQ(value, c.value);
            }
        } else {
            ViUInt8 value = 0xAB;
            EXPECT_EQ(lib_->viIn8(c.vi, c.space, c.offset, &value), c.status);
            if (c.status == VI_SUCCESS) {
                EXPECT_EQ(value, c.value);
            }
        }
    }
}

TEST_F(ApiTest, ClosingTheManagerClosesItsSessions) {
    const ViSession vi = Open();
    ViFindList list = 0;
    ViUInt32 count = 0;
    ViChar description[VI_FIND_BUFLEN];
    // A find list is opened too, to show that closing the manager ends its lists as well as its
    // sessions.
    ASSERT_EQ(lib_->viFindRsrc(rm_, "?*", &list, &count, description), VI_SUCCESS);
    ASSERT_EQ(lib_->viClose(rm_), VI_SUCCESS);
    // The handle is no longer valid, and Stop still runs in TearDown, so the fixture must not keep
    // it.
    rm_ = 0;
    // The same dead handle is an invalid session to viWrite and viOpen but an invalid object to
    // viClose, which also takes other kinds of handle. Closing VI_NULL is just a warning.
    EXPECT_EQ(Write(vi, "*IDN?"), VI_ERROR_INV_SESSION);
    EXPECT_EQ(lib_->viFindNext(list, description), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(lib_->viClose(vi), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(lib_->viClose(VI_NULL), VI_WARN_NULL_OBJECT);
    ViSession other = 0;
    EXPECT_EQ(lib_->viOpen(vi, "GPIB-VXI0::0::INSTR", 0, 0, &other), VI_ERROR_INV_SESSION);
}

// Unlike ApiTest this starts nothing beforehand: each test prepares the configuration or the
// environment first and then loads the library itself, since most of them expect opening the
// manager to fail or depend on what was set.
class ConfigTest : public SimFixture {};

// Sets or clears an environment variable for one scope.
class EnvSetting {
public:
    // The old value is copied before Set runs, because changing the environment may invalidate the
    // pointer that getenv returned.
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    // A variable that was not set before is removed again rather than left empty.
    ~EnvSetting() { Set(old_ ? old_->c_str() : nullptr); }
    // A copy would restore the variable a second time, possibly over a newer value.
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

    // This changes the environment and not the object, so it can be called on a const EnvSetting.
    // The saved value stays the one from before construction, however often Set is called.
    void Set(const char* value) const {
        if (value != nullptr) {
            testos::SetEnv(name_, value);
        } else {
            testos::UnsetEnv(name_);
        }
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object; the tests pass
    // string literals.
    const char* name_;
    // Empty means that the variable was unset, which differs from set to an empty string.
    std::optional<std::string> old_;
};

TEST_F(ConfigTest, MistakesInTheConfigurationFailTheResourceManager) {
    // One mistake is enough to refuse the whole configuration. Among them are an unknown key, a
    // logical address one past 255, the same address twice on one board, an alias that is itself a
    // resource name, and a short image of 300 bytes where a whole one has 256.
    const json cases[] = {
        {{"bogus", 1}},
        {{"timeScale", -1}},
        {{"strictTiming", "yes"}},
        {{"controllers", json::array({{{"la", 256}}})}},
        {{"controllers", json::array({{{"la", 3}}, {{"la", 3}}})}},
        {{"controllers", json::array({{{"firmware", "A7"}}})}},
        {{"controllers", json::array({{{"serial", "1,2"}}})}},
        {{"controllers", json::array({{{"alias", "GPIB-VXI0::4::INSTR"}}})}},
        {{"controllers", json::array({{{"faults", {{"powerLoss", "sometime"}}}}})}},
        {{"controllers", json::array({{{"faults", {{"shortImage", 300}}}}})}},
        {{"faults", {{"openDefaultRM", "soon"}}}},
        // A fault's status must be an error: success and warnings are not.
        {{"faults", {{"openDefaultRM", 0}}}},
        {{"faults", {{"openDefaultRM", "0x3FFF0005"}}}},
        {{"controllers", json::array({{{"faults", {{"write", {{"status", 0}}}}}}})}},
        {{"controllers", json::array({{{"faults", {{"read", {{"status", 1}, {"skip", 2}}}}}}})}},
        {{"controllers", json::array({{{"faults", {{"connectionLost", {{"status", "0"}}}}}}})}},
    };
    for (const json& extra : cases) {
        SCOPED_TRACE(extra.dump());
        Configure(extra);
        SimLibrary lib(LibraryPath());
        // The handle starts as a nonzero value to show that a failed open sets it to 0.
        ViSession rm = 0xDEAD;
        EXPECT_EQ(lib.viOpenDefaultRM(&rm), VI_ERROR_SYSTEM_ERROR);
        EXPECT_EQ(rm, 0u);
    }
    // A named file that is missing is an error and does not fall back to the defaults, which apply
    // when no file is named.
    std::filesystem::remove(configPath_);
    SimLibrary lib(LibraryPath());
    ViSession rm = 0;
    EXPECT_EQ(lib.viOpenDefaultRM(&rm), VI_ERROR_SYSTEM_ERROR) << "the named file is missing";
}

// A configuration file that cannot be read as one fails the resource manager, and the
// simulator says on stderr what is wrong with it: a JSON mistake by its line and column.
TEST_F(ConfigTest, AFileThatIsNoConfigurationSaysWhatAndWhere) {
    enum class Kind { File, Folder, Missing };
    // The text is used for Kind::File alone. Columns count from 1 and point at where parsing
    // stopped: in the unfinished array the third line has 18 characters, so the end is column 19;
    // in the third JSON mistake, tru fills columns 15 to 17 and the brace at 18 stands where an e
    // was due.
    const struct {
        Kind kind;
        const char* text;
        const char* message;
    } cases[] = {
        {Kind::File, "", ": the configuration is empty"},
        {Kind::File, " \n\t\n", ": the configuration is empty"},
        {Kind::File, "{\n  \"timeScale\": 1,\n  \"controllers\": [",
         ": the configuration is not valid JSON: line 3, column 19: syntax error while parsing "
         "value - unexpected end of input"},
        {Kind::File, "{\"timeScale\": 1}\n{}",
         ": the configuration is not valid JSON: line 2, column 1: syntax error while parsing "
         "value - unexpected '{'; expected end of input"},
        {Kind::File, "{\"timeScale\": tru}",
         ": the configuration is not valid JSON: line 1, column 18: syntax error while parsing "
         "value - invalid literal"},
        {Kind::File, "[1, 2]", ": the configuration is not a JSON object"},
        {Kind::Folder, nullptr, " is a folder, not a configuration file"},
        {Kind::Missing, nullptr, ": there is no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The case before may have left a file or a folder under this name, and either would spoil
        // the next one.
        std::filesystem::remove_all(configPath_);
        if (c.kind == Kind::File) {
            // Binary mode keeps the line ends as written. The unnamed stream is closed at the end
            // of the statement, so the text is on disk before the library reads it.
            std::ofstream(configPath_, std::ios::binary) << c.text;
        } else if (c.kind == Kind::Folder) {
            std::filesystem::create_directory(configPath_);
        }
        // Capturing starts before the library is loaded and ends after the block has destroyed it,
        // so messages from loading and unloading are included.
        testing::internal::CaptureStderr();
        {
            SimLibrary lib(LibraryPath());
            ViSession rm = 0xDEAD;
            EXPECT_EQ(lib.viOpenDefaultRM(&rm), VI_ERROR_SYSTEM_ERROR);
            EXPECT_EQ(rm, 0u);
        }
        const std::string told = testing::internal::GetCapturedStderr();
        // The message must follow the path directly, so the user learns which file is meant.
        EXPECT_NE(told.find(configPath_.string() + c.message), std::string::npos) << told;
        // The JSON library's own error text quotes the input it last read; the simulator's message
        // must leave that part out.
        EXPECT_EQ(told.find("last read"), std::string::npos) << told;
    }
}

TEST_F(ConfigTest, RelativePathsStartAtTheConfigurationsFolder) {
    std::ofstream(configPath_) << R"({"stateDir": "here", "transcript": "calls.jsonl",
                                      "controllers": [{"board": 4, "la": 2}]})";
    SimLibrary lib(LibraryPath());
    ViSession rm = 0;
    ASSERT_EQ(lib.viOpenDefaultRM(&rm), VI_SUCCESS);
    ViSession vi = 0;
    EXPECT_EQ(lib.viOpen(rm, "GPIB-VXI4::2::INSTR", 0, 0, &vi), VI_SUCCESS);
    EXPECT_EQ(lib.viClose(rm), VI_SUCCESS);
    // The relative names must land beside the configuration file, not in the working directory of
    // the process that loaded the library.
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "here"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "calls.jsonl"));
}

// Without a configuration file: one controller at GPIB-VXI0::0::INSTR, strict real-time
// waits, and the state folder in the per-user place: on Windows under %LOCALAPPDATA%,
// elsewhere in the XDG state directory or under the home folder.
TEST_F(ConfigTest, DefaultsWithoutAConfigurationFile) {
    const struct {
        const char* state; // the state variable's folder under dir_; nullptr: unset
        std::filesystem::path expected;
    } cases[] = {
#if defined(_WIN32)
        {"local", dir_ / "local" / "tessel-sim"},
#else
        {"xdg", dir_ / "xdg" / "tessel-sim"},
        {nullptr, dir_ / "home" / ".local" / "state" / "tessel-sim"},
#endif
    };
#if defined(_WIN32)
    const char* const stateVariable = "LOCALAPPDATA";
#else
    const char* const stateVariable = "XDG_STATE_HOME";
#endif
    // The variable must be absent, not empty or naming a missing file, for the defaults to apply.
    const EnvSetting config("TESSEL_SIM_CONFIG", nullptr);
    // HOME points into the test's folder, so the fallback row can be checked there and the real
    // home folder stays untouched.
    const EnvSetting home("HOME", (dir_ / "home").string().c_str());
    // This saves the variable once for the whole loop; the rows then change it through Set, and
    // the destructor puts the first value back.
    const EnvSetting state(stateVariable, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.string());
        // The temporary string lives until the end of this statement, long enough for Set to use
        // its text. The library is loaded after this, so it sees the row's environment.
        state.Set(c.state != nullptr ? (dir_ / c.state).string().c_str() : nullptr);
        SimLibrary lib(LibraryPath());
        ViSession rm = 0;
        ASSERT_EQ(lib.viOpenDefaultRM(&rm), VI_SUCCESS);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
        ViFindList list = 0;
        ViUInt32 count = 0;
        ViChar name[VI_FIND_BUFLEN] = {};
        EXPECT_EQ(lib.viFindRsrc(rm, "?*", &list, &count, name), VI_SUCCESS);
        EXPECT_EQ(count, 1u);
        EXPECT_STREQ(name, "GPIB-VXI0::0::INSTR");
        ViSession vi = 0;
        ASSERT_EQ(lib.viOpen(rm, name, 0, 0, &vi), VI_SUCCESS);
        // The length 5 leaves out the terminating zero, and the count of written bytes is not
        // asked for.
        EXPECT_EQ(lib.viWrite(vi, reinterpret_cast<const ViByte*>("*IDN?"), 5, nullptr),
                  VI_SUCCESS);
        // Strict timing at full length: the reply is not ready right away.
        ViByte reply[255];
        ViUInt32 got = 0;
        // The read follows the write at once, with no wait between them as Send gives in the other
        // tests. Success here would mean that the default had shortened or skipped the
        // controller's delay.
        EXPECT_EQ(lib.viRead(vi, reply, sizeof reply, &got), VI_ERROR_TMO);
        // Closing the manager also closes vi, so the next row starts without an open session.
        EXPECT_EQ(lib.viClose(rm), VI_SUCCESS);
    }
}

} // namespace
} // namespace simtest
