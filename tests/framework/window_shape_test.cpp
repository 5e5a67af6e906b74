// Sheets and dialogs as a person sees them: fixed in size, never narrower than their caption,
// without minimise, maximise or size grip; a sheet keeps its size when a larger page is first
// shown, and pages that ask for it share their grid's columns.
#include "fixtures.h"

#include "framework/sheet_layout.h"
#include "support/caption_need.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSizeGrip>
#include <QStyle>
#include <QTabBar>
#include <QTest>

namespace fwtest {
namespace {

// A fake page whose template may share its columns and may carry a wide label in column 0.
class ShapedPage : public FakePage {
public:
    ShapedPage(QString name, EventLog& log, bool shared, QString wideLabel)
        : FakePage(std::move(name), log), shared_(shared), wideLabel_(std::move(wideLabel)) {}

protected:
    // The base class runs first because the code below relies on the layout it gives the host.
    // Each page sets the property, to false as well as to true, so a page that does not share says
    // so explicitly.
    void CreateControls(QWidget* host) override {
        FakePage::CreateControls(host);
        host->setProperty(fw::kSharedColumnsProperty, shared_);
        if (!wideLabel_.isEmpty()) {
            // The cast is unchecked, so the base page must have put a QGridLayout on the host. The
            // label takes column 0 of row 10, and adding it to the layout also gives it the host
            // as its parent and owner.
            static_cast<QGridLayout*>(host->layout())->addWidget(new QLabel(wideLabel_), 10, 0);
        }
    }

private:
    bool shared_;
    QString wideLabel_;
};

using testsupport::CaptionNeed;

// A failed ASSERT here leaves only this function; the caller goes on with its own checks. Equal
// minimum and maximum sizes are what a fixed window looks like from outside, and the later checks
// hold the actual size to that one value.
void ExpectDialogShape(QWidget* w) {
    auto* dialog = qobject_cast<QDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a resizable window";
    EXPECT_EQ(w->size(), w->minimumSize());
    EXPECT_GE(w->width(), CaptionNeed(*w)) << w->windowTitle().toStdString();
    // Its content is not squeezed.
    EXPECT_GE(w->width(), w->sizeHint().width());
    EXPECT_GE(w->height(), w->sizeHint().height());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog->isSizeGripEnabled());
    EXPECT_EQ(w->findChild<QSizeGrip*>(), nullptr);
}

// The parameter is the window caption. The host is shown and activated before each test, and being
// declared first it is destroyed last, after the modal driver and the logs.
class WindowShapeTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        host.resize(200, 100);
        host.show();
        Activate(&host);
    }
    QWidget host;
    EventLog log;
    Recorder recorder;
    testsupport::ModalDriver modal;
};

TEST_P(WindowShapeTest, ADialogIsFixedAndAsWideAsItsCaption) {
    FakeDialog dialog{log};
    dialog.caption = QString::fromLatin1(GetParam());
    bool ran = false;
    // The checks are queued before DoModal, since that call returns only once the dialog has
    // closed. The flag proves that they ran: without it, a dialog that never appeared would pass
    // the test unexamined.
    modal.Then([&](QWidget* w) {
        ran = true;
        EXPECT_EQ(w->windowTitle(), dialog.caption);
        ExpectDialogShape(w);
    });
    dialog.DoModal();
    EXPECT_TRUE(ran);
    ExpectDriven(modal);
}

TEST_P(WindowShapeTest, ASheetIsFixedAsWideAsItsCaptionAndKeepsItsSize) {
    ShapedPage p0{QStringLiteral("p0"), log, false, QString()};
    // Only the second page carries the long label, so the page shown first is the smaller one and
    // the size has a reason to change when the tabs are switched.
    ShapedPage p1{QStringLiteral("p1"), log, false,
                  QStringLiteral("A label that makes the second page the wider and the taller")};
    fw::PropertySheet sheet;
    sheet.SetTitle(QString::fromLatin1(GetParam()));
    sheet.AddPage(&p0);
    sheet.AddPage(&p1);
    bool ran = false;
    RunSheet(modal, sheet, [&](QDialog* dlg) {
        ran = true;
        ExpectDialogShape(dlg);
        // The size is taken before the second tab is clicked. The same value afterwards shows that
        // the switch did not resize the sheet, even though the new page needs more room.
        const QSize before = dlg->size();
        auto* tabs = dlg->findChild<QTabBar*>(QStringLiteral("sheetTabs"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        // If the click did not switch pages, the size checks below would pass without testing
        // anything, so the callback stops here.
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(dlg->size(), before);
        // The larger page, shown later, fits.
        EXPECT_GE(p1.window()->width(), p1.window()->sizeHint().width());
        EXPECT_GE(p1.window()->height(), p1.window()->sizeHint().height());
    });
    EXPECT_TRUE(ran);
}

// The short caption leaves the width to the content, while the long one is meant to need more than
// the content does. Each parameterised test runs once with each of them.
INSTANTIATE_TEST_SUITE_P(Captions, WindowShapeTest,
                         ::testing::Values("Fake", "Tessel : A Caption Far Wider Than The Window "
                                                   "Its Content Alone Would Make"));

// Shared columns line the pages up; pages that do not ask keep their own columns.
TEST(SharedColumnsTest, PagesThatAskShareTheirGridColumns) {
    QWidget host;
    host.resize(200, 100);
    host.show();
    Activate(&host);
    // The second pass is the control: with the property false the same two pages must not line up,
    // which shows that the first pass did not succeed by chance. Pages, sheet and driver are built
    // anew for each pass.
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "not shared");
        EventLog log;
        Recorder recorder;
        ShapedPage p0{QStringLiteral("p0"), log, shared, QString()};
        ShapedPage p1{QStringLiteral("p1"), log, shared,
                      QStringLiteral("A label wider than anything else in the first column")};
        fw::PropertySheet sheet;
        sheet.AddPage(&p0);
        sheet.AddPage(&p1);
        testsupport::ModalDriver modal;
        RunSheet(modal, sheet, [&](QDialog* dlg) {
            auto* tabs = dlg->findChild<QTabBar*>(QStringLiteral("sheetTabs"));
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            // The click on tab 1 has to give the second page its window before its controls can be
            // looked up and measured.
            ASSERT_TRUE(p1.HasWindow());
            const QWidget* field0 = Control(p0, kText); // column 1
            const QWidget* field1 = Control(p1, kText);
            if (shared) {
                EXPECT_EQ(field0->x(), field1->x());
                EXPECT_EQ(field0->width(), field1->width());
            } else {
                // Without sharing, the long label widens column 0 of the second page alone, so the
                // field in column 1 starts further right there than on the first page.
                EXPECT_LT(field0->x(), field1->x());
            }
        });
    }
}

} // namespace
} // namespace fwtest
