// The question before a restore: what changes on each controller, in the window's words, and
// the choice to keep the addresses reflected in the list at once.
#include "confirmation_text.h"

#include <QApplication>
#include <QCheckBox>

#include <gtest/gtest.h>

namespace {

using window::FieldChangeText;
using window::RestoreConfirmation;

// Hand-made field changes feed a RestoreConfirmation directly, and the tests read back its text,
// its check box and its answer. The dialog is never shown or run here, so no event loop is needed.
// ConfirmationText returns a snapshot, so it has to be read again after the box is ticked.
const FieldChangeText kAddress{"VXI", "Logical Address", "17", "0"};
const FieldChangeText kPrimary{"GPIB", "GPIB Primary Address", "4", "1"};
const FieldChangeText kRegion{"pSOS", "Region 1 Size", "0x10000", "0xe0000"};

TEST(RestoreConfirmation, KeepingTheAddressesTakesThemOutOfTheChangesAtOnce) {
    // The first controller has two address changes and one other, so ticking the box takes it from
    // 3 fields to 1. The second has no address change, and its sentence leaves the addresses out.
    RestoreConfirmation box(
        QStringLiteral("a.json"),
        {{QStringLiteral("GPIB-VXI0::1::INSTR"), {kAddress, kPrimary, kRegion}, {}},
         {QStringLiteral("GPIB-VXI0::2::INSTR"), {kRegion}, {}}});
    auto* keep = box.findChild<QCheckBox*>(QStringLiteral("keepCheck"));
    // isHidden() tells whether the box itself was hidden; isVisible() would be false for either
    // case, because the dialog around it is not shown.
    ASSERT_FALSE(keep->isHidden()) << "the addresses change: keeping them is offered";
    EXPECT_EQ(keep->text(),
              "&Keep each controller's own VXI logical address and GPIB primary address");
    const QString before = windowtest::ConfirmationText(box);
    EXPECT_TRUE(before.contains(
        "GPIB-VXI0::1::INSTR: 3 fields change; its VXI logical address and GPIB primary "
        "address are taken from the file."))
        << before.toStdString();
    EXPECT_TRUE(before.contains("GPIB-VXI0::1::INSTR | VXI | Logical Address | 17 | 0"));
    EXPECT_TRUE(before.contains("GPIB-VXI0::2::INSTR: 1 field changes."));
    EXPECT_FALSE(box.keepAddresses());

    keep->setChecked(true);
    const QString after = windowtest::ConfirmationText(box);
    EXPECT_TRUE(after.contains(
        "GPIB-VXI0::1::INSTR: 1 field changes; its own VXI logical address and GPIB primary "
        "address are kept."))
        << after.toStdString();
    // The search is case sensitive: the sentence still says "logical address" in lower case, so
    // only a leftover row could match the capitals.
    EXPECT_FALSE(after.contains("Logical Address")) << after.toStdString();
    EXPECT_FALSE(after.contains("GPIB Primary Address"));
    EXPECT_TRUE(after.contains("GPIB-VXI0::1::INSTR | pSOS | Region 1 Size | 0x10000 | 0xe0000"));
    EXPECT_TRUE(box.keepAddresses());
}

TEST(RestoreConfirmation, SameAddressesAskNothingAboutThem) {
    RestoreConfirmation box(QStringLiteral("a.json"),
                            {{QStringLiteral("GPIB-VXI0::1::INSTR"), {kRegion}, {}}});
    EXPECT_TRUE(box.findChild<QCheckBox*>(QStringLiteral("keepCheck"))->isHidden());
    const QString text = windowtest::ConfirmationText(box);
    EXPECT_TRUE(text.startsWith("Write the configuration of a.json to GPIB-VXI0::1::INSTR?\n"
                                "GPIB-VXI0::1::INSTR: 1 field changes.\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("address")) << text.toStdString();
    EXPECT_FALSE(box.keepAddresses());
}

} // namespace
