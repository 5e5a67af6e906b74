// The modal dialog: a window anew for each run, OK reading the controls, the ways of cancelling.
#include "fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace fwtest {
namespace {

// Runs a dialog over a visible host window. DoModal blocks until the dialog closes, so each test
// passes its user actions as a body that is carried out inside the modal loop.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(200, 100);
        host.show();
        // The dialog is given no parent, yet the tests expect this window to own it, so it has to
        // be active before DoModal.
        Activate(&host);
    }
    // Runs the dialog with body acting on its window.
    int Run(const std::function<void(QWidget*)>& body) {
        // Has to be queued first, since nothing after DoModal runs while the dialog is open.
        modal.Then(body);
        const int result = dialog.DoModal();
        ExpectDriven(modal);
        return result;
    }
    QWidget* Item(int id) { return Control(dialog, id); }
    QLineEdit* Number() { return qobject_cast<QLineEdit*>(Item(1013)); }

    QWidget host;
    testsupport::ModalDriver modal;
    EventLog log;
    Recorder recorder;
    // Declared after log because it is constructed with a reference to it.
    FakeDialog dialog{log};
};

TEST_F(DialogTest, OkReadsTheControlsAndClosesWithIdok) {
    const int result = Run([&](QWidget* w) {
        EXPECT_EQ(w, dialog.dialogWindow());
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Fake Dialog"));
        EXPECT_EQ(w->parentWidget(), &host);
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(Item(1011))->isChecked());
        // 1011 and 1012 are the two choices, so this one is read back as index 1.
        Click(Item(1012));
        Number()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(Number(), QStringLiteral("42"));
        QTest::mouseClick(Item(fw::IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_EQ(dialog.m_nChoice, 1);
    EXPECT_EQ(dialog.m_nNumber, 42U); // "0" from the write, then "42" typed after it
    EXPECT_FALSE(dialog.HasWindow());
}

// Return goes to the edit, not to a button. The result and the stored 7 together show that it took
// the full OK path, including the read.
TEST_F(DialogTest, EnterInTheFieldPressesOk) {
    const int result = Run([&](QWidget*) {
        Number()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(Number(), QStringLiteral("7"));
        QTest::keyClick(Number(), Qt::Key_Return);
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_EQ(dialog.m_nNumber, 7U);
}

enum class Way { CancelButton, Escape, CloseButton };

class DialogCancel : public DialogTest, public ::testing::WithParamInterface<Way> {};

TEST_P(DialogCancel, ClosesWithIdcancelWithoutReading) {
    dialog.m_nNumber = 5;
    const int result = Run([&](QWidget* w) {
        // Both controls are changed before cancelling, so a read on the way out would show up as
        // choice 1 and number 99.
        Click(Item(1012));
        Number()->setText(QStringLiteral("99"));
        switch (GetParam()) {
        case Way::CancelButton:
            QTest::mouseClick(Item(fw::IDCANCEL), Qt::LeftButton);
            break;
        case Way::Escape:
            QTest::keyClick(Number(), Qt::Key_Escape);
            break;
        case Way::CloseButton:
            w->close();
            break;
        }
        // Checked inside the body: each way must hide the window at once, not only when DoModal
        // returns.
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(result, fw::IDCANCEL);
    EXPECT_EQ(dialog.m_nChoice, 0); // as OnInitDialog set it
    EXPECT_EQ(dialog.m_nNumber, 5U);
}

INSTANTIATE_TEST_SUITE_P(Ways, DialogCancel,
                         ::testing::Values(Way::CancelButton, Way::Escape, Way::CloseButton));

TEST_F(DialogTest, EachRunBuildsTheWindowAnew) {
    Run([&](QWidget*) {
        Click(Item(1012));
        QTest::mouseClick(Item(fw::IDOK), Qt::LeftButton);
    });
    // The second run proves something only if the member now holds 1: a window that merely showed
    // the kept value would have the second button checked.
    ASSERT_EQ(dialog.m_nChoice, 1);
    Run([&](QWidget*) {
        // OnInitDialog chose the first button again, and the window shows it.
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(Item(1011))->isChecked());
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(Item(1012))->isChecked());
    });
    EXPECT_EQ(log.entries(),
              (QStringList{QStringLiteral("dialog:init"), QStringLiteral("dialog:init")}));
}

// An empty field is no number, so the first OK must neither close the window nor end DoModal.
// After "3" is typed, the second OK on the same window reads 3 and closes it.
TEST_F(DialogTest, FailedReadKeepsTheDialogOpenOnTheField) {
    const int result = Run([&](QWidget* w) {
        Number()->clear();
        QTest::mouseClick(Item(fw::IDOK), Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(recorder.messages,
                  QStringList{QStringLiteral("Please enter an unsigned number.")});
        EXPECT_EQ(QApplication::focusWidget(), Number());
        QTest::keyClicks(Number(), QStringLiteral("3"));
        QTest::mouseClick(Item(fw::IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(result, fw::IDOK);
    EXPECT_EQ(dialog.m_nNumber, 3U);
}

} // namespace
} // namespace fwtest
