// The General sheet reads as one dialog: its two pages put their labels and fields in the same
// columns, the buttons are as wide as their text and the style's padding, and the sheet keeps
// its size when the VXI page first appears; the dialogs the pages open show their whole caption.
#include "page_harness.h"

#include "framework/property_sheet.h"
#include "session/session.h"
#include "support/caption_need.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <vector>

namespace {

class GeneralLook : public PageTest {};

// Where a field and its label stand on their page.
struct Placed {
    QRect label;
    QRect field;
};

Placed PlaceOf(const fw::ControlHost& page, int fieldId) {
    QWidget* field = hands::Control(page, fieldId);
    const QWidget* window = page.window();
    Placed placed{{}, QRect(field->mapTo(window, QPoint(0, 0)), field->size())};
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == field) {
            placed.label = QRect(label->mapTo(window, QPoint(0, 0)), label->size());
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
    }
    EXPECT_TRUE(placed.label.isValid()) << "field " << fieldId << " has no label";
    return placed;
}

void ExpectButtonsFitTheirText(const QWidget* window) {
    for (const QPushButton* b : window->findChildren<QPushButton*>()) {
        const int text = b->fontMetrics().horizontalAdvance(b->text());
        const int padding = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        EXPECT_LE(b->width(), b->sizeHint().width() + 2) << b->text().toStdString();
        EXPECT_GE(b->width(), text + padding) << b->text().toStdString();
    }
}

TEST_F(GeneralLook, BothPagesShareTheLabelColumnAndTheFieldWidth) {
    ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
    RunGeneralSheet([&] {
        const QSize before = Sheet()->size();
        ClickTab(1);
        ASSERT_EQ(g_sheetGeneral.GetActiveIndex(), 1);
        EXPECT_EQ(Sheet()->size(), before) << "the sheet changed size for the VXI page";

        const std::vector<Placed> placed = {
            PlaceOf(*gpib_, CCfgGPIB::kIdPrimaryAddr), PlaceOf(*gpib_, CCfgGPIB::kIdGpibAddr),
            PlaceOf(*gpib_, CCfgGPIB::kIdReturnValue), PlaceOf(*vxi_, CCfgVXI::kIdLogicalAddr),
            PlaceOf(*vxi_, CCfgVXI::kIdReturnValue)};
        for (const Placed& p : placed) {
            EXPECT_EQ(p.label.x(), placed.front().label.x());
            EXPECT_EQ(p.label.width(), placed.front().label.width());
            EXPECT_EQ(p.field.x(), placed.front().field.x());
            EXPECT_EQ(p.field.width(), placed.front().field.width());
            EXPECT_LT(p.label.right(), p.field.left());
        }
        // The fields are as wide as a field is, not stretched across the page.
        const QWidget* field = hands::Control(*vxi_, CCfgVXI::kIdLogicalAddr);
        EXPECT_EQ(field->width(), field->sizeHint().width());

        ExpectButtonsFitTheirText(gpib_->window());
        ExpectButtonsFitTheirText(vxi_->window());
        ExpectButtonsFitTheirText(Sheet());
    });
}

TEST_F(GeneralLook, TheDialogsOfTheGpibPageShowTheirWholeCaption) {
    ASSERT_NO_FATAL_FAILURE(Open(FactoryRecord()));
    const struct {
        int button;
        const char* caption;
    } cases[] = {{CCfgGPIB::kIdRevert, "Tessel : Restore Factory Settings"},
                 {CCfgGPIB::kIdAvoid, "GPIB Addresses To Avoid"}};
    RunGeneralSheet([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.caption);
            bool seen = false;
            modal_.Then([&](QWidget* w) {
                seen = true;
                EXPECT_EQ(w->windowTitle(), QString::fromLatin1(c.caption));
                EXPECT_GE(w->width(), testsupport::CaptionNeed(*w));
                EXPECT_EQ(w->minimumSize(), w->maximumSize());
                EXPECT_FALSE(w->windowFlags() & Qt::WindowMinMaxButtonsHint);
                ExpectButtonsFitTheirText(w);
                hands::Click(hands::WindowButton(w, fw::IDCANCEL));
            });
            hands::Click(hands::Button(*gpib_, c.button));
            ActivateSheet();
            EXPECT_TRUE(seen);
        }
    });
}

} // namespace
