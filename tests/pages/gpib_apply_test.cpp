// OK and Apply on the General sheet: the GPIB page writes the working record to the
// controller when it differs from what the controller holds, and a failed write keeps the
// sheet open with the page still modified.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "framework/property_sheet.h"
#include "link/session_state.h"
#include "session/session.h"
#include "support/case_name.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <ostream>

namespace {

using G = CCfgGPIB;

class GpibApply : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        stored_ = FactoryRecord();
        stored_.gpibPrimaryAddr = 4;
        ASSERT_NO_FATAL_FAILURE(Open(stored_));
    }

    CCfgGPIB& page() { return *gpib_; }

    void TypePrimaryAddress(const QString& text) {
        hands::TypeInto(hands::Edit(page(), G::kIdPrimaryAddr), text);
    }

    // Marks the page modified without changing the record: the addresses-to-avoid dialog
    // confirmed as it is.
    void ConfirmAvoidDialog() {
        modal_.Then([](QWidget* dialog) {
            EXPECT_TRUE(hands::Activate(dialog));
            hands::Click(hands::WindowButton(dialog, fw::IDOK));
        });
        hands::Click(hands::Button(page(), G::kIdAvoid));
        ActivateSheet();
    }

    int Announcements() const {
        return static_cast<int>(
            std::count(controller_.sent.begin(), controller_.sent.end(), kAnnounceWrite));
    }

    CfgRecord stored_{};
};

TEST_F(GpibApply, AnEditAndOkWriteTheConfiguration) {
    // While the controller is written, the progress dialog is up and the sheet takes no input.
    bool progressShown = false;
    bool sheetDisabled = false;
    controller_.onWrite = [&](const std::string& bytes) {
        if (bytes != kAnnounceWrite) {
            return;
        }
        sheetDisabled = Sheet() != nullptr && !Sheet()->isEnabled();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            const auto* label = w->findChild<QLabel*>();
            progressShown =
                progressShown ||
                (w->isVisible() && w->windowTitle() == QStringLiteral("QLN") && label != nullptr &&
                 label->text() == QStringLiteral("Updating configuration. Please wait ..."));
        }
    };
    const int result = RunGeneralSheet([&] {
        TypePrimaryAddress(QStringLiteral("5"));
        ClickOk();
        EXPECT_FALSE(SheetOpen());
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(sheetDisabled);
    EXPECT_EQ(controller_.storedWrites, 1);
    EXPECT_EQ(controller_.Stored().gpibPrimaryAddr, 5);
    EXPECT_TRUE(controller_.linkMessages.empty());
    EXPECT_TRUE(messages_.empty());
}

// Enter presses OK while the field keeps the focus: the page's OnKillActive commits the entry
// before the write.
TEST_F(GpibApply, EnterInAFieldCommitsAndWrites) {
    const int result = RunGeneralSheet([&] {
        TypePrimaryAddress(QStringLiteral("6"));
        hands::PressKey(hands::Edit(page(), G::kIdPrimaryAddr), Qt::Key_Return);
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_EQ(controller_.Stored().gpibPrimaryAddr, 6);
}

TEST_F(GpibApply, CancelWritesNothing) {
    const int result = RunGeneralSheet([&] {
        TypePrimaryAddress(QStringLiteral("9"));
        hands::PressTab(hands::Edit(page(), G::kIdPrimaryAddr));
        ASSERT_EQ(Working().gpibPrimaryAddr, 9);
        ClickCancel();
    });
    EXPECT_EQ(result, fw::IDCANCEL);
    EXPECT_EQ(Announcements(), 0);
    EXPECT_EQ(controller_.Stored().gpibPrimaryAddr, 4);
}

// Apply with nothing changed sends nothing; after one change, a second Apply sends nothing
// more. Apply is disabled after each apply.
TEST_F(GpibApply, ApplyWritesOnlyWhatChanged) {
    RunGeneralSheet([&] {
        ConfirmAvoidDialog();
        ASSERT_TRUE(ApplyEnabled());
        ClickApply();
        ActivateSheet();
        EXPECT_EQ(Announcements(), 0);
        EXPECT_FALSE(ApplyEnabled());
        EXPECT_FALSE(page().IsModified());

        TypePrimaryAddress(QStringLiteral("12"));
        hands::PressTab(hands::Edit(page(), G::kIdPrimaryAddr));
        ClickApply();
        ActivateSheet();
        EXPECT_EQ(Announcements(), 1);
        EXPECT_EQ(controller_.Stored().gpibPrimaryAddr, 12);
        EXPECT_FALSE(ApplyEnabled());

        ConfirmAvoidDialog();
        ClickApply();
        ActivateSheet();
        EXPECT_EQ(Announcements(), 1);
        EXPECT_TRUE(SheetOpen());
    });
    EXPECT_EQ(controller_.storedWrites, 1);
}

// A write that fails (the link reports it) keeps the sheet open and the page modified; the
// edits stay, and the next OK writes them.
struct FailedWriteCase {
    const char* name;
    bool withOk; // OK, else Apply
};
using testsupport::PrintTo;

class GpibFailedWrite : public GpibApply, public ::testing::WithParamInterface<FailedWriteCase> {};

TEST_P(GpibFailedWrite, KeepsTheSheetOpenAndThePageModified) {
    const int result = RunGeneralSheet([&] {
        TypePrimaryAddress(QStringLiteral("7"));
        hands::PressTab(hands::Edit(page(), G::kIdPrimaryAddr));
        controller_.failWrites = true;
        if (GetParam().withOk) {
            ClickOk();
        } else {
            ClickApply();
        }
        EXPECT_TRUE(SheetOpen());
        EXPECT_TRUE(page().IsModified());
        EXPECT_TRUE(ApplyEnabled());
        EXPECT_EQ(controller_.linkMessages.size(), 1u);
        EXPECT_EQ(controller_.Stored().gpibPrimaryAddr, 4);
        EXPECT_EQ(Working().gpibPrimaryAddr, 7);
        EXPECT_EQ(hands::Text(page(), G::kIdPrimaryAddr), QStringLiteral("7"));

        // Once the controller listens again, OK writes what the page holds.
        controller_.failWrites = false;
        ASSERT_TRUE(ActivateSheet());
        ClickOk();
        EXPECT_FALSE(SheetOpen());
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_EQ(controller_.storedWrites, 1);
    EXPECT_EQ(controller_.Stored().gpibPrimaryAddr, 7);
}

INSTANTIATE_TEST_SUITE_P(Cases, GpibFailedWrite,
                         ::testing::Values(FailedWriteCase{"Ok", true},
                                           FailedWriteCase{"Apply", false}),
                         [](const ::testing::TestParamInfo<FailedWriteCase>& param) {
                             return param.param.name;
                         });

// An emptied decimal field keeps the sheet open on that page, whether OK is clicked (the
// field's leave handler fails to read it) or given with Enter (the page's OnKillActive does).
struct EmptyFieldCase {
    const char* name;
    bool withEnter;
};

class GpibEmptyField : public GpibApply, public ::testing::WithParamInterface<EmptyFieldCase> {};

TEST_P(GpibEmptyField, OkKeepsTheSheetOpen) {
    RunGeneralSheet([&] {
        QLineEdit* field = hands::Edit(page(), G::kIdPrimaryAddr);
        hands::TypeInto(field, QString());
        hands::PressKey(field, Qt::Key_Backspace);
        ASSERT_TRUE(field->text().isEmpty());
        if (GetParam().withEnter) {
            hands::PressKey(field, Qt::Key_Return);
        } else {
            ClickOk();
        }
        EXPECT_TRUE(SheetOpen());
        EXPECT_EQ(g_sheetGeneral.GetActiveIndex(), 0);
        EXPECT_EQ(QApplication::focusWidget(), field);
        ASSERT_FALSE(messages_.empty());
        EXPECT_EQ(messages_.back(), QStringLiteral("Please enter an unsigned number."));
        // Corrected, the entry goes through.
        hands::TypeInto(field, QStringLiteral("3"));
        hands::PressKey(field, Qt::Key_Return);
        EXPECT_FALSE(SheetOpen());
    });
    EXPECT_EQ(Announcements(), 1);
    EXPECT_EQ(controller_.Stored().gpibPrimaryAddr, 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, GpibEmptyField,
                         ::testing::Values(EmptyFieldCase{"ClickOk", false},
                                           EmptyFieldCase{"Enter", true}),
                         [](const ::testing::TestParamInfo<EmptyFieldCase>& param) {
                             return param.param.name;
                         });

// A change on the VXI page reaches the controller in the GPIB page's write: OK asks the VXI
// page first, which stores its buttons.
TEST_F(GpibApply, VxiButtonsReachTheWriteOnOk) {
    const int result = RunGeneralSheet([&] {
        ClickTab(1);
        ASSERT_EQ(g_sheetGeneral.GetActiveIndex(), 1);
        hands::Click(hands::Button(*vxi_, CCfgVXI::kIdSlot0));
        hands::Click(hands::Button(*vxi_, CCfgVXI::kIdRegisterBased));
        EXPECT_EQ(CfgGetSlot0Device(&Working()), 1) << "a click only marks the page";
        ClickOk();
    });
    EXPECT_EQ(result, fw::IDOK);
    const CfgRecord written = controller_.Stored();
    EXPECT_EQ(CfgGetSlot0Device(&written), 0);
    EXPECT_EQ(CfgGetMessageBased(&written), 0);
}

} // namespace
