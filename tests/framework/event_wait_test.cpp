// The wait of the protocol: timers and painting go on, nothing the user does acts, neither
// during the wait nor after it.
#include "fixtures.h"

#include "framework/event_wait.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace fwtest {
namespace {

class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class EventWaitTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        button = new QPushButton(QStringLiteral("Push"), &window);
        canvas = new PaintCounter;
        canvas->setMinimumSize(40, 39);
        layout->addWidget(edit);
        layout->addWidget(button);
        layout->addWidget(canvas);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        Activate(&window);
        edit->setFocus(Qt::OtherFocusReason);
        QTest::qWait(20); // let the first paint happen
    }

    QDialog window; // Escape would close it
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    PaintCounter* canvas = nullptr;
    int clicks = 0;
    fw::EventLoopSleeper sleeper;
};

TEST_F(EventWaitTest, TimersAndPaintingRunDuringTheWait) {
    bool fired = false;
    const int paintsBefore = canvas->paints;
    QTimer::singleShot(5, [&] {
        fired = true;
        canvas->update();
    });
    sleeper.Sleep(80);
    EXPECT_TRUE(fired);
    EXPECT_GT(canvas->paints, paintsBefore);
}

TEST_F(EventWaitTest, InputDuringTheWaitIsDroppedNotDeferred) {
    bool typed = false;
    QTimer::singleShot(5, [&] {
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(&window, Qt::Key_Escape);
        typed = true;
    });
    sleeper.Sleep(60);
    ASSERT_TRUE(typed);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(clicks, 0);

    QTest::qWait(30); // whatever was held back would arrive now
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(window.isVisible());

    // After the wait, input acts again.
    QTest::keyClicks(edit, QStringLiteral("x"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("x"));
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace fwtest
