// The Advanced sheet over the General sheet: OK copies the scratch record back and marks the
// GPIB page modified when the image changed; Cancel drops everything, a "Restore ALL
// Settings " made inside it included; after such a restore and OK the General pages show the
// factory values and the controller receives the factory image.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "config/cfg_image.h"
#include "pages/CCfgAdvMisc.h"
#include "pages/CCfgCI.h"
#include "pages/CCfgEnable.h"
#include "pages/CCfgServantArea.h"
#include "pages/CCfgpSOS.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QStackedWidget>

#include <cstring>
#include <ostream>

namespace {

// Away from the factory values on both General pages: "Set" with address 0 on the GPIB page
// (its leave step stores the address each time), the VXI page's buttons the other way round
// (its leave and apply steps store them), and fields of the Advanced pages.
CfgRecord Configured() {
    CfgRecord r = FactoryRecord();
    r.gpibAddrAssign = 0;
    r.gpibPrimaryAddr = 12;
    r.logicalAddr = 77;
    CfgSetSlot0Device(&r, 0);
    CfgSetSlaveA24(&r, 0);
    CfgSetMessageBased(&r, 0);
    r.servantArea = 5;
    r.intHandlerLa[2] = 0x12;
    CfgSetSysfailMonitor(&r, 0);
    r.maxProcesses = 0x20;
    return r;
}

CfgImage Image(CfgRecord r) {
    CfgImage image{};
    CfgEncode(&r, image);
    return image;
}

class AdvancedFlow : public PageTest {
protected:
    // On the General sheet: shows both pages, then clicks "Advanced" on the page of index
    // generalPage; inAdvanced runs in the Advanced sheet, then after it closes.
    void FromGeneralPage(int generalPage, const std::function<void()>& inAdvanced,
                         const std::function<void()>& afterwards) {
        RunGeneralSheet([&] {
            ClickTab(1);
            ClickTab(generalPage);
            ASSERT_EQ(g_sheetGeneral.GetActiveIndex(), generalPage);
            const CCfgPage* page =
                generalPage == 0 ? static_cast<CCfgPage*>(gpib_.get()) : vxi_.get();
            ClickAdvanced(*page, inAdvanced);
            afterwards();
        });
    }
    // Restore ALL from the Advanced page at index, through its revert button.
    void RestoreAllFrom(int index, int revertId) {
        ClickTab(index, AdvancedSheet());
        ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), index);
        auto* page = qobject_cast<CCfgPage*>(g_sheetAdvanced.GetPage(index));
        ASSERT_NE(page, nullptr);
        RevertWith(*page, revertId, CCfgRestoreDlg::kIdRestoreAll);
    }
};

struct RestoreCase {
    int advancedPage;
    int revertId;
    int generalPage; // where OK is clicked
};
void PrintTo(const RestoreCase& c, std::ostream* os) {
    *os << "advanced " << c.advancedPage << ", general " << c.generalPage;
}

class AdvancedRestoreAll : public AdvancedFlow,
                           public ::testing::WithParamInterface<RestoreCase> {};

// "Restore ALL Settings " from an Advanced page, OK there, OK on the General sheet: the General
// pages show the factory values and the controller holds the factory image.
TEST_P(AdvancedRestoreAll, ThenOkOnBothSheetsWritesTheFactoryImage) {
    const RestoreCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    FromGeneralPage(
        c.generalPage,
        [&] {
            RestoreAllFrom(c.advancedPage, c.revertId);
            EXPECT_EQ(std::memcmp(g_pScratchCfg, g_pWorkingCfg, sizeof(CfgRecord)) == 0, false);
            ClickAdvancedOk();
        },
        [&] {
            EXPECT_TRUE(gpib_->IsModified());
            EXPECT_TRUE(ApplyEnabled());
            if (c.generalPage == 0) {
                EXPECT_EQ(hands::Text(*gpib_, CCfgGPIB::kIdPrimaryAddr), QStringLiteral("1"));
            } else {
                EXPECT_EQ(hands::Text(*vxi_, CCfgVXI::kIdLogicalAddr), QStringLiteral("0"));
                EXPECT_TRUE(hands::Checked(*vxi_, CCfgVXI::kIdSlot0));
            }
            ClickOk();
        });
    EXPECT_EQ(controller_.storedWrites, 1);
    EXPECT_EQ(Image(controller_.Stored()), Image(FactoryRecord()));
}

INSTANTIATE_TEST_SUITE_P(Pages, AdvancedRestoreAll,
                         ::testing::Values(RestoreCase{0, CCfgpSOS::kIdRevert, 0},
                                           RestoreCase{1, CCfgCI::kIdRevert, 1},
                                           RestoreCase{2, CCfgServantArea::kIdRevert, 0},
                                           RestoreCase{3, CCfgEnable::kIdRevert, 1},
                                           RestoreCase{4, CCfgAdvMisc::kIdRevert, 0},
                                           RestoreCase{4, CCfgAdvMisc::kIdRevert, 1}));

// Cancel after a restore made inside the Advanced sheet: the working record is untouched byte
// for byte and the General pages keep showing it. The restore has marked them modified, so
// Apply is enabled; it writes nothing, since the image equals the controller's.
TEST_F(AdvancedFlow, CancelAfterRestoreAllDropsIt) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    const CfgRecord before = Working();
    FromGeneralPage(
        0,
        [&] {
            RestoreAllFrom(2, CCfgServantArea::kIdRevert);
            ClickAdvancedCancel();
        },
        [&] {
            EXPECT_EQ(std::memcmp(&before, &Working(), sizeof before), 0);
            EXPECT_EQ(hands::Text(*gpib_, CCfgGPIB::kIdPrimaryAddr), QStringLiteral("12"));
            EXPECT_TRUE(ApplyEnabled());
            ClickApply();
            ActivateSheet();
            EXPECT_FALSE(ApplyEnabled());
            ClickTab(1);
            EXPECT_EQ(hands::Text(*vxi_, CCfgVXI::kIdLogicalAddr), QStringLiteral("77"));
        });
    EXPECT_EQ(controller_.storedWrites, 0);
    EXPECT_EQ(std::memcmp(&before, &Working(), sizeof before), 0);
}

// The sheet measures its pages as their windows are built (edits sized in digits, combo boxes
// without a choice): its page area is exactly what the largest page asks for, and it keeps its
// size as every page appears.
TEST_F(AdvancedFlow, ThePageAreaFitsTheLargestPageAsShown) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunFromGeneralSheet([&] {
        const QSize sheet = AdvancedSheet()->size();
        QSize largest;
        for (int i = 0; i < g_sheetAdvanced.GetPageCount(); ++i) {
            ClickTab(i, AdvancedSheet());
            ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), i);
            EXPECT_EQ(AdvancedSheet()->size(), sheet) << "page " << i;
            largest = largest.expandedTo(g_sheetAdvanced.GetPage(i)->window()->sizeHint());
        }
        const auto* stack = AdvancedSheet()->findChild<QStackedWidget*>("sheetPages");
        ASSERT_NE(stack, nullptr);
        const int frame = 2 * stack->frameWidth();
        EXPECT_EQ(stack->minimumSize(), largest + QSize(frame, frame));
    });
}

// OK after no change leaves the GPIB page unmarked; OK after a change marks it.
class AdvancedOk : public AdvancedFlow, public ::testing::WithParamInterface<bool> {};

TEST_P(AdvancedOk, MarksTheGpibPageOnlyWhenTheImageChanged) {
    const bool change = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    const bool accepted = RunOnPage<CCfgEnable>([&](CCfgEnable& page) {
        if (change) {
            hands::Click(hands::Button(page, CCfgEnable::kIdSysfailMonitor));
        }
        ClickAdvancedOk();
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(gpib_->IsModified(), change);
    EXPECT_EQ(CfgGetSysfailMonitor(&Working()), change ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(ChangeOrNot, AdvancedOk, ::testing::Bool());

} // namespace
