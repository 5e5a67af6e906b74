// The seven pages side by side, as a person flipping through both sheets sees them:
// "Return Value:" in one place and at one width on every page, below its revert button; each
// combo box as wide as its longest item and little more; the "x" of every hex field on the Code
// Instrument page in one column across its groups; every push button with room beside its text
// like the sheet's own buttons.
#include "page_harness.h"

#include "framework/property_sheet.h"
#include "pages/CCfgAdvMisc.h"
#include "pages/CCfgCI.h"
#include "pages/CCfgGPIB.h"
#include "pages/CCfgpSOS.h"
#include "session/session.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kIdReturnValue = 1012;

// Where a page shows its status and its revert button, on its sheet's window.
struct StatusPlace {
    std::string page;
    QRect label;
    QRect field;
    QRect revert;
};

QRect OnSheet(const QWidget* w) {
    return {w->mapTo(w->window(), QPoint(0, 0)), w->size()};
}

StatusPlace PlaceOfStatus(const fw::ControlHost& page, int revertId) {
    StatusPlace place{page.window()->windowTitle().toStdString(), {}, {}, {}};
    QWidget* field = hands::Control(page, kIdReturnValue);
    place.field = OnSheet(field);
    place.revert = OnSheet(hands::Control(page, revertId));
    for (const QLabel* label : page.window()->findChildren<QLabel*>()) {
        if (label->buddy() == field) {
            EXPECT_EQ(label->text(), QStringLiteral("Return Value:")) << place.page;
            place.label = OnSheet(label);
        }
    }
    EXPECT_TRUE(place.label.isValid()) << place.page << ": the status field has no label";
    return place;
}

// The page windows of both sheets, each visited once so that its window exists and is laid
// out as the sheet shows it; look runs on each with the sheet's window.
class PageLook : public PageTest {
protected:
    struct Visit {
        const fw::ControlHost* page;
        int revertId;
    };
    void EveryPage(const std::function<void(const Visit&)>& look) {
        ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
        RunGeneralSheet([&] {
            look({gpib_.get(), CCfgGPIB::kIdRevert});
            ClickTab(1);
            ASSERT_EQ(g_sheetGeneral.GetActiveIndex(), 1);
            look({vxi_.get(), CCfgGPIB::kIdRevert});
        });
        RunAdvancedSheet([&] {
            for (int i = 0; i < g_sheetAdvanced.GetPageCount(); ++i) {
                ClickTab(i, AdvancedSheet());
                ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), i);
                const fw::PropertyPage* page = g_sheetAdvanced.GetPage(i);
                look({page, i == 0 ? CCfgpSOS::kIdRevert : CCfgCI::kIdRevert});
            }
        });
    }
};

TEST_F(PageLook, ReturnValueStandsInOnePlaceAtOneWidthBelowTheRevertButton) {
    std::vector<StatusPlace> places;
    EveryPage([&](const Visit& v) { places.push_back(PlaceOfStatus(*v.page, v.revertId)); });
    ASSERT_EQ(places.size(), 7U);
    const StatusPlace& first = places.front();
    for (const StatusPlace& p : places) {
        SCOPED_TRACE(p.page);
        EXPECT_EQ(p.label.x(), first.label.x());
        EXPECT_EQ(p.label.width(), first.label.width());
        EXPECT_EQ(p.field.x(), first.field.x());
        EXPECT_EQ(p.field.width(), first.field.width());
        EXPECT_LT(p.label.right(), p.field.left());
        EXPECT_GT(p.field.top(), p.revert.bottom()) << "above its revert button";
    }
}

TEST_F(PageLook, EachComboBoxIsAsWideAsItsLongestItemAndLittleMore) {
    int combos = 0;
    EveryPage([&](const Visit& v) {
        for (QComboBox* combo : v.page->window()->findChildren<QComboBox*>()) {
            ++combos;
            const QFontMetrics metrics(combo->font());
            int longest = 0;
            for (int i = 0; i < combo->count(); ++i) {
                longest = std::max(longest, metrics.horizontalAdvance(combo->itemText(i)));
            }
            // The room the style leaves for the item's text, beside the arrow and the frame.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.rect = combo->rect();
            const QRect text = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                              QStyle::SC_ComboBoxEditField, combo);
            SCOPED_TRACE(combo->objectName().toStdString());
            EXPECT_GE(text.width(), longest);
            EXPECT_LE(text.width(), longest + 2 * metrics.averageCharWidth());
        }
    });
    EXPECT_EQ(combos, 3) << "the two position combos and the interrupt level";
}

TEST_F(PageLook, TheHexPrefixesOfTheCodeInstrumentPageStandInOneColumn) {
    ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
    RunAdvancedSheet([&] {
        ClickTab(1, AdvancedSheet());
        ASSERT_EQ(g_sheetAdvanced.GetActiveIndex(), 1);
        const CCfgCI& page = AdvancedPage<CCfgCI>(1);
        std::vector<QRect> prefixes;
        for (const QLabel* label : page.window()->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("x")) {
                prefixes.push_back(OnSheet(label));
            }
        }
        // Block base, block count, user value, resident base, A24 and A32 bases.
        ASSERT_EQ(prefixes.size(), 6U);
        for (const QRect& p : prefixes) {
            EXPECT_EQ(p.x(), prefixes.front().x()) << "prefix at y " << p.y();
        }
        // The fields start in one column after them, the decimal time out among them.
        const int fields[] = {CCfgCI::kIdCiGlobalBase, CCfgCI::kIdBlockCount,
                              CCfgCI::kIdUserCiValue,  CCfgCI::kIdResidentCiBase,
                              CCfgCI::kIdRmTimeout,    CCfgCI::kIdA24Base,
                              CCfgCI::kIdA32Base};
        for (int id : fields) {
            const QRect field = OnSheet(hands::Control(page, id));
            EXPECT_EQ(field.x(), OnSheet(hands::Control(page, fields[0])).x()) << id;
            EXPECT_GT(field.left(), prefixes.front().right()) << id;
        }
    });
}

// Room beside a push button's text: what its width leaves on either side.
struct ButtonRoom {
    std::string text;
    int width;
    double room;
};

ButtonRoom RoomOf(const QPushButton* b) {
    const int text = b->fontMetrics().horizontalAdvance(b->text());
    return {b->text().toStdString(), b->width(), (b->width() - text) / 2.0};
}

TEST_F(PageLook, PushButtonsHaveRoomBesideTheirTextAlike) {
    std::vector<ButtonRoom> sheetButtons;
    std::vector<ButtonRoom> pageButtons;
    EveryPage([&](const Visit& v) {
        for (const QPushButton* b : v.page->window()->findChildren<QPushButton*>()) {
            pageButtons.push_back(RoomOf(b));
        }
        for (const int id : {fw::IDOK, fw::IDCANCEL, fw::ID_APPLY_NOW}) {
            auto* b =
                qobject_cast<QPushButton*>(hands::WindowButton(v.page->window()->window(), id));
            ASSERT_NE(b, nullptr) << id;
            sheetButtons.push_back(RoomOf(b));
        }
    });
    // The sheet's own buttons are as wide as the style makes a button at least; the page's
    // buttons whose text needs more are as wide as their text and one room beside it, the same
    // on every button, and that room reads like the sheet's buttons'.
    int leastWidth = sheetButtons.front().width;
    double leastRoom = sheetButtons.front().room;
    for (const ButtonRoom& b : sheetButtons) {
        leastWidth = std::min(leastWidth, b.width);
        leastRoom = std::min(leastRoom, b.room);
    }
    std::vector<double> rooms;
    for (const ButtonRoom& b : pageButtons) {
        SCOPED_TRACE(b.text);
        EXPECT_GE(b.room, leastRoom / 2);
        if (b.width > leastWidth) {
            rooms.push_back(b.room);
        }
    }
    ASSERT_GE(rooms.size(), 8U) << "two reverts and Advanced on the General pages, five reverts";
    const auto [fewest, most] = std::minmax_element(rooms.begin(), rooms.end());
    EXPECT_LE(*most - *fewest, 1.0);
}

} // namespace
