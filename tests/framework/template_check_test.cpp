// A page whose message map or exchange names a control its template lacks, or a control of
// another kind, is told of when its window is first created: one fault an identifier, naming
// the page's class and the identifier, and only once however often the window is made again.
#include "fixtures.h"

#include "framework/data_exchange.h"
#include "framework/property_page.h"
#include "framework/template_check.h"
#include "support/case_name.h"
#include "ui_fake_page.h"

#include <QStringList>

#include <functional>
#include <string>
#include <utility>

namespace fwtest {

constexpr int kNoSuchControl = 1099;

// A page on fake_page.ui whose bindings the case gives.
class MistypedPage : public fw::PropertyPage {
    Q_OBJECT
public:
    // The mapping is recorded here, before any window exists, so a wrong mappedId stays silent
    // until CreateWindow. The handler is empty because no test fires the event.
    MistypedPage(fw::ControlEvent event, int mappedId,
                 std::function<void(fw::DataExchange&, MistypedPage&)> exchange)
        : fw::PropertyPage(901), exchange_(std::move(exchange)) {
        Map(mappedId, event, [] {});
    }

    using fw::ControlHost::CreateWindow;
    using fw::ControlHost::DestroyWindow;

    // Passes the page itself, so a case's captureless lambda can bind the members below.
    void DoDataExchange(fw::DataExchange& dx) override { exchange_(dx, *this); }

    // Several bindings share this field, which is harmless here because the test compares faults
    // and no exchanged values.
    int number = 0;
    std::string text;
    std::uint32_t count = 0;
    QWidget* control = nullptr;

protected:
    // The Ui object can be a temporary: it merely holds pointers, while the widgets belong to
    // host.
    void CreateControls(QWidget* host) override { Ui::FakePage().setupUi(host); }

private:
    std::function<void(fw::DataExchange&, MistypedPage&)> exchange_;
};

namespace {

using testsupport::PrintTo;

struct FaultCase {
    const char* name;
    fw::ControlEvent event;
    int mappedId;
    std::function<void(fw::DataExchange&, MistypedPage&)> exchange;
    // Compared as a whole list, so number, wording and order all count; empty means that no fault
    // may be told.
    QStringList faults;
};

class TemplateCheck : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        // The observer outlives no fixture: it captures this, so TearDown has to replace it with
        // an empty one before faults is destroyed.
        fw::SetTemplateFaultObserver([this](const QString& fault) { faults << fault; });
    }
    void TearDown() override { fw::SetTemplateFaultObserver({}); }
    QStringList faults;
};

TEST_P(TemplateCheck, EachWrongIdentifierIsToldOnceWhenTheWindowIsCreated) {
    const FaultCase& c = GetParam();
    MistypedPage page(c.event, c.mappedId, c.exchange);
    EXPECT_TRUE(faults.isEmpty()) << "told before the window exists";
    page.CreateWindow(nullptr);
    EXPECT_EQ(faults, c.faults);
    page.DestroyWindow();
    // The list is not cleared in between, so a fault told again would make it longer than c.faults
    // and fail the second comparison.
    page.CreateWindow(nullptr);
    EXPECT_EQ(faults, c.faults) << "told again for a second window";
}

// Each binding here suits its control's kind, so a case that uses it gets no fault from its
// exchange.
void Sound(fw::DataExchange& dx, MistypedPage& p) {
    dx.Check(kCheck, p.number);
    dx.Text(kHex, p.text);
    dx.Decimal(kDecimalPlain, p.count);
    dx.Radio(kBoxRadio, p.number);
    dx.ComboIndex(kCombo, p.number);
}

// className() includes the namespace, giving the prefix fwtest::MistypedPage. Without Q_OBJECT in
// the class, it would be the base class's name.
const QString kPage = QString::fromLatin1(MistypedPage::staticMetaObject.className());

// Each case's name becomes the test's suffix, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateCheck,
    ::testing::Values(
        FaultCase{"EverythingInItsTemplate", fw::ControlEvent::Click, kPush, Sound, {}},
        FaultCase{"MessageMapMissing",
                  fw::ControlEvent::Leave,
                  kNoSuchControl,
                  Sound,
                  {kPage + QStringLiteral(": control 1099 of its message map is not in its "
                                          "template")}},
        FaultCase{"MessageMapOfAnotherKind",
                  fw::ControlEvent::Click,
                  kText,
                  Sound,
                  {kPage + QStringLiteral(": control 1002 of its message map is not a button")}},
        FaultCase{"ExchangeMissing",
                  fw::ControlEvent::Click,
                  kPush,
                  [](fw::DataExchange& dx, MistypedPage& p) {
                      // The sound bindings come first, which shows that one bad identifier among
                      // good ones gives exactly one fault.
                      Sound(dx, p);
                      dx.Text(kNoSuchControl, p.text);
                  },
                  {kPage + QStringLiteral(": control 1099 of its exchange is not in its "
                                          "template")}},
        FaultCase{"ExchangeOfAnotherKind",
                  fw::ControlEvent::Click,
                  kPush,
                  [](fw::DataExchange& dx, MistypedPage& p) {
                      // The two kinds are swapped: the combo box 1030 is bound as a check box,
                      // then the check box 1005 as a combo box. The faults are expected in the
                      // order of these calls.
                      dx.Check(kCombo, p.number);
                      dx.ComboIndex(kCheck, p.number);
                  },
                  {kPage + QStringLiteral(": control 1030 of its exchange is not a check box"),
                   kPage + QStringLiteral(": control 1005 of its exchange is not a combo box")}},
        FaultCase{"BoundControlOfAnotherClass",
                  fw::ControlEvent::Click,
                  kPush,
                  [](fw::DataExchange& dx, MistypedPage&) {
                      // The pointer's type sets the class asked for: kCheck is no QLineEdit and
                      // gives the fault, while kText is one and adds nothing.
                      QLineEdit* edit = nullptr;
                      dx.Control(kCheck, edit);
                      dx.Control(kText, edit);
                  },
                  {kPage + QStringLiteral(": control 1005 of its exchange is not QLineEdit")}}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace fwtest

#include "template_check_test.moc"
