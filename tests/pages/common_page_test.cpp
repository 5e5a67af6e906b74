// What every page shares: the Restore Factory Settings dialog, the page-only revert that shows
// what the record holds with the status of a refusal, and "Restore ALL Settings " across the
// General and the Advanced sheet.
#include "page_harness.h"

#include "config/cfg_accessors.h"
#include "config/cfg_image.h"
#include "framework/data_exchange.h"
#include "framework/property_sheet.h"
#include "session/session.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using G = CCfgGPIB;

// A page of the kind the Advanced sheet holds: region 1 of pSOS as a decimal field, whose
// setter judges the value against the CI global block.
class RegionPage : public CCfgPage {
public:
    static constexpr int kIdRegion = 1100;
    static constexpr int kIdRevert = 1008;

    explicit RegionPage(CfgRecord* record) : CCfgPage(900, record) {
        static constexpr MessageMapEntry<RegionPage> kMessageMap[] = {
            {kIdRevert, fw::ControlEvent::Click, &RegionPage::OnRevertToFactory},
        };
        MapMessages(this, kMessageMap);
    }

    void DoDataExchange(fw::DataExchange& dx) override {
        dx.SignedDecimal(kIdReturnValue, m_nReturnValue);
        dx.Decimal(kIdRegion, m_dwRegion);
    }
    bool OnInitDialog() override {
        CfgGetRegion1Size(m_pRecord, &m_dwRegion);
        return CCfgPage::OnInitDialog();
    }
    void RefreshFromRecord() override {
        ++refreshes;
        CfgGetRegion1Size(m_pRecord, &m_dwRegion);
        m_nReturnValue = CFG_OK;
        UpdateData(false);
    }

protected:
    void CreateControls(QWidget* host) override {
        host->setWindowTitle(QStringLiteral("Region "));
        auto* layout = new QVBoxLayout(host);
        const auto add = [&](QWidget* w, int id) {
            w->setProperty(fw::kControlIdProperty, id);
            layout->addWidget(w);
        };
        add(new QLineEdit(host), kIdRegion);
        auto* status = new QLineEdit(host);
        status->setReadOnly(true);
        add(status, kIdReturnValue);
        add(new QPushButton(QStringLiteral("Revert Page to Factory Settings"), host), kIdRevert);
    }
    int RevertPageToFactory() override {
        FirstRefusal status;
        CfgGetRegion1Size(m_pFactory.get(), &m_dwRegion);
        status.Note(CfgSetRegion1Size(m_pRecord, m_dwRegion));
        return status.status();
    }

public:
    int refreshes = 0;

private:
    std::uint32_t m_dwRegion = 0;
};

bool SameImage(const CfgRecord& a, const CfgRecord& b) {
    CfgRecord x = a;
    CfgRecord y = b;
    return CfgImagesDiffer(&x, &y) == 0;
}

// Region pages for the Advanced sheet, bound to the scratch record.
struct RegionPages {
    explicit RegionPages(int count) {
        for (int i = 0; i < count; ++i) {
            pages.push_back(std::make_unique<RegionPage>(g_pScratchCfg));
        }
    }
    RegionPage& operator[](std::size_t index) const {
        return static_cast<RegionPage&>(*pages.at(index));
    }
    std::vector<std::unique_ptr<fw::PropertyPage>> pages;
};

class CommonPage : public PageTest {
protected:
    CCfgGPIB& gpib() { return *gpib_; }
};

// A controller configured away from the factory values on both General pages.
CfgRecord Configured() {
    CfgRecord r = FactoryRecord();
    r.gpibPrimaryAddr = 12;
    r.gpibAddrAssign = 6;
    r.logicalAddr = 40;
    CfgSetSlot0Device(&r, 0);
    r.ciGlobalBase = 0xC0000;
    r.region1Size = 0x70000;
    return r;
}

// The dialog starts on "Restore ALL Settings " every time, whatever was chosen before.
TEST_F(CommonPage, TheRestoreDialogStartsOnRestoreAllEveryTime) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunGeneralSheet([&] {
        for (int run = 0; run < 2; ++run) {
            bool allChecked = false;
            bool pageChecked = true;
            modal_.Then([&](QWidget* dialog) {
                EXPECT_TRUE(hands::Activate(dialog));
                EXPECT_EQ(dialog->windowTitle(),
                          QStringLiteral("Tessel : Restore Factory Settings"));
                QAbstractButton* all = hands::WindowButton(dialog, CCfgRestoreDlg::kIdRestoreAll);
                QAbstractButton* only = hands::WindowButton(dialog, CCfgRestoreDlg::kIdRestorePage);
                ASSERT_NE(all, nullptr);
                ASSERT_NE(only, nullptr);
                EXPECT_EQ(all->text(), QStringLiteral("Restore ALL Settings "));
                EXPECT_EQ(only->text(), QStringLiteral("Restore Only Current Page Settings"));
                allChecked = all->isChecked();
                pageChecked = only->isChecked();
                hands::Click(only);
                hands::Click(hands::WindowButton(dialog, run == 0 ? fw::IDOK : fw::IDCANCEL));
            });
            hands::Click(hands::Button(gpib(), G::kIdRevert));
            ActivateSheet();
            EXPECT_TRUE(allChecked) << run;
            EXPECT_FALSE(pageChecked) << run;
        }
        // Each run starts over at "Restore ALL Settings "; Cancel reads nothing.
        EXPECT_EQ(gpib().RestoreDialog().m_nChoice, CCfgRestoreDlg::kRestoreAll);
    });
}

// Cancel in the dialog changes neither record nor controls.
TEST_F(CommonPage, CancellingTheRestoreDialogChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunGeneralSheet([&] {
        const CfgRecord before = Working();
        const QString field = hands::Text(gpib(), G::kIdGpibAddr);
        RevertWith(gpib(), G::kIdRevert, fw::IDCANCEL);
        EXPECT_EQ(std::memcmp(&before, &Working(), sizeof before), 0);
        EXPECT_EQ(hands::Text(gpib(), G::kIdGpibAddr), field);
        EXPECT_FALSE(gpib().IsModified());
    });
}

// "Restore ALL Settings " on the GPIB page before the VXI page was ever shown: the whole
// working record takes the factory values; only the GPIB page is refreshed and marked; the VXI
// page reads the factory values when it is first shown.
TEST_F(CommonPage, RestoreAllBeforeTheVxiPageWasShown) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunGeneralSheet([&] {
        RevertWith(gpib(), G::kIdRevert, CCfgRestoreDlg::kIdRestoreAll);
        EXPECT_TRUE(SameImage(Working(), FactoryRecord()));
        EXPECT_TRUE(hands::Checked(gpib(), G::kIdDefault));
        EXPECT_EQ(hands::Text(gpib(), G::kIdPrimaryAddr), QStringLiteral("1"));
        EXPECT_TRUE(gpib().IsModified());
        EXPECT_FALSE(vxi_->IsShown());
        EXPECT_FALSE(vxi_->IsModified());
        ClickTab(1);
        EXPECT_EQ(hands::Text(*vxi_, CCfgVXI::kIdLogicalAddr), QStringLiteral("0"));
        EXPECT_TRUE(hands::Checked(*vxi_, CCfgVXI::kIdSlot0));
    });
}

// Both pages shown: both are refreshed and marked modified.
TEST_F(CommonPage, RestoreAllRefreshesAndMarksEveryShownGeneralPage) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunGeneralSheet([&] {
        ClickTab(1);
        ClickTab(0);
        ASSERT_TRUE(vxi_->IsShown());
        RevertWith(gpib(), G::kIdRevert, CCfgRestoreDlg::kIdRestoreAll);
        EXPECT_TRUE(gpib().IsModified());
        EXPECT_TRUE(vxi_->IsModified());
        EXPECT_EQ(hands::Text(*vxi_, CCfgVXI::kIdLogicalAddr), QStringLiteral("0"));
    });
}

// A page-only revert whose setter refuses the factory value shows what the record holds, and
// the refusal's status, never the refused value as if it were stored.
TEST_F(CommonPage, RevertThisPageShowsTheRefusal) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunGeneralSheet([&] {
        const RegionPages pages(1);
        RegionPage& region = pages[0];
        RunAdvancedSheet(pages.pages, [&] {
            // Region 1 of the factory values (0xF0000) would overlap the CI global block.
            RevertWith(region, RegionPage::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
            EXPECT_EQ(g_pScratchCfg->region1Size, 0x70000u);
            EXPECT_EQ(hands::Text(region, RegionPage::kIdRegion), QString::number(0x70000));
            EXPECT_EQ(hands::Text(region, CCfgPage::kIdReturnValue),
                      QString::number(CFG_E_OVERLAP));
            EXPECT_EQ(region.ReturnValue(), CFG_E_OVERLAP);
        });
    });
}

// The same revert with room for the factory region takes it, status 0.
TEST_F(CommonPage, RevertThisPageTakesTheFactoryValue) {
    CfgRecord stored = Configured();
    stored.ciGlobalBase = 0x100000;
    ASSERT_NO_FATAL_FAILURE(Open(stored));
    RunGeneralSheet([&] {
        const RegionPages pages(1);
        RegionPage& region = pages[0];
        RunAdvancedSheet(pages.pages, [&] {
            RevertWith(region, RegionPage::kIdRevert, CCfgRestoreDlg::kIdRestorePage);
            EXPECT_EQ(g_pScratchCfg->region1Size, 0xF0000u);
            EXPECT_EQ(hands::Text(region, RegionPage::kIdRegion), QString::number(0xF0000));
            EXPECT_EQ(hands::Text(region, CCfgPage::kIdReturnValue), QStringLiteral("0"));
        });
    });
}

// "Restore ALL Settings " on an Advanced page fills only the scratch record: the shown
// Advanced page is refreshed, the shown General pages are marked but keep what they show, and
// a Cancel of the Advanced sheet leaves the working record as it was.
TEST_F(CommonPage, RestoreAllFromAnAdvancedPage) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunGeneralSheet([&] {
        const CfgRecord working = Working();
        const RegionPages pages(1);
        RegionPage& region = pages[0];
        const bool accepted = RunAdvancedSheet(pages.pages, [&] {
            RevertWith(region, RegionPage::kIdRevert, CCfgRestoreDlg::kIdRestoreAll);
            EXPECT_TRUE(SameImage(*g_pScratchCfg, FactoryRecord()));
            EXPECT_EQ(hands::Text(region, RegionPage::kIdRegion), QString::number(0xF0000));
            EXPECT_FALSE(region.IsModified());
            EXPECT_TRUE(gpib().IsModified());
            EXPECT_FALSE(vxi_->IsModified()) << "never shown";
            EXPECT_EQ(hands::Text(gpib(), G::kIdPrimaryAddr), QStringLiteral("12"));
            EXPECT_EQ(hands::Text(gpib(), G::kIdGpibAddr), QStringLiteral("6"));
            hands::Click(hands::WindowButton(g_sheetAdvanced.window(), fw::IDCANCEL));
        });
        EXPECT_FALSE(accepted);
        EXPECT_EQ(std::memcmp(&working, &Working(), sizeof working), 0);
    });
}

// The first activation only marks a page shown (its controls are fresh from OnInitDialog);
// every later one refreshes it from the record.
TEST_F(CommonPage, TheFirstActivationMarksLaterOnesRefresh) {
    ASSERT_NO_FATAL_FAILURE(Open(Configured()));
    RunGeneralSheet([&] {
        const RegionPages pages(2);
        RegionPage& first = pages[0];
        RegionPage& second = pages[1];
        RunAdvancedSheet(pages.pages, [&] {
            QWidget* sheet = g_sheetAdvanced.window();
            EXPECT_TRUE(first.IsShown());
            EXPECT_FALSE(second.IsShown());
            EXPECT_EQ(first.refreshes, 0);
            ClickTab(1, sheet);
            EXPECT_TRUE(second.IsShown());
            EXPECT_EQ(second.refreshes, 0);
            g_pScratchCfg->region1Size = 0x90000;
            ClickTab(0, sheet);
            EXPECT_EQ(first.refreshes, 1);
            EXPECT_EQ(hands::Text(first, RegionPage::kIdRegion), QString::number(0x90000));
        });
    });
}

} // namespace
