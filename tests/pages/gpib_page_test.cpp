// The GPIB page as a person uses it: addressing modes, the assignment mode with its address,
// the primary address, the addresses to avoid and the page-only revert.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "framework/message_box.h"
#include "framework/property_sheet.h"
#include "session/session.h"
#include "support/case_name.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <cstdint>
#include <ostream>

namespace {

using G = CCfgGPIB;

// A record in secondary or multiple primary addressing, with an assignment and a mask.
CfgRecord Gpib(bool secondary, std::uint8_t assign, std::uint32_t mask, std::uint8_t primary = 1) {
    CfgRecord r = FactoryRecord();
    r.modeFlags =
        static_cast<std::uint8_t>(secondary ? (r.modeFlags & ~0x80u) : (r.modeFlags | 0x80u));
    r.gpibAddrAssign = assign;
    r.gpibAvoidMask = mask;
    r.gpibPrimaryAddr = primary;
    return r;
}

class GpibPage : public PageTest {
protected:
    CCfgGPIB& page() { return *gpib_; }

    // The radio button of the group that is checked, -1 for none.
    int AssignRadio() {
        const int ids[] = {G::kIdDefault, G::kIdSet, G::kIdNone};
        for (int i = 0; i < 3; ++i) {
            if (hands::Checked(page(), ids[i])) {
                return i;
            }
        }
        return -1;
    }
    int AddressingRadio() {
        if (hands::Checked(page(), G::kIdSecondary)) {
            return 0;
        }
        return hands::Checked(page(), G::kIdPrimary) ? 1 : -1;
    }
    QString ReturnValue() { return hands::Text(page(), CCfgPage::kIdReturnValue); }

    // Types into an address field and leaves it with Tab.
    void Enter(int id, const QString& text) {
        QLineEdit* edit = hands::Edit(page(), id);
        hands::TypeInto(edit, text);
        hands::PressTab(edit);
    }
};

TEST_F(GpibPage, ShowsTheRecordWhenTheSheetOpens) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(true, 7, 0, 12)));
    RunGeneralSheet([&] {
        EXPECT_EQ(TabText(0), QStringLiteral("GPIB "));
        EXPECT_EQ(TabText(1), QStringLiteral("VXI"));
        EXPECT_EQ(Sheet()->windowTitle(), QStringLiteral("Tessel : General Configuration"));
        EXPECT_EQ(AddressingRadio(), 0);
        EXPECT_EQ(AssignRadio(), CFG_GPIB_ADDR_SET);
        EXPECT_EQ(hands::Text(page(), G::kIdGpibAddr), QStringLiteral("7"));
        EXPECT_TRUE(hands::Enabled(page(), G::kIdGpibAddr));
        EXPECT_EQ(hands::Text(page(), G::kIdPrimaryAddr), QStringLiteral("12"));
        EXPECT_TRUE(hands::Enabled(page(), G::kIdPrimaryAddr));
        EXPECT_EQ(ReturnValue(), QStringLiteral("0"));
        EXPECT_TRUE(page().IsShown());
        EXPECT_FALSE(vxi_->IsShown());
        EXPECT_FALSE(ApplyEnabled());
    });
    EXPECT_TRUE(messages_.empty());
}

// Under multiple primary addressing the page warns when it opens and at every return to it;
// the primary address field is disabled and shows the last address loaded (none yet: 0).
TEST_F(GpibPage, WarnsOfMultiplePrimaryAddressingAtEveryActivation) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(false, kGpibAssignDefault, 0x1, 9)));
    RunGeneralSheet([&] {
        EXPECT_EQ(messages_.size(), 1u);
        EXPECT_EQ(AddressingRadio(), 1);
        EXPECT_FALSE(hands::Enabled(page(), G::kIdPrimaryAddr));
        EXPECT_EQ(hands::Text(page(), G::kIdPrimaryAddr), QStringLiteral("0"));
        ClickTab(1);
        EXPECT_EQ(messages_.size(), 1u);
        ClickTab(0);
        EXPECT_EQ(g_sheetGeneral.GetActiveIndex(), 0);
        EXPECT_EQ(messages_.size(), 2u);
        EXPECT_FALSE(hands::Enabled(page(), G::kIdPrimaryAddr));
    });
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_EQ(messages_[0], QString::fromLatin1(kWarningText));
    EXPECT_EQ(messages_[1], QString::fromLatin1(kWarningText));
}

// The warning is a real message box over the sheet, with the module's caption.
TEST_F(GpibPage, TheWarningIsAMessageBoxCaptionedQln) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(true, kGpibAssignDefault, 0)));
    fw::SetMessageObserver({});
    RunGeneralSheet([&] {
        hands::Click(hands::Button(page(), G::kIdPrimary));
        EXPECT_TRUE(ActivateSheet());
        EXPECT_EQ(AddressingRadio(), 1);
    });
    // The driver answered it with OK once it had taken the activation.
    ASSERT_EQ(modal_.seen().size(), 1U);
    const testsupport::SeenModal& box = modal_.seen()[0];
    EXPECT_EQ(box.title, QStringLiteral("QLN"));
    EXPECT_EQ(box.text, QString::fromLatin1(kWarningText));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_TRUE(box.wasActive);
}

// In Default mode the page refuses, without a status, to switch to the mode whose default
// address its mask avoids; otherwise the switch is stored.
struct AddressingCase {
    const char* name;
    CfgRecord stored;
    int click;               // kIdPrimary or kIdSecondary
    bool secondaryAfter;     // the record's mode afterwards
    std::uint32_t maskAfter; // the record's mask afterwards
    bool modified;
    size_t warnings; // warnings after the sheet opened
};
using testsupport::PrintTo;

class GpibAddressing : public GpibPage, public ::testing::WithParamInterface<AddressingCase> {};

TEST_P(GpibAddressing, ClickOnAnAddressingMode) {
    const AddressingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.stored));
    RunGeneralSheet([&] {
        const size_t before = messages_.size();
        const QString status = ReturnValue();
        hands::Click(hands::Button(page(), c.click));
        EXPECT_EQ(CfgGetSecondaryAddressing(&Working()), c.secondaryAfter ? 1 : 0);
        EXPECT_EQ(Working().gpibAvoidMask, c.maskAfter);
        EXPECT_EQ(AddressingRadio(), c.secondaryAfter ? 0 : 1);
        EXPECT_EQ(hands::Enabled(page(), G::kIdPrimaryAddr), c.secondaryAfter);
        EXPECT_EQ(page().IsModified(), c.modified);
        EXPECT_EQ(ApplyEnabled(), c.modified);
        EXPECT_EQ(messages_.size() - before, c.warnings);
        if (!c.modified) {
            EXPECT_EQ(ReturnValue(), status);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GpibAddressing,
    ::testing::Values(
        // Default mode, secondary, address 1 avoided: "Primary" does nothing.
        AddressingCase{"DefaultPrimaryAvoided", Gpib(true, kGpibAssignDefault, 0x2), G::kIdPrimary,
                       true, 0x2, false, 0},
        // Default mode, multiple primary, address 0 avoided: "Secondary" does nothing.
        AddressingCase{"DefaultSecondaryAvoided", Gpib(false, kGpibAssignDefault, 0x1),
                       G::kIdSecondary, false, 0x1, false, 0},
        // An empty mask: the record now avoids address 0; the page warns.
        AddressingCase{"PrimaryWithEmptyMask", Gpib(true, kGpibAssignDefault, 0), G::kIdPrimary,
                       false, 0x1, true, 1},
        // Set mode is not bound to the default address.
        AddressingCase{"PrimaryInSetMode", Gpib(true, 5, 0x2), G::kIdPrimary, false, 0x2, true, 1},
        AddressingCase{"SecondaryInNoneMode", Gpib(false, kGpibAssignNone, 0x1), G::kIdSecondary,
                       true, 0x1, true, 0}),
    [](const ::testing::TestParamInfo<AddressingCase>& param) { return param.param.name; });

// Back to secondary addressing, the primary address field opens with the record's address.
TEST_F(GpibPage, SecondaryLoadsThePrimaryAddress) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(false, kGpibAssignNone, 0, 17)));
    RunGeneralSheet([&] {
        EXPECT_EQ(hands::Text(page(), G::kIdPrimaryAddr), QStringLiteral("0"));
        hands::Click(hands::Button(page(), G::kIdSecondary));
        EXPECT_TRUE(hands::Enabled(page(), G::kIdPrimaryAddr));
        EXPECT_EQ(hands::Text(page(), G::kIdPrimaryAddr), QStringLiteral("17"));
        EXPECT_EQ(ReturnValue(), QStringLiteral("0"));
    });
}

// The page's copy of the mask is not read again after "Primary" made the record avoid
// address 0: confirming the dialog before a refresh stores the page's copy.
TEST_F(GpibPage, AvoidDialogAfterPrimaryStoresThePagesCopy) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(true, kGpibAssignDefault, 0)));
    RunGeneralSheet([&] {
        hands::Click(hands::Button(page(), G::kIdPrimary));
        ASSERT_EQ(Working().gpibAvoidMask, 0x1u);
        bool box0 = true;
        modal_.Then([&](QWidget* dialog) {
            EXPECT_TRUE(hands::Activate(dialog));
            auto* box = qobject_cast<QCheckBox*>(hands::WindowButton(dialog, 1066));
            ASSERT_NE(box, nullptr);
            box0 = box->isChecked();
            hands::Click(hands::WindowButton(dialog, fw::IDOK));
        });
        hands::Click(hands::Button(page(), G::kIdAvoid));
        ActivateSheet();
        EXPECT_FALSE(box0);
    });
    EXPECT_EQ(Working().gpibAvoidMask, 0u);
}

// "Default" and "None" commit at once; a refused Default leaves the radio group on the
// record's mode and shows the status.
struct ModeCase {
    const char* name;
    CfgRecord stored;
    int click;
    std::uint8_t assignAfter;
    int radioAfter;
    const char* status;
    bool modified;
};

class GpibAssignMode : public GpibPage, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(GpibAssignMode, ClickOnAMode) {
    const ModeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.stored));
    RunGeneralSheet([&] {
        hands::Click(hands::Button(page(), c.click));
        EXPECT_EQ(Working().gpibAddrAssign, c.assignAfter);
        EXPECT_EQ(AssignRadio(), c.radioAfter);
        EXPECT_EQ(ReturnValue(), QString::fromLatin1(c.status));
        EXPECT_EQ(hands::Enabled(page(), G::kIdGpibAddr), c.radioAfter == CFG_GPIB_ADDR_SET);
        EXPECT_EQ(page().IsModified(), c.modified);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GpibAssignMode,
    ::testing::Values(ModeCase{"DefaultFromSet", Gpib(true, 5, 0), G::kIdDefault,
                               kGpibAssignDefault, CFG_GPIB_ADDR_DEFAULT, "0", true},
                      // The record's default address (0 under secondary addressing) is avoided.
                      ModeCase{"DefaultAvoided", Gpib(true, 5, 0x1), G::kIdDefault, 5,
                               CFG_GPIB_ADDR_SET, "-10", false},
                      ModeCase{"DefaultAvoidedFromNone", Gpib(true, kGpibAssignNone, 0x1),
                               G::kIdDefault, kGpibAssignNone, CFG_GPIB_ADDR_NONE, "-10", false},
                      // Under multiple primary addressing the default address is 1.
                      ModeCase{"DefaultUnderPrimary", Gpib(false, 5, 0x1), G::kIdDefault,
                               kGpibAssignDefault, CFG_GPIB_ADDR_DEFAULT, "0", true},
                      ModeCase{"NoneWithEveryAddressAvoided", Gpib(true, 5, 0xFFFFFFFF), G::kIdNone,
                               kGpibAssignNone, CFG_GPIB_ADDR_NONE, "0", true}),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return param.param.name; });

// "Set" opens the address field with its text selected; what is typed there is committed,
// with Set mode, when the field is left.
struct AddressCase {
    const char* name;
    CfgRecord stored;
    const char* typed; // nullptr: leave the field as it is
    std::uint8_t assignAfter;
    int radioAfter;
    const char* fieldAfter;
    const char* status;
};

class GpibAddress : public GpibPage, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(GpibAddress, SetAndLeaveTheAddressField) {
    const AddressCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.stored));
    RunGeneralSheet([&] {
        QLineEdit* field = hands::Edit(page(), G::kIdGpibAddr);
        ASSERT_NE(field, nullptr);
        hands::Click(hands::Button(page(), G::kIdSet));
        EXPECT_TRUE(field->isEnabled());
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), field->text());
        EXPECT_EQ(Working().gpibAddrAssign, c.stored.gpibAddrAssign) << "Set alone commits nothing";
        if (c.typed != nullptr) {
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
        }
        hands::PressTab(field);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(Working().gpibAddrAssign, c.assignAfter);
        EXPECT_EQ(AssignRadio(), c.radioAfter);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.fieldAfter));
        EXPECT_EQ(field->isEnabled(), c.radioAfter == CFG_GPIB_ADDR_SET);
        EXPECT_EQ(ReturnValue(), QString::fromLatin1(c.status));
        EXPECT_EQ(page().IsModified(), std::string(c.status) == "0");
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GpibAddress,
    ::testing::Values(AddressCase{"Five", Gpib(true, kGpibAssignDefault, 0), "5", 5,
                                  CFG_GPIB_ADDR_SET, "5", "0"},
                      AddressCase{"ZeroLeftAsItIs", Gpib(true, kGpibAssignDefault, 0), nullptr, 0,
                                  CFG_GPIB_ADDR_SET, "0", "0"},
                      AddressCase{"ZeroAvoided", Gpib(true, kGpibAssignNone, 0x1), nullptr,
                                  kGpibAssignNone, CFG_GPIB_ADDR_NONE, "0", "-10"},
                      AddressCase{"TwoFiftyFiveIsNoAddress", Gpib(true, kGpibAssignDefault, 0),
                                  "255", kGpibAssignDefault, CFG_GPIB_ADDR_DEFAULT, "0", "-7"},
                      AddressCase{"TwoFiftySixIsZero", Gpib(true, kGpibAssignDefault, 0), "256", 0,
                                  CFG_GPIB_ADDR_SET, "0", "0"},
                      AddressCase{"ThreeHundredOutOfRange", Gpib(true, kGpibAssignDefault, 0),
                                  "300", kGpibAssignDefault, CFG_GPIB_ADDR_DEFAULT, "0", "-6"},
                      AddressCase{"RefusedKeepsTheStoredAddress", Gpib(true, 9, 0x10), "4", 9,
                                  CFG_GPIB_ADDR_SET, "9", "-10"}),
    [](const ::testing::TestParamInfo<AddressCase>& param) { return param.param.name; });

// An unchanged address other than 0 is not committed again.
TEST_F(GpibPage, LeavingAnUnchangedAddressDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(true, 9, 0)));
    RunGeneralSheet([&] {
        Enter(G::kIdGpibAddr, QStringLiteral("9"));
        EXPECT_FALSE(page().IsModified());
        EXPECT_EQ(Working().gpibAddrAssign, 9);
    });
}

struct PrimaryCase {
    const char* typed;
    std::uint8_t stored;
    const char* field;
    const char* status;
    bool modified;
};
void PrintTo(const PrimaryCase& c, std::ostream* os) {
    *os << c.typed;
}

class GpibPrimaryAddress : public GpibPage, public ::testing::WithParamInterface<PrimaryCase> {};

TEST_P(GpibPrimaryAddress, TypeAndLeave) {
    const PrimaryCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(true, kGpibAssignDefault, 0, 4)));
    RunGeneralSheet([&] {
        Enter(G::kIdPrimaryAddr, QString::fromLatin1(c.typed));
        EXPECT_EQ(Working().gpibPrimaryAddr, c.stored);
        EXPECT_EQ(hands::Text(page(), G::kIdPrimaryAddr), QString::fromLatin1(c.field));
        EXPECT_EQ(ReturnValue(), QString::fromLatin1(c.status));
        EXPECT_EQ(page().IsModified(), c.modified);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, GpibPrimaryAddress,
                         ::testing::Values(PrimaryCase{"30", 30, "30", "0", true},
                                           PrimaryCase{"31", 4, "4", "-6", false},
                                           PrimaryCase{"0", 0, "0", "0", true},
                                           // The setter gets the low 8 bits.
                                           PrimaryCase{"260", 4, "4", "0", true},
                                           // Unchanged: nothing is committed.
                                           PrimaryCase{"4", 4, "4", "0", false}));

// Leaving the field unchanged keeps the status of the last handler.
TEST_F(GpibPage, LeavingAnUnchangedFieldKeepsTheStatus) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(true, 5, 0x1, 4)));
    RunGeneralSheet([&] {
        hands::Click(hands::Button(page(), G::kIdDefault));
        ASSERT_EQ(ReturnValue(), QStringLiteral("-10"));
        Enter(G::kIdPrimaryAddr, QStringLiteral("4"));
        EXPECT_EQ(ReturnValue(), QStringLiteral("-10"));
    });
}

// Letters never reach a decimal field; the keys beep.
TEST_F(GpibPage, DecimalFieldsRefuseLetters) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(true, 3, 0, 4)));
    RunGeneralSheet([&] {
        for (int id : {G::kIdPrimaryAddr, G::kIdGpibAddr}) {
            const int before = beeps_;
            QLineEdit* field = hands::Edit(page(), id);
            hands::TypeInto(field, QStringLiteral("1a"));
            EXPECT_EQ(field->text(), QStringLiteral("1"));
            EXPECT_EQ(beeps_ - before, 1);
        }
    });
}

// The addresses-to-avoid dialog: which box is locked for the address in use.
struct AvoidCase {
    const char* name;
    CfgRecord stored;
    int clickFirst; // a mode button clicked before the dialog opens, 0 for none
    int lockedBox;  // address whose box is disabled, -1 for none
};

class GpibAvoidLock : public GpibPage, public ::testing::WithParamInterface<AvoidCase> {};

TEST_P(GpibAvoidLock, TheAddressInUseIsLocked) {
    const AvoidCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(c.stored));
    RunGeneralSheet([&] {
        if (c.clickFirst != 0) {
            hands::Click(hands::Button(page(), c.clickFirst));
        }
        const bool modified = page().IsModified();
        std::vector<int> disabled;
        std::vector<int> checked;
        modal_.Then([&](QWidget* dialog) {
            EXPECT_TRUE(hands::Activate(dialog));
            for (int n = 0; n < CCfgAvoidDlg::kAddressCount; ++n) {
                QAbstractButton* box =
                    hands::WindowButton(dialog, CCfgAvoidDlg::kBoxIds[static_cast<size_t>(n)]);
                ASSERT_NE(box, nullptr) << n;
                if (!box->isEnabled()) {
                    disabled.push_back(n);
                }
                if (box->isChecked()) {
                    checked.push_back(n);
                }
            }
            hands::Click(hands::WindowButton(dialog, fw::IDCANCEL));
        });
        hands::Click(hands::Button(page(), G::kIdAvoid));
        ActivateSheet();
        EXPECT_EQ(disabled, c.lockedBox < 0 ? std::vector<int>{} : std::vector<int>{c.lockedBox});
        std::vector<int> expected;
        for (int n = 0; n < 32; ++n) {
            if (((c.stored.gpibAvoidMask >> n) & 1u) != 0) {
                expected.push_back(n);
            }
        }
        EXPECT_EQ(checked, expected);
        EXPECT_EQ(page().IsModified(), modified) << "Cancel changes nothing";
    });
    EXPECT_EQ(Working().gpibAvoidMask, c.stored.gpibAvoidMask);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GpibAvoidLock,
    ::testing::Values(AvoidCase{"DefaultSecondary", Gpib(true, kGpibAssignDefault, 0x30), 0, 0},
                      AvoidCase{"DefaultPrimary", Gpib(false, kGpibAssignDefault, 0x1), 0, 1},
                      AvoidCase{"SetMode", Gpib(true, 23, 0x80000001), 0, 23},
                      AvoidCase{"NoneLoaded", Gpib(true, kGpibAssignNone, 0x4), 0, -1},
                      AvoidCase{"NoneClicked", Gpib(true, 23, 0), G::kIdNone, -1}),
    [](const ::testing::TestParamInfo<AvoidCase>& param) { return param.param.name; });

// OK stores the page's mask and marks the page modified, even when no box changed.
TEST_F(GpibPage, AvoidDialogOkStoresTheMask) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(true, 5, 0x8)));
    RunGeneralSheet([&] {
        for (const auto& [boxes, mask] : {std::pair{std::vector<int>{}, 0x8u},
                                          std::pair{std::vector<int>{3, 30}, 0x40000000u}}) {
            modal_.Then([&](QWidget* dialog) {
                EXPECT_TRUE(hands::Activate(dialog));
                for (int n : boxes) {
                    hands::Click(hands::WindowButton(dialog, CCfgAvoidDlg::kBoxIds[n]));
                }
                hands::Click(hands::WindowButton(dialog, fw::IDOK));
            });
            hands::Click(hands::Button(page(), G::kIdAvoid));
            ActivateSheet();
            EXPECT_TRUE(page().IsModified());
            EXPECT_TRUE(ApplyEnabled());
            EXPECT_EQ(Working().gpibAvoidMask, mask);
        }
    });
}

// The avoid dialog's template: 32 boxes in four columns of eight, with their labels.
TEST_F(GpibPage, AvoidDialogTemplate) {
    ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
    RunGeneralSheet([&] {
        modal_.Then([&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("GPIB Addresses To Avoid"));
            QAbstractButton* first = hands::WindowButton(dialog, CCfgAvoidDlg::kBoxIds[0]);
            ASSERT_NE(first, nullptr);
            for (int n = 0; n < 32; ++n) {
                QAbstractButton* box =
                    hands::WindowButton(dialog, CCfgAvoidDlg::kBoxIds[static_cast<size_t>(n)]);
                ASSERT_NE(box, nullptr);
                const QString label = n == 0   ? QStringLiteral(" 0 ")
                                      : n == 8 ? QStringLiteral(" 8 ")
                                      : n < 10 ? QStringLiteral(" %1").arg(n)
                                               : QString::number(n);
                EXPECT_EQ(box->text(), label) << n;
                // Column n / 8, row n % 8.
                const QPoint origin = first->geometry().topLeft();
                EXPECT_EQ(box->geometry().left() > origin.x(), n >= 8) << n;
                EXPECT_EQ(box->geometry().top() > origin.y(), n % 8 != 0) << n;
            }
            hands::Click(hands::WindowButton(dialog, fw::IDCANCEL));
        });
        hands::Click(hands::Button(page(), G::kIdAvoid));
    });
}

// A page-only revert stores the factory mask before the assignment mode, so Default is taken
// even when the record avoided address 0; the page shows what the record then holds.
TEST_F(GpibPage, RevertThisPageEndsAtTheFactoryValuesItShows) {
    CfgRecord stored = Gpib(true, 5, 0x21, 7);
    stored.logicalAddr = 9;
    stored.region1Size = 0x80000;
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    RunGeneralSheet([&] {
        RevertWith(page(), G::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
        EXPECT_EQ(Working().gpibAddrAssign, kGpibAssignDefault);
        EXPECT_EQ(Working().gpibAvoidMask, 0u);
        EXPECT_EQ(Working().gpibPrimaryAddr, 1);
        EXPECT_EQ(CfgGetSecondaryAddressing(&Working()), 1);
        EXPECT_EQ(AssignRadio(), CFG_GPIB_ADDR_DEFAULT);
        EXPECT_EQ(AddressingRadio(), 0);
        EXPECT_FALSE(hands::Enabled(page(), G::kIdGpibAddr));
        EXPECT_EQ(hands::Text(page(), G::kIdGpibAddr), QStringLiteral("0"));
        EXPECT_EQ(hands::Text(page(), G::kIdPrimaryAddr), QStringLiteral("1"));
        EXPECT_EQ(ReturnValue(), QStringLiteral("0"));
        EXPECT_TRUE(page().IsModified());
        EXPECT_TRUE(ApplyEnabled());
    });
    // The fields of other pages keep their values.
    EXPECT_EQ(Working().logicalAddr, 9);
    EXPECT_EQ(Working().region1Size, 0x80000u);
}

// From multiple primary addressing a page-only revert brings secondary addressing back.
TEST_F(GpibPage, RevertThisPageFromMultiplePrimary) {
    ASSERT_NO_FATAL_FAILURE(Open(Gpib(false, kGpibAssignNone, 0x3, 6)));
    RunGeneralSheet([&] {
        const size_t warnings = messages_.size();
        RevertWith(page(), G::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
        EXPECT_EQ(messages_.size(), warnings);
        EXPECT_EQ(AddressingRadio(), 0);
        EXPECT_TRUE(hands::Enabled(page(), G::kIdPrimaryAddr));
        EXPECT_EQ(hands::Text(page(), G::kIdPrimaryAddr), QStringLiteral("1"));
        EXPECT_EQ(AssignRadio(), CFG_GPIB_ADDR_DEFAULT);
    });
    EXPECT_EQ(Working().gpibAddrAssign, kGpibAssignDefault);
    EXPECT_EQ(Working().gpibAvoidMask, 0u);
    EXPECT_EQ(Working().modeFlags & 0x80u, 0u);
}

} // namespace
