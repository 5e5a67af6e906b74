// What the window says after the sheets close: the fields the session wrote, nothing written,
// or what went wrong, from what the module told its host.
#include "sheets_summary.h"

#include "config/cfg_factory.h"
#include "config/cfg_image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Configuration images, encoded from factory defaults with chosen fields altered, stand for what a
// session read and what the controller held afterwards. Called wraps such a pair in a result, and
// the tests check the sentence, the good flag and the list of changes made from it.
QByteArray Encoded(const CfgRecord& record) {
    const CfgImage image = CfgEncoded(record);
    return {reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())};
}

// Two of these images differ in the logical address alone, so Image(0) against Image(44) is one
// changed field and equal arguments give none. The cast keeps eight bits: pass 0 to 255.
QByteArray Image(int logicalAddr) {
    CfgRecord record{};
    CfgLoadFactoryDefaults(&record);
    record.logicalAddr = static_cast<std::uint8_t>(logicalAddr);
    return Encoded(record);
}

struct Case {
    const char* name;
    module_host::ConfigureResult result;
    const char* sentence;
    bool good;
};

// The defaults describe a session that ended well, so a case names a failed write or a failed
// close step only when it is about one.
module_host::ConfigureResult Called(int result, QByteArray read, QByteArray held,
                                    bool writeFailed = false, bool left = true) {
    module_host::ConfigureResult r;
    r.called = true;
    r.result = result;
    r.imageRead = std::move(read);
    r.imageHeld = std::move(held);
    r.writeFailed = writeFailed;
    r.leftConfigMode = left;
    return r;
}

TEST(SheetsSummary, SaysWhatTheSessionWroteOrWhyNothing) {
    // Only the reason is set, without a full stop; the expected sentence has one, so the summary
    // adds it.
    module_host::ConfigureResult refused;
    refused.problem = QStringLiteral("GPIB-VXI0::0::INSTR is in use by another session");
    // The case left in configuration mode also has differing images, 7 and 8, yet its sentence
    // tells only of the close step: that failure goes before the list of changes.
    const Case cases[] = {
        {"one field written", Called(0, Image(0), Image(44)),
         "Written: 1 field changed on R (VXI: Logical Address: 0 -> 44).", true},
        {"nothing written", Called(0, Image(7), Image(7)), "Nothing was written to R.", true},
        {"a write failed", Called(0, Image(7), Image(7), true),
         "A write to R failed: it may hold its old configuration or the new one; Save "
         "Configuration reads what it holds.",
         false},
        {"still in configuration mode", Called(0, Image(7), Image(8), false, false),
         "R may still be in configuration mode: the close step failed.", false},
        {"the module failed", Called(-1, {}, {}),
         "R could not be configured (the message said why).", false},
        {"no images told", Called(0, {}, {}), "The configuration of R is closed.", true},
        {"not called", refused,
         "R was not configured: GPIB-VXI0::0::INSTR is in use by another session.", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a summary that leaves the flag unset
        // fails the case.
        bool good = !c.good;
        EXPECT_EQ(window::SheetsSummary(QStringLiteral("R"), c.result, &good).toStdString(),
                  c.sentence)
            << c.name;
        EXPECT_EQ(good, c.good) << c.name;
    }
}

TEST(SheetsSummary, NamesAFewChangesAndCountsTheRest) {
    CfgRecord record{};
    CfgLoadFactoryDefaults(&record);
    const QByteArray before = Encoded(record);
    // Four fields now differ from the defaults. The sentence ends in "and 1 more", so three are
    // named and the fourth is only counted.
    record.logicalAddr = 44;
    record.gpibPrimaryAddr = 5;
    record.servantArea = 9;
    record.dcStartLa = 10;
    bool good = false;
    const std::string sentence =
        window::SheetsSummary(QStringLiteral("R"), Called(0, before, Encoded(record)), &good)
            .toStdString();
    EXPECT_EQ(sentence.rfind("Written: 4 fields changed on R (", 0), 0U) << sentence;
    // 14 is the length of ", and 1 more)."; change both together.
    EXPECT_EQ(sentence.substr(sentence.size() - 14), ", and 1 more).") << sentence;
    EXPECT_EQ(window::SheetsChanges(Called(0, before, Encoded(record))).size(), 4U)
        << "the table lists them all";
}

} // namespace
